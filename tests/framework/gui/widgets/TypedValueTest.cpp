#include "gui/widgets/TypedValue.h"

#include "core/ParameterRangePower.h"

#include <gtest/gtest.h>

#include <optional>

namespace
{
    /** A gain as the product's bands have it: −140 to +24 dB, the bottom named "-∞". */
    hvk::ParameterRangePower makeGainRange()
    {
        hvk::ParameterRangePower range (-140.0f, 24.0f, 0.25f);
        range.unit = "dB";
        range.addValueName (-140.0f, juce::String (juce::CharPointer_UTF8 ("-\xe2\x88\x9e")));
        return range;
    }

    hvk::ParameterRange makeMixRange()
    {
        hvk::ParameterRange range (0.0f, 200.0f);
        range.unit = "%";
        range.addValueName (0.0f, "off");
        return range;
    }
} // namespace

TEST (TypedValue, ReadsNumbersAndNamesClampsEverythingButNotANumber)
{
    const auto gain = makeGainRange();
    const auto mix = makeMixRange();

    struct Case
    {
        const hvk::ParameterRange& range;
        const char* typedUtf8;
        std::optional<float> expected;
    };

    const Case cases[] = {
        { gain, "1,5", 1.5f },              // decimal comma
        { gain, " -3.25 dB", -3.25f },      // leading number, unit ignored
        { gain, "-\xe2\x88\x9e", -140.0f }, // the bottom's own name
        { gain, "-inf", -140.0f },          // infinity clamps to the end
        { gain, "inf", 24.0f },
        { gain, "1e9", 24.0f },        // out of range clamps
        { gain, "-1e99", -140.0f },    // beyond float too
        { gain, "nan", std::nullopt }, // writes nothing
        { gain, "-nan", std::nullopt },
        { gain, "loud", 0.0f }, // no number reads as 0, as the range reads it
        { mix, "OFF", 0.0f },   // names ignore case
        { mix, "150", 150.0f },
        { mix, "-5", 0.0f },
    };

    for (const auto& c : cases)
    {
        const auto typed = juce::String (juce::CharPointer_UTF8 (c.typedUtf8));
        const auto value = hvk::parseTypedValue (c.range, typed);

        ASSERT_EQ (value.has_value(), c.expected.has_value()) << typed;
        if (c.expected.has_value())
        {
            EXPECT_FLOAT_EQ (*value, *c.expected) << typed;
        }
    }
}
