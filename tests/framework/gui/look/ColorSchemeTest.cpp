/*
 * Tests ColorScheme, a store of named ARGB colours that a product registers and that scheme files
 * in a folder overwrite. Registration through setColor and setColorOkhsl keeps an identifier's
 * existing colour, while a successful loadScheme sets each colour its file names. getColor falls
 * back to a second identifier and then to 0. A load checks the name, the file kind, the size, the
 * encoding and the element structure, and a refused file changes no colour. listSchemes offers
 * only names that pass these checks, and the ColorSchemeFiles fixture gives each test a fresh
 * folder under HOME that it deletes afterwards.
 */
#include "gui/look/ColorScheme.h"

#include "core/ParseGuard.h"
#include "gui/look/ColorIdentifiers.h"
#include "gui/look/Okhsl.h"
#include "support/SpecialFiles.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <limits>
#include <map>
#include <string>

namespace
{
    // The colour textmain holds from construction on; comparing against it shows that a call
    // changed nothing.
    constexpr juce::uint32 defaultTextMain = 0xFF141414;

    const juce::String textmain = hvk::colorid::textmain.getText();

    /** A scheme folder of its own below the test program's temporary HOME. */
    class ColorSchemeFiles : public ::testing::Test
    {
    protected:
        // Removes root and everything below it, so files of one test never reach the next.
        ~ColorSchemeFiles() override { root.deleteRecursively(); }

        // The folder is created only when a file is first written, so a test that never writes
        // sees no folder. EXPECT reports a failed write without leaving the test.
        juce::File write (const juce::String& fileName, const juce::String& text) const
        {
            const auto file = folder.getChildFile (fileName);
            EXPECT_TRUE (folder.createDirectory().wasOk());
            EXPECT_TRUE (file.replaceWithText (text));
            return file;
        }

        /** A scheme file that sets textmain to the given attributes. */
        juce::File writeTextMain (const juce::String& fileName, const juce::String& attributes) const
        {
            return write (fileName, "<colorscheme><color id=\"textmain\" " + attributes + "/></colorscheme>");
        }

        // getNonexistentChildFile picks a name not yet taken, so the root never lands on an
        // earlier folder left behind.
        const juce::File root { juce::File (std::getenv ("HOME")).getNonexistentChildFile ("schemes", "") };
        const juce::File folder { root.getChildFile ("ColorSchemes") };
    };

    std::string repeated (const std::string& piece, int count)
    {
        std::string text;
        for (int i = 0; i < count; ++i)
            text += piece;
        return text;
    }

    // Each level adds 7 bytes, "<a>" and "</a>". The colour sits innermost, so a load that got
    // through would change textmain.
    juce::String deeplyNested (int depth)
    {
        juce::String text;
        text.preallocateBytes (static_cast<size_t> (depth) * 7 + 32);
        text << "<colorscheme>";
        for (int i = 0; i < depth; ++i)
            text << "<a>";
        text << "<color id=\"textmain\" r=\"1\" g=\"2\" b=\"3\" a=\"255\"/>";
        for (int i = 0; i < depth; ++i)
            text << "</a>";
        return text << "</colorscheme>";
    }
} // namespace

//==============================================================================
TEST (ColorScheme, RegisteringNeverOverridesAndLookupsFallBack)
{
    hvk::ColorScheme scheme ({});

    // textmain already holds its default, so neither call changes it.
    scheme.setColor (textmain, 0xFFFF0000);
    scheme.setColorOkhsl (textmain, 0, 100, 50, 255);
    EXPECT_EQ (scheme.getColor (textmain), defaultTextMain);

    // The first registration of a new identifier wins and the second is ignored.
    scheme.setColor ("productcolour", 0x80123456);
    scheme.setColor ("productcolour", 0xFF000000);
    EXPECT_EQ (scheme.getColor ("productcolour"), 0x80123456u);

    // The second argument is looked up when the first identifier is unknown; the result is 0 when
    // neither is known.
    EXPECT_EQ (scheme.getColor ("unknown", textmain), defaultTextMain);
    EXPECT_EQ (scheme.getColor ("unknown"), 0u);
    EXPECT_EQ (scheme.getColor ("unknown", "alsounknown"), 0u);

    // Registered by no default: knobs rely on it being absent.
    EXPECT_EQ (scheme.getColor (hvk::colorid::widgetrail.getText()), 0u);
}

