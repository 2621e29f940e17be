/*
 * Checks the hvk parameter range classes: how each kind maps plain values to the 0..1 normalised
 * scale and back, reports steps and units, turns values into display and edit text, and reads
 * typed text back. Other tests cover grid points, value names, listeners and moves. Most tests
 * build one Ranges fixture and run a table of cases through a single loop, and each case's label
 * is printed on failure. The shared ranges in hvk::pr and the global hvk::tuningHz belong to the
 * whole process, so a test that changes tuningHz sets it back before it ends.
 */
#include "core/GlobalRanges.h"
#include "core/ParameterRangeFrequency.h"
#include "core/Tuning.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace
{
    // NaN and infinity feed the cases where ranges must refuse non-finite values or pass them on.
    constexpr auto notANumber = std::numeric_limits<float>::quiet_NaN();
    constexpr auto inf = std::numeric_limits<float>::infinity();

    /** One of each kind, as the product and the framework build them. */
    struct Ranges
    {
        Ranges()
        {
            // The value name given here is the same text minusInfinity() returns, and later cases
            // compare against that.
            bandGain.addValueName (-140.0f, juce::String (juce::CharPointer_UTF8 ("-\xe2\x88\x9e")));
            // This name lets "MAX" typed in any case read back as 200.
            named.addValueName (200.0f, "max");
        }

        hvk::ParameterRange linear { 0.0f, 100.0f };
        hvk::ParameterRange named { 0.0f, 200.0f };
        // toNormalised raises the linear proportion to the power 1/0.25, so 0 dB gives (140/164)^4
        // ≈ 0.53105. fromNormalised(0.5) gives -140 + 164 * 0.5^0.25 ≈ -2.093.
        hvk::ParameterRangePower bandGain { -140.0f, 24.0f, 0.25f };
        // The range is symmetric around 1 with exponent 2, and each half maps its proportion p to
        // 0.5 ± 0.5 * sqrt(p). So 2.5, which is p = 0.5 of 1..4, gives 0.85355, and 0.25 maps back
        // to 1 - 5 * 0.5² = -0.25.
        hvk::ParameterRangePowerSym factor { -4.0f, 4.0f, 1.0f, 2.0f };
        // 1000 sits at log(100) / log(3000) ≈ 0.575, and 0.5 maps to the geometric mean sqrt(10 *
        // 30000) ≈ 547.72.
        hvk::ParameterRangeLog log { 10.0f, 30000.0f };
        hvk::ParameterRangeFrequency frequency { 10.0f, 30000.0f };
        // Input is rounded before mapping, so 2.4 counts as 2 and gives (2 - 1) / 15.
        hvk::ParameterRangeInt count { 1.0f, 16.0f };
        // fromNormalised(0.55) gives 2 + 16 * 0.55 = 10.8, which rounds to 11 and is raised to 12.
        hvk::ParameterRangeEvenInt even { 2.0f, 18.0f };
        hvk::ParameterRangeMidiNote note { 0.0f, 127.0f };
        hvk::ParameterRangeOnOff onOff;
    };

    struct MappingCase
    {
        const char* what;
        // This points into the Ranges object of the same test, so a case table must not outlive
        // it.
        const hvk::ParameterRange* range;
        float input;
        float expected;
        float tolerance;
    };
} // namespace

