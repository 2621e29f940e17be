#pragma once

#include <juce_core/juce_core.h>

#include <string>

/** Number and note-name text shared by the ranges, displays and read-outs.

    Everything here prints and reads in the C locale whatever locale the host
    process has set: a host running with a decimal-comma locale still gets
    "0.5", and typed "0.5" still reads as a half. All functions are pure
    (apart from reading hvk::tuningHz where stated), allocate only their
    result and may run on any thread. */
namespace hvk
{
    /** Prints `value` with `digits` significant digits in fixed notation
        (never fewer than the integer digits, so 1234.5 at 3 digits is "1234").

        @param stripZeros    drop trailing zeros (and a bare decimal point)
        @param stripIfExact  drop them only when the printed text equals the
                             value (within 1e-5 relative), so 1.2049 stays
                             "1.20" while 1.5 becomes "1.5"; without it, a
                             value below 0.01 whose text ends in '0' prints
                             as "0"
        Non-finite values print as "nan", "inf" or "-inf". */
    std::string formatSignificant (double value, int digits, bool stripZeros, bool stripIfExact);

    /** Replaces the last ',' of the text by '.', so typed "1,5" reads as 1.5
        while a thousands separator before it stops the number instead. */
    juce::String commaToDecimalPoint (const juce::String& text);

    /** The MIDI note (0..127) of a name such as "a4", "c#-1" or "Bb3"
        (octave 4 holds middle C); -1 when the text is no note name. */
    int midiNoteFromName (const juce::String& text);

    /** The lower-case name of a MIDI note (clamped to 0..127) with its
        octave, counting middle C (60) as octave `octaveOfMiddleC`. */
    std::string midiNoteToName (int note, int octaveOfMiddleC);

    /** The leading number of a text as JUCE reads it (leading blanks skipped,
        optional sign, C-locale digits, "nan" and "inf" accepted; 0 when there
        is none), narrowed to float: beyond the float range it is infinite. */
    float readLeadingNumber (const juce::String& text);

    /** The leading integer of a text as the C library's atoi reads it
        (0 when there is none), saturated to the int range instead of
        overflowing. */
    int readLeadingInteger (const juce::String& text);

    /** A double narrowed to float, infinite beyond the float range. */
    float narrowToFloat (double value) noexcept;
} // namespace hvk