TEST (ColorScheme, OkhslColoursMatchTheirReferenceValues)
{
    struct Case
    {
        int hue, saturation, lightness, alpha;
        juce::uint32 argb;
    };

    // Hue wraps modulo 360. Lightness 100 or 0 gives white or black whatever the hue and
    // saturation. Alpha is clamped to 0..255, so 300 gives FF and -5 gives 00.
    const Case cases[] {
        { 68, 100, 76, 255, 0xFFFFA52A },
        { 68, 100, 76, 89, 0x59FFA52A },
        { 68 + 360, 100, 76, 255, 0xFFFFA52A }, // hue wraps
        { 68, 100, 100, 255, 0xFFFFFFFF },
        { 200, 40, 100, 255, 0xFFFFFFFF },
        { 68, 100, 0, 255, 0xFF000000 },
        { 200, 40, 0, 128, 0x80000000 },
        { 68, 100, 76, 300, 0xFFFFA52A }, // alpha clamped
        { 68, 100, 76, -5, 0x00FFA52A },
    };

    hvk::ColorScheme scheme ({});

    for (const auto& c : cases)
    {
        // Each case gets a new key from its index in the array, since a second registration of the
        // same key would be ignored.
        const auto key = "okhsl" + juce::String (static_cast<int> (&c - cases));
        scheme.setColorOkhsl (key, c.hue, c.saturation, c.lightness, c.alpha);
        EXPECT_EQ (scheme.getColor (key), c.argb) << key;
    }
}

TEST (ColorScheme, OkhslOfThePrimariesGivesThePrimaries)
{
    // Okhsl of sRGB red and green, from their published Oklab coordinates:
    // full saturation lies on the gamut's edge.
    struct Case
    {
        float hueDegrees, saturation, lightness;
        hvk::SrgbColor expected;
    };

    const Case cases[] {
        { 29.2339f, 1.0f, 0.568086f, { 1.0f, 0.0f, 0.0f } },
        { 142.495f, 1.0f, 0.844529f, { 0.0f, 1.0f, 0.0f } },
    };

    for (const auto& c : cases)
    {
        // Hue goes in as a fraction of a turn; saturation and lightness go in as fractions of 1.
        const auto rgb = hvk::okhslToSrgb (c.hueDegrees / 360.0f, c.saturation, c.lightness);
        EXPECT_NEAR (rgb.red, c.expected.red, 0.01f) << c.hueDegrees;
        EXPECT_NEAR (rgb.green, c.expected.green, 0.01f) << c.hueDegrees;
        EXPECT_NEAR (rgb.blue, c.expected.blue, 0.01f) << c.hueDegrees;
    }
}