TEST (ParameterRange, ValuesMapToTheNormalisedScaleAtBothEndsAndBetween)
{
    const Ranges r;

    // Linear ranges do not clamp, while the power range clamps input to its bounds. On/off gives 0
    // only for exactly 0, so even NaN counts as on. The log range stays finite at 0 instead of
    // going to minus infinity.
    const MappingCase cases[] = {
        { "linear bottom", &r.linear, 0.0f, 0.0f, 0.0f },
        { "linear middle", &r.linear, 50.0f, 0.5f, 0.0f },
        { "linear top", &r.linear, 100.0f, 1.0f, 0.0f },
        { "linear above, not clamped", &r.linear, 150.0f, 1.5f, 0.0f },
        { "power bottom", &r.bandGain, -140.0f, 0.0f, 0.0f },
        { "power 0 dB", &r.bandGain, 0.0f, 0.53105f, 1e-5f },
        { "power -6 dB", &r.bandGain, -6.0f, 0.44570f, 1e-5f },
        { "power top", &r.bandGain, 24.0f, 1.0f, 1e-6f },
        { "power below clamps", &r.bandGain, -200.0f, 0.0f, 0.0f },
        { "power above clamps", &r.bandGain, 100.0f, 1.0f, 0.0f },
        { "sym bottom", &r.factor, -4.0f, 0.0f, 1e-6f },
        { "sym centre", &r.factor, 1.0f, 0.5f, 0.0f },
        { "sym upper half", &r.factor, 2.5f, 0.85355f, 1e-5f },
        { "sym top", &r.factor, 4.0f, 1.0f, 1e-6f },
        { "log bottom", &r.log, 10.0f, 0.0f, 1e-6f },
        { "log 1 kHz", &r.log, 1000.0f, 0.57519f, 1e-5f },
        { "log top", &r.log, 30000.0f, 1.0f, 1e-6f },
        { "log at zero is finite", &r.log, 0.0f, -2.0133f, 1e-3f },
        { "int bottom", &r.count, 1.0f, 0.0f, 0.0f },
        { "int rounds first", &r.count, 2.4f, 1.0f / 15.0f, 1e-7f },
        { "int top", &r.count, 16.0f, 1.0f, 0.0f },
        { "on/off zero", &r.onOff, 0.0f, 0.0f, 0.0f },
        { "on/off anything else", &r.onOff, 0.3f, 1.0f, 0.0f },
        { "on/off NaN is on", &r.onOff, notANumber, 1.0f, 0.0f },
    };

    for (const auto& c : cases)
        EXPECT_NEAR (c.range->toNormalised (c.input), c.expected, c.tolerance) << c.what;
}

TEST (ParameterRange, NormalisedValuesMapBackAtBothEndsAndBetween)
{
    const Ranges r;

    const MappingCase cases[] = {
        { "linear bottom", &r.linear, 0.0f, 0.0f, 0.0f },
        { "linear quarter", &r.linear, 0.25f, 25.0f, 0.0f },
        { "linear top", &r.linear, 1.0f, 100.0f, 0.0f },
        { "power bottom", &r.bandGain, 0.0f, -140.0f, 0.0f },
        { "power middle", &r.bandGain, 0.5f, -2.09299f, 1e-4f },
        { "power top", &r.bandGain, 1.0f, 24.0f, 1e-5f },
        { "sym bottom", &r.factor, 0.0f, -4.0f, 1e-6f },
        { "sym lower half", &r.factor, 0.25f, -0.25f, 1e-6f },
        { "sym upper half", &r.factor, 0.75f, 1.75f, 1e-6f },
        { "sym top", &r.factor, 1.0f, 4.0f, 1e-6f },
        { "log bottom", &r.log, 0.0f, 10.0f, 1e-4f },
        { "log middle", &r.log, 0.5f, 547.72f, 0.01f },
        { "log top", &r.log, 1.0f, 30000.0f, 0.05f },
        { "int bottom", &r.count, 0.0f, 1.0f, 0.0f },
        { "int middle", &r.count, 0.5f, 9.0f, 0.0f },
        { "int top", &r.count, 1.0f, 16.0f, 0.0f },
        { "even bottom", &r.even, 0.0f, 2.0f, 0.0f },
        { "even middle", &r.even, 0.5f, 10.0f, 0.0f },
        { "even odd raised", &r.even, 0.55f, 12.0f, 0.0f },
        { "even top", &r.even, 1.0f, 18.0f, 0.0f },
        { "note middle", &r.note, 0.5f, 64.0f, 0.0f },
        { "on/off zero", &r.onOff, 0.0f, 0.0f, 0.0f },
        { "on/off anything else", &r.onOff, 0.2f, 1.0f, 0.0f },
    };

    for (const auto& c : cases)
        EXPECT_NEAR (c.range->fromNormalised (c.input), c.expected, c.tolerance) << c.what;
}

