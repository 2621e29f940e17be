/*
 * Supplies the builders of the band-gain and analyzer-level ranges, makes both static ranges build
 * while the library loads, and turns a band's centre frequency into the stem of its name.
 */
#include "processor/QuorlinRanges.h"

#include "core/ValueText.h"

#include <locale>
#include <sstream>

hvk::ParameterRangePower makeBandGainRange()
{
    hvk::ParameterRangePower range (-140.0f, 24.0f, 0.25f);
    range.unit = "dB";
    range.digits = 3;
    range.setGridPoints (false,
                         { -140.0f, 0.0f, 24.0f },
                         { 6.0f, 12.0f, 18.0f, -12.0f, -24.0f, -36.0f, -48.0f },
                         { -18.0f, -9.0f, -6.0f, -3.0f, 3.0f, 9.0f, 15.0f, 21.0f });
    range.addValueName (-140.0f, juce::String (juce::CharPointer_UTF8 ("-\xe2\x88\x9e")));
    range.resetValue = 0.0f;
    return range;
}

hvk::ParameterRangePower makeAnalyzerLevelRange()
{
    hvk::ParameterRangePower range (-0.5f, 32.0f, 2.0f);
    range.unit = "dB";
    range.digits = 3;
    return range;
}

namespace
{
    // Initialising this namespace-scope constant calls get() on both ranges, so each one is built
    // during load rather than on first use. Its own value is never read.
    [[maybe_unused]] const bool allBuiltAtLoad = [] {
        bandGainRange.get();
        analyzerRange.get();
        return true;
    }();

    /** A float in the stream's general format (6 significant digits, no
        trailing zeros), whatever locale the host has set. */
    std::string printGeneral (float value)
    {
        std::ostringstream stream;
        // With the classic locale the decimal point is always a dot, whatever global locale the
        // host has installed, so band names read the same everywhere.
        stream.imbue (std::locale::classic());
        stream << value;
        return stream.str();
    }
} // namespace

juce::String bandText (const hvk::ParameterRangeFrequency& frequencyRange, float centreHz, const juce::String& separator)
{
    const auto rangeText = frequencyRange.valueToText (centreHz);
    // Reading the number back and printing it again drops trailing zeros left by the range's fixed
    // digits. For example, if the range prints 1.000, the parsed 1.0 prints as 1.
    const auto number = hvk::readLeadingNumber (rangeText);
    const auto unit = frequencyRange.getUnit (centreHz);

    return juce::String (printGeneral (number)) + separator + unit;
}