TEST (ColorScheme, OkhslStaysInsideTheGamutAndGivesDefinedBytesOutsideItsRanges)
{
    // Inside its ranges Okhsl is built to stay within sRGB and to give greys
    // at zero saturation, whatever the hue.
    for (int hue = 0; hue < 360; hue += 5)
        for (int saturation = 0; saturation <= 100; saturation += 5)
            for (int lightness = 0; lightness <= 100; lightness += 5)
            {
                // Sweeps every fifth step of each input, 72 × 21 × 21 colours, allowing channels
                // to overshoot 0..1 by up to 0.01.
                const auto rgb = hvk::okhslToSrgb (hue / 360.0f, saturation / 100.0f, lightness / 100.0f);
                for (const auto channel : { rgb.red, rgb.green, rgb.blue })
                {
                    ASSERT_TRUE (std::isfinite (channel)) << hue << " " << saturation << " " << lightness;
                    ASSERT_GT (channel, -0.01f) << hue << " " << saturation << " " << lightness;
                    ASSERT_LT (channel, 1.01f) << hue << " " << saturation << " " << lightness;
                }

                // Full saturation is the gamut's edge: a channel at 0 or 1.
                const auto [least, most] = std::minmax ({ rgb.red, rgb.green, rgb.blue });
                if (saturation == 100 && lightness > 0 && lightness < 100)
                {
                    ASSERT_TRUE (least < 0.02f || most > 0.98f) << hue << " " << lightness << ": " << least << " " << most;
                }

                if (saturation == 0)
                {
                    ASSERT_NEAR (rgb.red, rgb.green, 1.0e-3f) << hue << " " << lightness;
                    ASSERT_NEAR (rgb.green, rgb.blue, 1.0e-3f) << hue << " " << lightness;
                }
            }

    // Far outside them the conversion may give infinities and NaN; every
    // such channel becomes byte 0, and the alpha byte is untouched.
    constexpr auto most = std::numeric_limits<int>::max();
    constexpr auto least = std::numeric_limits<int>::min();
    // With 11 values per input, 1331 combinations are tried, from the extremes of int through the
    // valid ranges.
    const int extremes[] { least, -100000, -300, -3, 0, 50, 100, 101, 300, 100000, most };

    hvk::ColorScheme scheme ({});
    int index = 0;

    for (const auto hue : extremes)
        for (const auto saturation : extremes)
            for (const auto lightness : extremes)
            {
                // A fresh key for each combination keeps registrations from being ignored.
                const auto key = "extreme" + juce::String (index++);
                scheme.setColorOkhsl (key, hue, saturation, lightness, 77);

                const auto rgb = hvk::okhslToSrgb (static_cast<float> (hue) / 360.0f,
                                                   static_cast<float> (saturation) / 100.0f,
                                                   static_cast<float> (lightness) / 100.0f);
                const auto argb = scheme.getColor (key);
                const float channels[] { rgb.red, rgb.green, rgb.blue };

                // Alpha 77 stays in the top byte whatever the channels do.
                ASSERT_EQ (argb >> 24, 77u);
                for (int i = 0; i < 3; ++i)
                {
                    if (! std::isfinite (channels[i]))
                    {
                        // Channel i sits 16 − 8i bits up: red at 16, green at 8 and blue at 0.
                        ASSERT_EQ ((argb >> (16 - 8 * i)) & 0xffu, 0u) << hue << " " << saturation << " " << lightness;
                    }
                }
            }
}