TEST (ParameterRange, StepsAndKindsFollowTheClass)
{
    const Ranges r;

    // A continuous range reports 0 steps. The integer classes count the integers between their
    // bounds inclusive, so 1..16 gives 16, 2..18 gives 17 and 0..127 gives 128.
    EXPECT_EQ (r.linear.getNumSteps(), 0);
    EXPECT_EQ (r.count.getNumSteps(), 16);
    EXPECT_EQ (r.even.getNumSteps(), 17);
    EXPECT_EQ (r.note.getNumSteps(), 128);
    EXPECT_EQ (r.onOff.getNumSteps(), 2);
    // Only on/off reports discrete; the integer range does not, though it has steps.
    EXPECT_TRUE (r.onOff.isDiscrete());
    EXPECT_FALSE (r.count.isDiscrete());
    EXPECT_TRUE (r.frequency.isFrequency());
    EXPECT_FALSE (r.log.isFrequency());
    // 999.9 already shows as "1.00" in the text cases, so the unit turns to kHz there while 999.8
    // stays Hz.
    EXPECT_EQ (r.frequency.getUnit (999.8f), "Hz");
    EXPECT_EQ (r.frequency.getUnit (999.9f), "kHz");
    EXPECT_EQ (hvk::pr::decibels40->getUnit (-40.0f), "dB");
}

TEST (ParameterRange, MirroredGridRepeatsEveryNonZeroPointNegated)
{
    hvk::ParameterRange range (-1.0f, 1.0f);
    // With mirroring on, each non-zero point is appended again, negated, after all the given
    // points and keeps its level. Levels 0, 1 and 2 come from the first, second and third list,
    // and 0 is not repeated.
    range.setGridPoints (true, { 0.0f, 1.0f }, { 0.5f }, { 0.25f, 0.75f });

    const std::vector<std::pair<float, int>> expected = {
        { 0.0f, 0 },
        { 1.0f, 0 },
        { 0.5f, 1 },
        { 0.25f, 2 },
        { 0.75f, 2 },
        { -1.0f, 0 },
        { -0.5f, 1 },
        { -0.25f, 2 },
        { -0.75f, 2 },
    };

    ASSERT_EQ (range.gridPoints.size(), expected.size());

    for (size_t i = 0; i < expected.size(); ++i)
    {
        EXPECT_EQ (range.gridPoints[i].value, expected[i].first) << i;
        EXPECT_EQ (range.gridPoints[i].level, expected[i].second) << i;
    }

    // Replacing keeps given order and duplicates, and a NaN point never gets in.
    range.setGridPoints (false, { 3.0f, 1.0f, 1.0f, notANumber }, {}, { inf });
    // Only 3 of the 5 inputs remain, so infinity is dropped as well, while the duplicate 1 stays
    // at index 2.
    ASSERT_EQ (range.gridPoints.size(), 3u);
    EXPECT_EQ (range.gridPoints[0].value, 3.0f);
    EXPECT_EQ (range.gridPoints[2].value, 1.0f);
}

TEST (ParameterRange, ValueNamesAreReplacedNotDuplicated)
{
    hvk::ParameterRange range (0.0f, 200.0f);
    range.addValueName (0.0f, "off");
    // A second name for the same value overwrites the first instead of adding an entry.
    range.addValueName (0.0f, "none");
    range.addValueName (notANumber, "broken");

    // The NaN-valued name was not added, so one entry is left.
    ASSERT_EQ (range.valueNames.size(), 1u);
    EXPECT_EQ (range.valueNames[0].text, "none");
    EXPECT_EQ (range.valueToText (0.0f), "none");
}

namespace
{
    struct CountingListener : hvk::ParameterRange::Listener
    {
        void rangeChanged() override { ++calls; }
        int calls = 0;
    };
} // namespace

TEST (ParameterRange, SetRangeTellsListenersOnlyOfRealChanges)
{
    hvk::ParameterRangeLog range (10.0f, 1000.0f);
    CountingListener listener;
    range.addListener (&listener);

    // Same bounds, so no listener call.
    range.setRange ({ 10.0f, 1000.0f });
    EXPECT_EQ (listener.calls, 0);

    // The caches are rebuilt even when the bounds stay.
    range.log2Min = 0.0f;
    range.setRange ({ 10.0f, 1000.0f });
    // log2Min is the cached log2 of the lower bound used by the mapping, and setRange recomputes
    // it unconditionally.
    EXPECT_FLOAT_EQ (range.log2Min, std::log2 (10.0f));

    range.setRange ({ 20.0f, 1000.0f });
    EXPECT_EQ (listener.calls, 1);
    // The rebuilt caches put the new lower bound at 0.
    EXPECT_FLOAT_EQ (range.toNormalised (20.0f), 0.0f);

    // Bounds that are no numbers never get in.
    range.setRange ({ notANumber, 1000.0f });
    range.setRange ({ 20.0f, inf });
    EXPECT_EQ (listener.calls, 1);
    // The rejected calls left the earlier bounds in place.
    EXPECT_EQ (range.min, 20.0f);
    EXPECT_EQ (range.max, 1000.0f);

    // After removal, real changes no longer reach the listener.
    range.removeListener (&listener);
    range.setRange ({ 30.0f, 1000.0f });
    EXPECT_EQ (listener.calls, 1);
}

