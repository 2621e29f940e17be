/*
 * Shows MIDI note numbers as note names through JUCE and reads typed note names or note numbers,
 * keeping the integer mapping and step count.
 */
#include "core/ParameterRangeMidiNote.h"

#include "core/ValueText.h"

#include <juce_audio_basics/juce_audio_basics.h>

#include <cmath>

namespace hvk
{
    ParameterRangeMidiNote::ParameterRangeMidiNote (float minimum, float maximum)
        : ParameterRangeInt (minimum, maximum)
    {
    }

    juce::String ParameterRangeMidiNote::valueToText (float value) const
    {
        // NaN, infinities and magnitudes of a million or more go to the number formatter, keeping
        // the int conversion below in range.
        if (! (std::abs (value) < 1.0e6f))
            return formatSignificant (value, digits, false, false);

        // Adding 0.5 before truncating rounds non-negative values to the nearest note; the flags
        // ask for sharps and an octave number with middle C in octave 4, so 60 shows as "C4".
        return juce::MidiMessage::getMidiNoteName (static_cast<int> (value + 0.5f), true, true, 4);
    }

    float ParameterRangeMidiNote::textToValue (const juce::String& text) const
    {
        const auto note = midiNoteFromName (text);

        if (note >= 0)
            return static_cast<float> (note);

        // A text that names no note is read as an integer and held to 0..127.
        return static_cast<float> (juce::jlimit (0, 127, readLeadingInteger (text)));
    }
} // namespace hvk