//==============================================================================
TEST_F (ColorSchemeFiles, SchemeFilesSetColoursOrChangeNothing)
{
    constexpr auto beyondInt = "99999999999";

    struct Case
    {
        const char* what;
        juce::String text;
        bool loads;
        juce::uint32 textMainAfter;
    };

    const auto colour = [] (const juce::String& attributes) {
        return "<colorscheme><color id=\"textmain\" " + attributes + "/></colorscheme>";
    };

    // 300 & 0xFF = 44 = 0x2C. atoi reads " 67.9" as 67 (0x43), "x" as 0, "-1" as -1 with low byte
    // FF and "+255" as 255. 99999999999 saturates to INT_MAX, low byte FF, and its negative to
    // INT_MIN, low byte 00. A missing alpha reads as 0. Every refused case must leave textmain at
    // its default.
    const Case cases[] {
        { "RGB with alpha", colour ("r=\"255\" g=\"0\" b=\"0\" a=\"255\""), true, 0xFFFF0000 },
        { "no alpha: transparent", colour ("r=\"255\" g=\"0\" b=\"0\""), true, 0x00FF0000 },
        { "lowest 8 bits", colour ("r=\"300\" g=\"0\" b=\"0\" a=\"255\""), true, 0xFF2C0000 },
        { "read as atoi reads", colour ("r=\" 67.9\" g=\"x\" b=\"-1\" a=\"+255\""), true, 0xFF4300FF },
        { "Okhsl wins over RGB", colour ("r=\"1\" g=\"2\" b=\"3\" ok_h=\"68\" ok_s=\"100\" ok_l=\"76\" a=\"255\""), true, 0xFFFFA52A },
        { "Okhsl lightness -3", colour ("ok_h=\"68\" ok_s=\"100\" ok_l=\"-3\" a=\"255\""), true, 0xFF000000 },
        { "beyond int saturates", colour ("r=\"" + juce::String (beyondInt) + "\" g=\"-" + beyondInt + "\" b=\"0\" a=\"255\""), true, 0xFFFF0000 },
        { "element names are not examined", "<x><y id=\"textmain\" r=\"1\" g=\"2\" b=\"3\" a=\"4\"/></x>", true, 0x04010203 },
        { "empty root", "<colorscheme/>", false, defaultTextMain },
        { "only text in the root", "<colorscheme>textmain</colorscheme>", false, defaultTextMain },
        { "malformed", "<colorscheme><color id=\"textmain\" r=\"255\" a=\"255\"/>", false, defaultTextMain },
        { "empty file", "", false, defaultTextMain },
        { "document type", "<!DOCTYPE c [<!ENTITY e \"x\">]>" + colour ("r=\"255\" a=\"255\""), false, defaultTextMain },
        { "100,000-deep nesting", deeplyNested (100000), false, defaultTextMain },
        { "over 1 MB", "<colorscheme><!--" + juce::String::repeatedString ("x", 1024 * 1024) + "-->" + colour ("r=\"255\" a=\"255\"").fromFirstOccurrenceOf ("<colorscheme>", false, false),
          false, defaultTextMain },
    };

    for (const auto& c : cases)
    {
        // Every case overwrites the same x.xml and builds a new scheme, so no colour carries from
        // one case to the next.
        write ("x.xml", c.text);
        hvk::ColorScheme scheme (folder);
        EXPECT_EQ (scheme.loadScheme ("x"), c.loads) << c.what;
        EXPECT_EQ (scheme.getColor (textmain), c.textMainAfter) << c.what;
    }

    // Whatever is beyond the cap, the read stops there (a device never ends).
    ASSERT_TRUE (folder.getChildFile ("x.xml").deleteFile());
    // createSymbolicLink returns false where no link can be made, and the check is then skipped.
    if (juce::File ("/dev/zero").createSymbolicLink (folder.getChildFile ("zero.xml"), true))
    {
        hvk::ColorScheme scheme (folder);
        EXPECT_FALSE (scheme.loadScheme ("zero"));
    }

    // A directory with a scheme's name and a name with no file both fail, and neither changes
    // textmain.
    ASSERT_TRUE (folder.getChildFile ("folder.xml").createDirectory().wasOk());
    hvk::ColorScheme scheme (folder);
    EXPECT_FALSE (scheme.loadScheme ("folder"));
    EXPECT_FALSE (scheme.loadScheme ("missing"));
    EXPECT_EQ (scheme.getColor (textmain), defaultTextMain);
}

TEST_F (ColorSchemeFiles, BytesThatHangOrOverrunJucesReaderAreRefusedBeforeParsing)
{
    struct Case
    {
        const char* what;
        std::string bytes;
        bool loads;
    };

    const std::string colour = "<color id=\"textmain\" r=\"255\" g=\"0\" b=\"0\" a=\"255\"/>";
    const std::string utf16Bom = "\xff\xfe";
    std::string utf16;
    // Following each character with a zero byte gives little-endian UTF-16 for this ASCII text,
    // matching the FF FE mark.
    for (const auto c : "<colorscheme>" + colour + "</colorscheme>")
        utf16 += std::string { c, '\0' };

    // Refused are a processing instruction with stray text, a character reference cut at the end,
    // and bytes that are no valid UTF-8 in the declaration or in an attribute value. The same
    // scheme behind a UTF-8 or UTF-16 byte-order mark loads.
    const Case cases[] {
        { "instruction and text", "<?xml?><colorscheme><?b?>c" + colour + "</colorscheme>", false },
        { "cut reference", "<?xml?><colorscheme>" + colour + "&#x1", false },
        { "invalid UTF-8", "<?xml\xf5?><colorscheme>" + colour + "</colorscheme>", false },
        { "invalid UTF-8 in a value", "<colorscheme><color id=\"text\xc0\xafmain\" r=\"255\" a=\"255\"/></colorscheme>", false },
        { "UTF-8 with a byte-order mark", "\xef\xbb\xbf<colorscheme>" + colour + "</colorscheme>", true },
        { "UTF-16 with a byte-order mark", utf16Bom + utf16, true },

        // Read in time growing with the square of the elements: 54 s for a
        // scheme near its 1 MiB limit. Refused now as soon as an element has
        // more children than any scheme needs.
        { "as many colours as a scheme may hold", "<colorscheme>" + colour + repeated ("<a/>", hvk::maxChildrenPerElement - 1) + "</colorscheme>", true },
        { "more colours than a scheme may hold", "<colorscheme>" + colour + repeated ("<a/>", hvk::maxChildrenPerElement) + "</colorscheme>", false },
        { "a scheme near its size limit", "<colorscheme>" + colour + repeated ("<a/>", 262000) + "</colorscheme>", false },
    };

    // One colour plus maxChildrenPerElement − 1 empty elements is exactly the allowed number of
    // children; one more is refused although the colour comes first.
    for (const auto& c : cases)
    {
        // Created in the loop, since the fixture makes the folder only through write.
        ASSERT_TRUE (folder.createDirectory().wasOk());
        ASSERT_TRUE (folder.getChildFile ("x.xml").replaceWithData (c.bytes.data(), c.bytes.size()));

        hvk::ColorScheme scheme (folder);
        EXPECT_EQ (scheme.loadScheme ("x"), c.loads) << c.what;
        // A load either sets textmain to opaque red or leaves the default.
        EXPECT_EQ (scheme.getColor (textmain), c.loads ? 0xFFFF0000 : defaultTextMain) << c.what;
    }
}