TEST (ParameterRange, ConstrainRefusesNonFiniteValuesAndClampsTheRest)
{
    const hvk::ParameterRange range (0.0f, 100.0f);
    const hvk::ParameterRange reversed (100.0f, 0.0f);

    // Non-finite input returns the given fallback unchanged, and finite input is clamped.
    EXPECT_EQ (range.constrain (notANumber, 40.0f), 40.0f);
    EXPECT_EQ (range.constrain (inf, 40.0f), 40.0f);
    EXPECT_EQ (range.constrain (-inf, 40.0f), 40.0f);
    EXPECT_EQ (range.constrain (150.0f, 40.0f), 100.0f);
    EXPECT_EQ (range.constrain (-5.0f, 40.0f), 0.0f);
    EXPECT_EQ (range.constrain (12.5f, 40.0f), 12.5f);
    // Bounds given high-to-low still clamp 150 to 100.
    EXPECT_EQ (reversed.constrain (150.0f, 40.0f), 100.0f);
}

//==============================================================================
namespace
{
    struct TextCase
    {
        const char* what;
        const hvk::ParameterRange* range;
        float value;
        juce::String expected;
    };

    // Builds the bottom value name used by bandGain and the shared decibel range, so texts can be
    // compared against it.
    juce::String minusInfinity()
    {
        return juce::String (juce::CharPointer_UTF8 ("-\xe2\x88\x9e"));
    }
} // namespace

TEST (ParameterRange, ValueTextsFollowEachClass)
{
    const Ranges r;

    // Texts keep about three significant digits with trailing zeros (1.2049 gives "1.20"), but
    // whole digits are not cut (1234.5 gives "1234"). A value name also covers values whose text
    // rounds to it, as -39.97 does. Frequencies from 1 kHz up are divided by 1000. A tie rounds to
    // even: 31.25 shows "31.2" and integer 2.5 shows "2". Even ranges raise odd values, and note
    // 60 is named C4.
    const TextCase cases[] = {
        { "linear whole", &r.linear, 75.0f, "75" },
        { "linear inexact keeps zeros", &r.linear, 1.2049f, "1.20" },
        { "linear large", &r.linear, 1234.5f, "1234" },
        { "name at the bottom", &r.bandGain, -140.0f, minusInfinity() },
        { "name covers what rounds to it", &r.bandGain, -120.0f, minusInfinity() },
        { "name ends where the scale moves", &r.bandGain, -100.0f, "-100" },
        { "kHz divides", &r.frequency, 16000.0f, "16" },
        { "one kHz", &r.frequency, 1000.0f, "1" },
        { "just below 1 kHz", &r.frequency, 999.9f, "1.00" },
        { "Hz", &r.frequency, 15.625f, "15.6" },
        { "Hz tie", &r.frequency, 31.25f, "31.2" },
        { "Hz exact", &r.frequency, 62.5f, "62.5" },
        { "int ties to even", &r.count, 2.5f, "2" },
        { "int rounds", &r.count, 3.5f, "4" },
        { "int negative", &r.count, -3.2f, "-3" },
        { "even", &r.even, 3.0f, "4" },
        { "even stays", &r.even, 16.0f, "16" },
        { "note", &r.note, 60.0f, "C4" },
        { "note sharp", &r.note, 61.4f, "C#4" },
        { "on", &r.onOff, 1.0f, "on" },
        { "off", &r.onOff, 0.0f, "off" },
        { "dB floor", hvk::pr::decibels40, -40.0f, minusInfinity() },
        { "dB near floor", hvk::pr::decibels40, -39.97f, minusInfinity() },
        { "dB", hvk::pr::decibels40, -39.9f, "-39.9" },
        { "count name", hvk::pr::count16Unlimited, 17.0f, "++" },
        { "even count name", hvk::pr::evenCount18Unlimited, 18.0f, "++" },
        { "count name all", hvk::pr::countOrAll16, 0.0f, "all" },
        { "percent name off", hvk::pr::percent200, 0.0f, "off" },
    };

    for (const auto& c : cases)
        EXPECT_EQ (c.range->valueToText (c.value), c.expected) << c.what;
}

