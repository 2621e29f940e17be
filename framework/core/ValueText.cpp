/*
 * Converts between numbers and display text. It prints a value with a given count of significant
 * digits without consulting the locale. It reads leading numbers and integers, clamping to the
 * target type's limits, and narrows doubles to float. It also maps MIDI note numbers to and from
 * names such as "c#4".
 */
#include "core/ValueText.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <cstdlib>
#include <limits>

namespace hvk
{
    namespace
    {
        /** Longest text a value may print as; longer texts are cut. */
        constexpr size_t maxPrintedLength = 63;

        /** Far more decimals than any display needs; keeps the buffer bounded. */
        constexpr int maxDecimals = 60;

        /** Fixed notation with the given decimals. std::to_chars is used rather
            than printf because it never consults the process locale. */
        std::string printFixed (double value, int decimals)
        {
            // The largest double has 309 integer digits; sign, point and decimals on top.
            std::array<char, 400> buffer {};
            // The 400-character buffer holds any finite double at up to maxDecimals decimals; if
            // to_chars still fails, the result is an empty text.
            const auto result = std::to_chars (buffer.data(), buffer.data() + buffer.size(), value,
                                               std::chars_format::fixed, decimals);

            if (result.ec != std::errc())
                return {};

            const auto length = std::min (static_cast<size_t> (result.ptr - buffer.data()), maxPrintedLength);
            return std::string (buffer.data(), length);
        }

        // Used to test whether the printed text reproduces the value; when from_chars cannot
        // parse, the result stays 0.
        double readBack (const std::string& text)
        {
            double value = 0.0;
            std::from_chars (text.data(), text.data() + text.size(), value);
            return value;
        }

        void stripTrailingZeros (std::string& text)
        {
            auto separator = text.find ('.');

            if (separator == std::string::npos)
                separator = text.find (',');

            if (separator == std::string::npos)
                return;

            // Only zeros after the separator go, so integers such as "100" are untouched: "12.500"
            // becomes "12.5" and "3.000" becomes "3".
            while (text.size() > separator + 1 && text.back() == '0')
                text.pop_back();

            if (text.size() == separator + 1)
                text.pop_back();
        }

        /** The integer at the end of a text ("-1" in "c#-1"), saturated; 0 when none. */
        long long trailingInteger (const juce::String& text)
        {
            auto start = text.length();

            while (start > 0 && juce::CharacterFunctions::isDigit (text[start - 1]))
                --start;

            long long value = 0;

            for (auto i = start; i < text.length(); ++i)
                value = std::min (value * 10 + (text[i] - '0'), 1000000000LL);

            return (start > 0 && text[start - 1] == '-') ? -value : value;
        }

        /** Semitone above C of a note letter a..g; -1 for any other character. */
        int semitoneOfLetter (juce::juce_wchar letter) noexcept
        {
            switch (letter)
            {
                case 'c': return 0;
                case 'd': return 2;
                case 'e': return 4;
                case 'f': return 5;
                case 'g': return 7;
                case 'a': return 9;
                case 'b': return 11;
                default: return -1;
            }
        }
    } // namespace

    std::string formatSignificant (double value, int digits, bool stripZeros, bool stripIfExact)
    {
        if (std::isnan (value))
            return "nan";

        if (std::isinf (value))
            return value < 0.0 ? "-inf" : "inf";

        // For 0 the logarithm is minus infinity, which still gives one integer digit.
        const auto exponent = std::log10 (std::abs (value)) + 0.001;
        const auto integerDigits = static_cast<int> (std::floor (std::max (exponent, 0.0))) + 1;
        const auto decimals = std::clamp (digits - integerDigits, 0, maxDecimals);

        auto text = printFixed (value, decimals);
        auto strip = stripZeros;

        if (stripIfExact)
        {
            const auto magnitude = std::abs (value);

            // Zeros are stripped when the printed text reads back within a relative 0.00001 of the
            // value, or when the value is tiny.
            if (magnitude < 0.00001 || std::abs (value - readBack (text)) < magnitude * 0.00001)
                strip = true;
        }
        else if (std::abs (value) < 0.01 && ! text.empty() && text.back() == '0')
        {
            return "0";
        }

        if (strip)
            stripTrailingZeros (text);

        return text;
    }

    juce::String commaToDecimalPoint (const juce::String& text)
    {
        const auto lastComma = text.lastIndexOfChar (',');

        if (lastComma < 0)
            return text;

        // Only the last comma becomes a point, so "1,234,5" reads as "1,234.5".
        return text.substring (0, lastComma) + "." + text.substring (lastComma + 1);
    }

    int midiNoteFromName (const juce::String& text)
    {
        const auto name = text.toLowerCase();

        if (name.length() < 2)
            return -1;

        auto semitone = semitoneOfLetter (name[0]);

        if (semitone < 0)
            return -1;

        // A second character of 'b' flattens and '#' sharpens; the octave comes from the text's
        // trailing integer with c4 = 60. So "bb3" gives 10 + 36 + 12 = 58 and "a4" gives 69. The
        // result is clamped to 0..127.
        if (name[1] == 'b')
            --semitone;
        else if (name[1] == '#')
            ++semitone;

        const auto note = semitone + 12 * trailingInteger (name) + 12;
        return static_cast<int> (std::clamp (note, 0LL, 127LL));
    }

    std::string midiNoteToName (int note, int octaveOfMiddleC)
    {
        static constexpr const char* names[] = { "c", "c#", "d", "eb", "e", "f", "f#", "g", "g#", "a", "bb", "b" };

        note = std::clamp (note, 0, 127);
        // Names use flats for eb and bb. Note 60 with octaveOfMiddleC 4 gives 4 + 5 − 5, so "c4".
        return std::string (names[note % 12]) + std::to_string (octaveOfMiddleC + note / 12 - 5);
    }

    float readLeadingNumber (const juce::String& text)
    {
        return narrowToFloat (text.getDoubleValue());
    }

    int readLeadingInteger (const juce::String& text)
    {
        // strtoll reads optional space, a sign and digits, giving 0 when no number leads; a value
        // past long long's limits comes back at those limits and is then clamped to int's.
        const auto value = std::strtoll (text.toRawUTF8(), nullptr, 10);
        return static_cast<int> (std::clamp<long long> (value, std::numeric_limits<int>::min(), std::numeric_limits<int>::max()));
    }

    float narrowToFloat (double value) noexcept
    {
        constexpr auto largest = static_cast<double> (std::numeric_limits<float>::max());

        // Out-of-range doubles become signed infinities rather than being cast; NaN fails both
        // comparisons and passes through the cast as NaN.
        if (value > largest)
            return std::numeric_limits<float>::infinity();

        if (value < -largest)
            return -std::numeric_limits<float>::infinity();

        return static_cast<float> (value);
    }
} // namespace hvk