TEST_F (ColorSchemeFiles, ANameThatIsNoPlainFileNameIsRefusedWhereverItPoints)
{
    // Each name reaches a real scheme file when taken as a path (a child
    // named "~..." is spelt out: JUCE reads it as a home folder).
    const auto outside = root.getChildFile ("x.xml");
    const auto home = juce::File ("~").getChildFile ("x.xml");
    const auto red = "<colorscheme><color id=\"textmain\" r=\"255\" g=\"0\" b=\"0\" a=\"255\"/></colorscheme>";

    // Each file is one that a name below resolves to when read as a path, so a refusal cannot come
    // from a missing file.
    for (const auto& file : { outside, home, folder.getChildFile ("a\\b.xml"), folder.getChildFile ("sub/x.xml"),
                              folder.getChildFile ("a..b.xml"), folder.getChildFile ("a\nb.xml"),
                              juce::File (folder.getFullPathName() + "/~.xml") })
    {
        ASSERT_TRUE (file.getParentDirectory().createDirectory().wasOk()) << file.getFullPathName();
        ASSERT_TRUE (file.replaceWithText (red)) << file.getFullPathName();
    }

    // The names include an absolute path without ".xml", a parent step, home references, both
    // kinds of separator, a double dot inside a name, a newline and the empty name.
    const juce::String names[] { "../x", outside.getFullPathName().dropLastCharacters (4), "~/x", "~",
                                 "a\\b", "sub/x", "a..b", "a\nb", "" };

    for (const auto& name : names)
    {
        hvk::ColorScheme scheme (folder);
        EXPECT_FALSE (scheme.loadScheme (name)) << name;
        EXPECT_EQ (scheme.getColor (textmain), defaultTextMain) << name;
    }

    // This file lies outside root, which the fixture's destructor removes, so it is deleted here.
    home.deleteFile();
}