TEST (ParameterRange, EditAndDisplayTexts)
{
    const Ranges r;

    // Edit text keeps up to five significant digits, as 0.123456 giving "0.12346" shows.
    EXPECT_EQ (r.linear.valueToEditText (1.5f), "1.5");
    EXPECT_EQ (r.linear.valueToEditText (0.123456f), "0.12346");
    EXPECT_EQ (r.linear.valueToEditText (0.00123f), "0.00123");
    EXPECT_EQ (r.linear.valueToEditText (0.005f), "0");
    EXPECT_EQ (r.bandGain.valueToEditText (-140.0f), minusInfinity());

    // The percent range shows 2 digits in displays, its usual 3 elsewhere.
    EXPECT_EQ (hvk::pr::percent->valueToDisplayText (12.34f), "12");
    EXPECT_EQ (hvk::pr::percent->valueToText (12.34f), "12.3");
    EXPECT_EQ (hvk::pr::percent->valueToDisplayText (7.5f), "7.5");
    EXPECT_EQ (hvk::pr::percent->valueToDisplayText (100.0f), "100");
    EXPECT_EQ (hvk::pr::percent->valueToDisplayText (0.0f), "0");
    EXPECT_EQ (r.linear.valueToDisplayText (75.0f), "75");

    // A hook replaces the text, but edit text ignores it.
    hvk::ParameterRange hooked (0.0f, 1.0f);
    // The hook changes valueToText and valueToDisplayText, but not valueToEditText.
    hooked.valueToTextHook = [] (float) { return juce::String ("hooked"); };
    EXPECT_EQ (hooked.valueToText (0.5f), "hooked");
    EXPECT_EQ (hooked.valueToDisplayText (0.5f), "hooked");
    EXPECT_EQ (hooked.valueToEditText (0.5f), "0.5");
}

TEST (ParameterRange, TypedTextBecomesAValue)
{
    const Ranges r;

    struct Case
    {
        const char* what;
        const hvk::ParameterRange* range;
        juce::String text;
        float expected;
        float tolerance;
    };

    // This is note 13 lowered by one cent, in the 440 Hz formula where 69 is A4. "c#-1" must give
    // this value, so a minus after the note name starts cents, and with no octave digit C# stays
    // at note 13.
    const auto c4Sharp = 440.0f * std::exp2 ((-0.01f + 13.0f - 69.0f) / 12.0f);

    // Commas act as decimal points, text after the number is ignored, and text with no number
    // reads 0. Note names give hertz through the process tuning with optional ± cents: "a4+50" is
    // 440 * 2^(0.5/12) ≈ 452.89. Even ranges raise odd input away from zero (3 gives 4, -3 gives
    // -4), and the note range clamps to 0..127.
    const Case cases[] = {
        { "decimal comma", &r.linear, "1,5", 1.5f, 0.0f },
        { "only the last comma", &r.linear, "1,234,5", 1.0f, 0.0f },
        { "leading blanks and unit", &r.linear, "  42 %", 42.0f, 0.0f },
        { "no number", &r.linear, "abc", 0.0f, 0.0f },
        { "value name in other case", &r.named, "MAX", 200.0f, 0.0f },
        { "minus infinity name", &r.bandGain, minusInfinity(), -140.0f, 0.0f },
        { "kilo", &r.frequency, "1k", 1000.0f, 0.0f },
        { "kilo with unit", &r.frequency, "1 KHZ", 1000.0f, 0.0f },
        { "kilo with comma", &r.frequency, "2,5k", 2500.0f, 0.0f },
        { "Hz", &r.frequency, "440", 440.0f, 0.0f },
        { "note", &r.frequency, "a4", 440.0f, 1e-3f },
        { "note up 50 cents", &r.frequency, "a4+50", 452.89f, 0.01f },
        { "note down 50 cents", &r.frequency, "a4-50", 427.47f, 0.01f },
        { "minus is cents, not octave", &r.frequency, "c#-1", c4Sharp, 1e-3f },
        { "no frequency", &r.frequency, "x", 0.0f, 0.0f },
        { "int stops at letters", &r.count, "12abc", 12.0f, 0.0f },
        { "int no number", &r.count, "abc", 0.0f, 0.0f },
        { "int ignores decimals", &r.count, "3,7", 3.0f, 0.0f },
        { "even raises", &r.even, "3", 4.0f, 0.0f },
        { "even negative", &r.even, "-3", -4.0f, 0.0f },
        { "int name", hvk::pr::countOrAll16, "ALL", 0.0f, 0.0f },
        { "first of two names", hvk::pr::evenCount18Unlimited, "++", 17.0f, 0.0f },
        { "note name", &r.note, "c4", 60.0f, 0.0f },
        { "note number clamped", &r.note, "200", 127.0f, 0.0f },
        { "note number negative", &r.note, "-5", 0.0f, 0.0f },
    };

    for (const auto& c : cases)
        EXPECT_NEAR (c.range->textToValue (c.text), c.expected, c.tolerance) << c.what;
}

