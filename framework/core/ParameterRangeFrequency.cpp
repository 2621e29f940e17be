/*
 * Shows frequencies in Hz or kHz and reads typed frequencies as numbers, numbers with "k", or note
 * names with a cent offset, on top of the logarithmic mapping. valueToText and getUnit share the
 * same threshold, so the number and its unit switch to kHz together.
 */
#include "core/ParameterRangeFrequency.h"

#include "core/Tuning.h"
#include "core/ValueText.h"

#include <cmath>

namespace hvk
{
    namespace
    {
        // The same threshold picks both the divided text and the "kHz" unit, so they never
        // disagree.
        constexpr float kiloThreshold = 999.9f;

        /** A note with an optional cent offset ("a4+50", "c#-1" is c# of octave 0 minus 1 cent) in Hz; 0 when no note. */
        float noteTextToHz (const juce::String& text)
        {
            auto noteText = text;
            float cents = 0.0f;

            // '+' is looked for first, so a text holding both signs is split at '+'.
            for (const auto sign : { '+', '-' })
            {
                if (text.containsChar (sign))
                {
                    // The offset is read from the last sign on, sign included, while the note name
                    // ends before the first sign.
                    cents = readLeadingNumber (text.substring (text.lastIndexOfChar (sign)));
                    noteText = text.substring (0, text.indexOfChar (sign));
                    break;
                }
            }

            const auto note = midiNoteFromName (noteText);

            if (note < 0)
                return 0.0f;

            // Cents become hundredths of a semitone and MIDI note 69 is taken as the reference, so
            // "a4" gives 0 semitones and tuningHz itself.
            const auto semitonesFromA4 = cents * 0.01f + static_cast<float> (note) - 69.0f;
            // Multiplying by 1/12 turns semitones into octaves, so 12 semitones above the
            // reference doubles the frequency.
            return static_cast<float> (tuningHz) * std::exp2 (semitonesFromA4 * 0.083333336f);
        }
    } // namespace

    ParameterRangeFrequency::ParameterRangeFrequency (float minimumHz, float maximumHz)
        : ParameterRangeLog (minimumHz, maximumHz)
    {
        unit = "Hz";
    }

    juce::String ParameterRangeFrequency::valueToText (float value) const
    {
        if (const auto* name = findValueNameNear (value))
            return name->text;

        // Example: 1500 Hz shows as the text for 1.5, which getUnit pairs with "kHz"; 999 Hz is
        // shown unchanged.
        const auto shown = value >= kiloThreshold ? value * 0.001f : value;
        return formatSignificant (shown, digits, false, true);
    }

    float ParameterRangeFrequency::textToValue (const juce::String& text) const
    {
        const auto typed = commaToDecimalPoint (text);

        if (const auto* name = findValueNameText (typed))
            return name->value;

        const auto number = readLeadingNumber (typed);

        // A "k" anywhere in the text multiplies by 1000, so "2k" and "2 kHz" both give 2000.
        if (number != 0.0f)
            return typed.containsIgnoreCase ("k") ? number * 1000.0f : number;

        // Only when no non-zero number was read is the text tried as a note name; a text that
        // names no note gives 0.
        return noteTextToHz (typed);
    }

    juce::String ParameterRangeFrequency::getUnit (float value) const
    {
        return value >= kiloThreshold ? "kHz" : "Hz";
    }

    bool ParameterRangeFrequency::isFrequency() const
    {
        return true;
    }
} // namespace hvk