TEST_F (ColorSchemeFiles, ListsInNaturalOrderAndLoadsWhatItListed)
{
    writeTextMain ("b.xml", "r=\"0\" g=\"0\" b=\"1\" a=\"255\"");
    writeTextMain ("a9.xml", "r=\"0\" g=\"0\" b=\"2\" a=\"255\"");
    writeTextMain ("A10.xml", "r=\"0\" g=\"0\" b=\"3\" a=\"255\"");
    writeTextMain ("a.xml", "r=\"0\" g=\"0\" b=\"4\" a=\"255\"");
    writeTextMain ("dark.blue.xml", "r=\"0\" g=\"0\" b=\"5\" a=\"255\"");
    write ("notes.txt", "not a scheme");
    ASSERT_TRUE (folder.getChildFile ("sub.xml").createDirectory().wasOk());

    hvk::ColorScheme scheme (folder);
    juce::StringArray names { "stale" };
    // Returns the count and replaces what names held, leaving out notes.txt and the directory
    // sub.xml. The order ignores case and reads digits as numbers, so a9 comes before A10.
    EXPECT_EQ (scheme.listSchemes (names), 5);
    EXPECT_EQ (names, juce::StringArray ({ "a", "a9", "A10", "b", "dark.blue" }));

    juce::ComboBox box;
    box.addItem ("stale", 42);
    // The stale item is replaced; ids run from 1 to 5 in listed order.
    scheme.fillComboBox (box);
    ASSERT_EQ (box.getNumItems(), 5);
    for (int i = 0; i < 5; ++i)
    {
        EXPECT_EQ (box.getItemText (i), names[i]);
        EXPECT_EQ (box.getItemId (i), i + 1);
    }

    // "dark.blue" reads the file it was listed from, not dark.xml.
    writeTextMain ("dark.xml", "r=\"0\" g=\"0\" b=\"6\" a=\"255\"");
    EXPECT_TRUE (scheme.loadScheme ("dark.blue"));
    EXPECT_EQ (scheme.getColor (textmain), 0xFF000005u);

    // "*.xml" matches Dark.XML, listed as "Dark": it loads by that name, and
    // the exact case wins over dark.xml.
    writeTextMain ("Dark.XML", "r=\"0\" g=\"0\" b=\"7\" a=\"255\"");
    // Dark.XML and dark.xml bring the count from 5 to 7.
    EXPECT_EQ (scheme.listSchemes (names), 7);
    EXPECT_TRUE (names.contains ("Dark"));
    EXPECT_TRUE (scheme.loadScheme ("Dark"));
    EXPECT_EQ (scheme.getColor (textmain), 0xFF000007u);
    EXPECT_TRUE (scheme.loadScheme ("dark"));
    EXPECT_EQ (scheme.getColor (textmain), 0xFF000006u);

    ASSERT_TRUE (folder.getChildFile ("dark.xml").deleteFile());
    // With dark.xml gone, "DARK" still finds Dark.XML, a file whose name differs only in case.
    EXPECT_TRUE (scheme.loadScheme ("DARK"));
    EXPECT_EQ (scheme.getColor (textmain), 0xFF000007u);
}

TEST_F (ColorSchemeFiles, ASecondSchemeKeepsWhatTheFirstSetAndItDoesNotName)
{
    write ("first.xml", "<colorscheme><color id=\"textmain\" r=\"1\" g=\"1\" b=\"1\" a=\"255\"/>"
                        "<color id=\"custom\" r=\"2\" g=\"2\" b=\"2\" a=\"255\"/></colorscheme>");
    writeTextMain ("second.xml", "r=\"3\" g=\"3\" b=\"3\" a=\"255\"");

    hvk::ColorScheme scheme (folder);
    ASSERT_TRUE (scheme.loadScheme ("first"));
    ASSERT_TRUE (scheme.loadScheme ("second"));
    // File values replace those already set, unlike setColor: textmain takes the second file's
    // value while custom keeps the first's.
    EXPECT_EQ (scheme.getColor (textmain), 0xFF030303u);
    EXPECT_EQ (scheme.getColor ("custom"), 0xFF020202u);

    // A product registering its default afterwards keeps the file's colour.
    scheme.setColor ("custom", 0xFFFFFFFF);
    EXPECT_EQ (scheme.getColor ("custom"), 0xFF020202u);
}

TEST_F (ColorSchemeFiles, WithoutAFolderNothingIsListed)
{
    hvk::ColorScheme scheme (folder);
    juce::StringArray names { "kept" };
    // The folder was never created, and names keeps its content, whereas listing an existing
    // folder replaces it.
    EXPECT_EQ (scheme.listSchemes (names), 0);
    EXPECT_EQ (names, juce::StringArray ("kept"));

    juce::ComboBox box;
    scheme.fillComboBox (box);
    EXPECT_EQ (box.getNumItems(), 0);

    // An empty File as folder lists nothing and loads nothing.
    hvk::ColorScheme noFolder ({});
    EXPECT_EQ (noFolder.listSchemes (names), 0);
    EXPECT_FALSE (noFolder.loadScheme ("dark"));
}

