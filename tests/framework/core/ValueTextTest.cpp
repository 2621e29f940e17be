#include "core/GlobalRanges.h"
#include "core/HostParam.h"
#include "core/ValueText.h"

#include <gtest/gtest.h>

#include <clocale>
#include <cstdio>
#include <cstdlib>

TEST (ValueText, FormatSignificantFollowsTheDigitAndStrippingRules)
{
    struct Case
    {
        double value;
        int digits;
        bool stripZeros;
        bool stripIfExact;
        const char* expected;
    };

    const Case cases[] = {
        // Value text: 3 digits, zeros stripped only where the text is exact.
        { 75.0, 3, false, true, "75" },
        { -6.0, 3, false, true, "-6" },
        { -2.0929858, 3, false, true, "-2.09" },
        { 0.5, 3, false, true, "0.5" },
        { 0.123456, 3, false, true, "0.12" },
        { 1.2049, 3, false, true, "1.20" },
        { 1234.5, 3, false, true, "1234" },
        { 0.001, 3, false, true, "0.00" },
        { 0.0, 3, false, true, "0" },
        { 0.000001, 3, false, true, "0" },
        { -0.5, 3, false, true, "-0.5" },
        // Edit text: 6 digits, zeros always stripped, tiny values become "0".
        { 1.5, 6, true, false, "1.5" },
        { 0.123456, 6, true, false, "0.12346" },
        { 0.00123, 6, true, false, "0.00123" },
        { 0.005, 6, true, false, "0" },
        { 100.0, 2, true, false, "100" },
        // Not finite: never a crash, never digits.
        { std::numeric_limits<double>::quiet_NaN(), 3, false, true, "nan" },
        { -std::numeric_limits<double>::infinity(), 3, false, true, "-inf" },
    };

    for (const auto& c : cases)
        EXPECT_EQ (hvk::formatSignificant (c.value, c.digits, c.stripZeros, c.stripIfExact), c.expected)
            << c.value << " at " << c.digits << " digits";

    // Huge values keep every integer digit but never exceed 63 characters.
    EXPECT_EQ (hvk::formatSignificant (1.0e300, 3, false, true).size(), 63u);
}

TEST (ValueText, OnlyTheLastCommaBecomesADecimalPoint)
{
    EXPECT_EQ (hvk::commaToDecimalPoint ("1,5"), "1.5");
    EXPECT_EQ (hvk::commaToDecimalPoint ("1,234,5"), "1,234.5");
    EXPECT_EQ (hvk::commaToDecimalPoint ("2.5"), "2.5");
    EXPECT_EQ (hvk::commaToDecimalPoint (juce::String (juce::CharPointer_UTF8 ("\xe2\x88\x9e,5"))),
               juce::String (juce::CharPointer_UTF8 ("\xe2\x88\x9e.5")));
}

TEST (ValueText, NoteNamesReadAndPrint)
{
    const std::pair<const char*, int> names[] = {
        { "a4", 69 },
        { "A4", 69 },
        { "c4", 60 },
        { "bb3", 58 },
        { "c#-1", 1 },
        { "eb2", 39 },
        { "c99", 127 },
        { "c-5", 0 },
        { "c99999999999999", 127 },
        { "c", -1 },
        { "h4", -1 },
        { "x", -1 },
        { "", -1 },
        { "440", -1 },
    };

    for (const auto& [text, note] : names)
        EXPECT_EQ (hvk::midiNoteFromName (text), note) << text;

    EXPECT_EQ (hvk::midiNoteToName (60, 4), "c4");
    EXPECT_EQ (hvk::midiNoteToName (70, 4), "bb4");
    EXPECT_EQ (hvk::midiNoteToName (127, 4), "g9");
    EXPECT_EQ (hvk::midiNoteToName (-3, 4), "c-1");
    EXPECT_EQ (hvk::midiNoteToName (66, 3), "f#3");
}

TEST (ValueText, TextThatIsNoFiniteNumberIsReadAsSuch)
{
    EXPECT_TRUE (std::isnan (hvk::readLeadingNumber ("nan")));
    EXPECT_TRUE (std::isinf (hvk::readLeadingNumber ("-inf")));
    EXPECT_TRUE (std::isinf (hvk::readLeadingNumber ("1e39"))); // beyond float
    EXPECT_FLOAT_EQ (hvk::readLeadingNumber ("  -12.5dB"), -12.5f);
    EXPECT_EQ (hvk::readLeadingInteger ("99999999999999"), std::numeric_limits<int>::max());
    EXPECT_EQ (hvk::readLeadingInteger ("12abc"), 12);
}

//==============================================================================
namespace
{
    /** Switches the process's numeric locale to a decimal-comma one for one
        test, as a host may do, and back to "C" afterwards. The machine may
        have no such locale installed, so one is compiled into a temporary
        folder when localedef and the German source are there. */
    class DecimalCommaLocale : public ::testing::Test
    {
    protected:
        void SetUp() override
        {
            if (std::setlocale (LC_NUMERIC, "de_DE.UTF-8") != nullptr)
                return;

            folder = juce::File::createTempFile ("locale");
            folder.createDirectory();

            juce::ChildProcess localedef;
            const juce::StringArray command { "localedef", "-i", "de_DE", "-f", "UTF-8",
                                              folder.getChildFile ("de_DE.UTF-8").getFullPathName() };

            if (localedef.start (command, 0))
                localedef.waitForProcessToFinish (60000);

            setenv ("LOCPATH", folder.getFullPathName().toRawUTF8(), 1);

            if (std::setlocale (LC_NUMERIC, "de_DE.UTF-8") == nullptr)
                GTEST_SKIP() << "no decimal-comma locale available and none could be compiled";
        }

        void TearDown() override
        {
            std::setlocale (LC_NUMERIC, "C");
            unsetenv ("LOCPATH");

            if (folder != juce::File())
                folder.deleteRecursively();
        }

        juce::File folder;
    };
} // namespace

TEST_F (DecimalCommaLocale, ValueTextsStayInTheCLocale)
{
    char printed[16] {};
    std::snprintf (printed, sizeof (printed), "%.1f", 0.5);
    ASSERT_STREQ (printed, "0,5") << "the locale did not take effect";

    EXPECT_EQ (hvk::formatSignificant (0.5, 3, false, true), "0.5");
    EXPECT_EQ (hvk::formatSignificant (1.2049, 3, false, true), "1.20");
    EXPECT_EQ (hvk::pr::percentDisplayText (7.5f), "7.5");
    EXPECT_EQ (hvk::pr::percent->valueToText (12.5f), "12.5");

    hvk::HostParam param (0);
    EXPECT_EQ (param.getText (0.25f, 0), "0.25");

    // Typed text is read in the C locale too; a typed comma is the decimal comma fix.
    EXPECT_FLOAT_EQ (hvk::pr::percent->textToValue ("0.5"), 0.5f);
    EXPECT_FLOAT_EQ (hvk::pr::percent->textToValue ("0,5"), 0.5f);
}