TEST (ParameterRange, OnOffTextAcceptsWordsAndNumbers)
{
    const hvk::ParameterRangeOnOff range;

    // Unknown text such as "nan" or the empty string reads 0, and numbers other than 0 and 1 pass
    // through unchanged, as 2 shows.
    const std::pair<const char*, float> cases[] = {
        { "on", 1.0f },
        { "true", 1.0f },
        { "yes", 1.0f },
        { "1", 1.0f },
        { "None", 1.0f },
        { "off", 0.0f },
        { "false", 0.0f },
        { "no", 0.0f },
        { "none", 0.0f },
        { "0", 0.0f },
        { "Yes", 0.0f },
        { "2", 2.0f },
        { "nan", 0.0f },
        { "", 0.0f },
    };

    for (const auto& [text, expected] : cases)
        EXPECT_EQ (range.textToValue (text), expected) << text;
}

TEST (ParameterRange, NoteTextFollowsTheProcessTuning)
{
    const hvk::ParameterRangeFrequency range (10.0f, 30000.0f);

    // tuningHz is global to the process. It is set back to 440 at the end so later tests see the
    // usual tuning.
    hvk::tuningHz = 442.0;
    EXPECT_NEAR (range.textToValue ("a4"), 442.0f, 1e-3f);
    // One octave up doubles the tuning: 884.
    EXPECT_NEAR (range.textToValue ("a5"), 884.0f, 1e-2f);

    hvk::tuningHz = 440.0;
    EXPECT_NEAR (range.textToValue ("a4"), 440.0f, 1e-3f);
}

TEST (ParameterRange, TypedNonFiniteTextIsNotANumberTheCallerCanUse)
{
    const Ranges r;

    // Text readers hand NaN and infinity on; constrain then keeps the previous value.
    for (const auto* text : { "nan", "inf", "-inf", "1e99" })
    {
        // 1e99 overflows float like the spelled-out infinities. constrain then returns the
        // fallback for all four texts on both ranges.
        EXPECT_EQ (r.linear.constrain (r.linear.textToValue (text), 33.0f), 33.0f) << text;
        EXPECT_EQ (r.frequency.constrain (r.frequency.textToValue (text), 1000.0f), 1000.0f) << text;
    }
}

TEST (ParameterRange, RangesMoveWithTheirSettings)
{
    hvk::ParameterRangeFrequency built (20.0f, 20000.0f);
    built.resetValue = 1000.0f;
    built.addValueName (20000.0f, "top");
    built.setGridPoints (false, { 100.0f }, {}, {});

    hvk::ParameterRangeFrequency target (10.0f, 30000.0f);
    // Move assignment carries over the bounds, reset value, value names, grid points and log
    // caches, so target no longer uses its own 10..30000 mapping.
    target = std::move (built);

    EXPECT_EQ (target.min, 20.0f);
    EXPECT_EQ (target.resetValue, 1000.0f);
    EXPECT_EQ (target.valueToText (20000.0f), "top");
    EXPECT_NEAR (target.toNormalised (20.0f), 0.0f, 1e-6f);
    EXPECT_EQ (target.gridPoints.size(), 1u);
}