TEST_F (ColorSchemeFiles, TheStoreRecordsItsOrderAndTheColoursGivenInOkhsl)
{
    using Okhsl = std::map<juce::String, hvk::OkhslColor>;
    const juce::String selectionmain = hvk::colorid::selectionmain.getText();
    const juce::String selectionglow = hvk::colorid::selectionglow.getText();

    hvk::ColorScheme scheme (folder);
    // 53 identifiers are registered on construction in a fixed order, and two of them come with
    // Okhsl values.
    ASSERT_EQ (scheme.colorOrder.size(), 53);
    EXPECT_EQ (scheme.colorOrder[0], hvk::colorid::backgroundbottommost.getText());
    EXPECT_EQ (scheme.colorOrder[23], selectionmain);
    EXPECT_EQ (scheme.colorOrder[52], hvk::colorid::filtersum.getText());
    EXPECT_EQ (scheme.okhslColors, (Okhsl { { selectionglow, { 68, 100, 76, 89 } }, { selectionmain, { 68, 100, 76, 255 } } }));

    // Okhsl values are recorded even where the colour itself is kept; a
    // later colour in ARGB drops them. Neither moves a known identifier.
    scheme.setColorOkhsl (textmain, 10, 20, 30, 40);
    scheme.setColor (selectionglow, 0xFF000000);
    scheme.setColorOkhsl ("productcolour", 1, 2, 3, 4);
    scheme.setColor ("productplain", 0xFF000000);
    EXPECT_EQ (scheme.colorOrder.size(), 55);
    EXPECT_EQ (scheme.colorOrder.indexOf (textmain), 5);
    EXPECT_EQ (scheme.colorOrder[53], "productcolour");
    EXPECT_EQ (scheme.colorOrder[54], "productplain");
    EXPECT_EQ (scheme.okhslColors, (Okhsl { { "productcolour", { 1, 2, 3, 4 } }, { selectionmain, { 68, 100, 76, 255 } }, { textmain, { 10, 20, 30, 40 } } }));

    // A scheme file does the same in either form, and lists its new names.
    write ("s.xml", "<colorscheme>"
                    "<color id=\"textmain\" r=\"1\" g=\"2\" b=\"3\" a=\"255\"/>"
                    "<color id=\"filecolour\" ok_h=\"200\" ok_s=\"50.5\" ok_l=\"60\"/>"
                    "<color id=\"productplain\" ok_h=\"-5\" ok_s=\"0\" ok_l=\"0\" a=\"255\"/>"
                    "</colorscheme>");
    // The file's textmain in ARGB drops its Okhsl entry. filecolour is appended at 55, with ok_s
    // 50.5 read as 50 and the missing alpha as 0. productplain, already listed, gains Okhsl values
    // without moving.
    ASSERT_TRUE (scheme.loadScheme ("s"));
    EXPECT_EQ (scheme.colorOrder.size(), 56);
    EXPECT_EQ (scheme.colorOrder[55], "filecolour");
    EXPECT_EQ (scheme.okhslColors, (Okhsl { { "filecolour", { 200, 50, 60, 0 } },
                                            { "productcolour", { 1, 2, 3, 4 } },
                                            { "productplain", { -5, 0, 0, 255 } },
                                            { selectionmain, { 68, 100, 76, 255 } } }));

    // A file that fails to load records nothing.
    write ("broken.xml", "<colorscheme><color id=\"late\" r=\"1\"/>");
    // "late" would be a new identifier, but the file is unclosed, so the order stays at 56.
    EXPECT_FALSE (scheme.loadScheme ("broken"));
    EXPECT_EQ (scheme.colorOrder.size(), 56);
}

TEST_F (ColorSchemeFiles, OnlyNamesThatLoadAreListed)
{
    struct Case
    {
        std::string fileName; ///< raw bytes
        bool listed;
    };

    // Plain ASCII and valid UTF-8 names are listed. Names with a double dot, a leading tilde or a
    // leading dot are not, nor are bytes that are no valid UTF-8 or that encode U+FFFE or U+FFFF.
    const Case cases[] = {
        { "plain.xml", true },
        { "caf\xc3\xa9.xml", true },
        { "a..b.xml", false },
        { "~x.xml", false },
        { ".hidden.xml", false },
        { "a\xc1\x81.xml", false },     // overlong form
        { "\xed\xa0\x80.xml", false },  // surrogate
        { "x\xc3\xa9\xc3.xml", false }, // cut sequence
        { "x\xef\xbf\xbe.xml", false }, // U+FFFE, which the settings file cannot hold
        { "\xef\xbf\xbf.xml", false },  // U+FFFF
    };

    ASSERT_TRUE (folder.createDirectory().wasOk());
    const auto scheme = "<colorscheme><color id=\"textmain\" r=\"1\" g=\"2\" b=\"3\" a=\"255\"/></colorscheme>";

    for (const auto& c : cases)
    {
        // Written by the system's own calls: JUCE would take the bytes for text.
        const auto path = folder.getFullPathName().toStdString() + "/" + c.fileName;
        auto* file = std::fopen (path.c_str(), "w");
        ASSERT_NE (file, nullptr) << c.fileName;
        std::fputs (scheme, file);
        std::fclose (file);
    }

    hvk::ColorScheme colors (folder);
    juce::StringArray names;
    colors.listSchemes (names);

    for (const auto& c : cases)
    {
        // Drops the 4 bytes of ".xml" before decoding, giving the name listSchemes reports for a
        // valid file.
        const auto name = juce::String::fromUTF8 (c.fileName.data(), (int) c.fileName.size() - 4);
        EXPECT_EQ (c.listed, names.contains (name)) << c.fileName;
    }

    // Every listed name must also load, so listing and loading apply the same rules.
    for (const auto& name : names)
        EXPECT_TRUE (colors.loadScheme (name)) << name;
}

// Mend: files that are no readable scheme were listed, so picking one showed
// the default colours; a FIFO among them never returned. Only what loads is
// listed now, and nothing but a regular file is opened. A watchdog opens the
// FIFOs for writing after a few seconds, so a regression fails, not hangs.
TEST_F (ColorSchemeFiles, OnlySchemesThatLoadAreListedAndNoFifoOrDeviceIsRead)
{
    using hvk::test::SpecialFile;

    writeTextMain ("good.xml", "r=\"0\" g=\"0\" b=\"1\" a=\"255\"");

    const struct
    {
        const char* name;
        juce::String text;
    } brokenFiles[] = {
        { "empty", "" },
        { "text", "not a scheme" },
        { "nocolor", "<colorscheme/>" },
        { "cut", "<colorscheme><color id=\"textmain\"" },
    };
    // Each broken file is a regular file that fails to parse: empty, plain text, a root with no
    // colour, or a cut element.
    for (const auto& broken : brokenFiles)
        write (juce::String (broken.name) + ".xml", broken.text);

    juce::Array<juce::File> specialFiles;
    juce::StringArray unreadable;
    // One file of each special kind, named after it, goes both into unreadable and into the
    // watchdog's list.
    for (const auto kind : { SpecialFile::fifo, SpecialFile::linkToFifo, SpecialFile::linkToDevZero, SpecialFile::socket })
    {
        const auto file = folder.getChildFile (juce::String (hvk::test::describe (kind)) + ".xml");
        hvk::test::makeSpecialFile (file, kind);
        unreadable.add (file.getFileNameWithoutExtension());
        specialFiles.add (file);
    }

    // Constructed before the scheme, so it covers the listing and every load below.
    const hvk::test::FifoWatchdog watchdog (specialFiles);

    hvk::ColorScheme scheme (folder);
    juce::StringArray names;
    // Only good.xml counts among eight other .xml names.
    EXPECT_EQ (scheme.listSchemes (names), 1);
    EXPECT_EQ (names, juce::StringArray ({ "good" }));

    for (const auto& broken : brokenFiles)
        unreadable.add (broken.name);

    for (const auto& name : unreadable)
    {
        // canLoadScheme must agree with loadScheme, and a refused name leaves textmain at its
        // default.
        EXPECT_FALSE (scheme.canLoadScheme (name)) << name;
        EXPECT_FALSE (scheme.loadScheme (name)) << name;
        EXPECT_EQ (scheme.getColor (textmain), defaultTextMain) << name;
    }

    EXPECT_TRUE (scheme.canLoadScheme ("good"));
    EXPECT_FALSE (watchdog.fired()) << "a FIFO was opened";
}
