// The scheme files that ship in resources/ColorSchemes and the script that
// installs them into the data folder.
#include "framework/core/StateTestSupport.h"

#include "gui/look/ColorScheme.h"
#include "support/FullDisk.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <map>
#include <memory>
#include <set>

namespace
{
    // Shipped schemes are read from the resources folder under the source root the build defines.
    const juce::File sourceFolder { QUORLIN_SOURCE_DIR };
    const juce::File shippedFolder = sourceFolder.getChildFile ("resources").getChildFile ("ColorSchemes");

    // Collects the "id" attribute of each top-level child element. A file that fails to parse
    // gives an empty set, and repeated ids count once.
    std::set<juce::String> identifiersIn (const juce::File& schemeFile)
    {
        std::set<juce::String> identifiers;
        if (const auto root = juce::XmlDocument::parse (schemeFile))
            for (const auto* element : root->getChildIterator())
                identifiers.insert (element->getStringAttribute ("id"));
        return identifiers;
    }

    // Loads a shipped scheme by its name without ".xml". A failed load is recorded as a test
    // failure, but the scheme is still returned.
    std::unique_ptr<hvk::ColorScheme> shippedScheme (const juce::String& name)
    {
        auto scheme = std::make_unique<hvk::ColorScheme> (shippedFolder);
        EXPECT_TRUE (scheme->loadScheme (name)) << name;
        return scheme;
    }

    /** Relative luminance of an opaque colour, as contrast ratios define it. */
    double luminance (juce::Colour colour)
    {
        const auto linear = [] (juce::uint8 channel) {
            const auto value = channel / 255.0;
            return value <= 0.04045 ? value / 12.92 : std::pow ((value + 0.055) / 1.055, 2.4);
        };

        return 0.2126 * linear (colour.getRed()) + 0.7152 * linear (colour.getGreen()) + 0.0722 * linear (colour.getBlue());
    }

    /** Contrast of a colour drawn over a background, itself drawn over an
        opaque base (translucent colours count as what the eye sees). */
    double contrast (const hvk::ColorScheme& scheme, const char* foreground, const char* background, const char* base)
    {
        const auto baseColour = juce::Colour (scheme.getColor (base));
        const auto backgroundColour = baseColour.overlaidWith (juce::Colour (scheme.getColor (background)));
        const auto foregroundColour = backgroundColour.overlaidWith (juce::Colour (scheme.getColor (foreground)));

        const auto lighter = std::max (luminance (foregroundColour), luminance (backgroundColour));
        const auto darker = std::min (luminance (foregroundColour), luminance (backgroundColour));
        return (lighter + 0.05) / (darker + 0.05);
    }

    // Runs the script under bash, reads all of its output, then waits up to 30 seconds. A failed
    // start, a timeout or a non-zero exit each fails the test, and a bad exit code prints the
    // output.
    juce::String runScript (const juce::String& scriptName)
    {
        juce::ChildProcess process;
        const auto script = sourceFolder.getChildFile ("scripts").getChildFile (scriptName);
        EXPECT_TRUE (process.start (juce::StringArray { "bash", script.getFullPathName() }));
        const auto output = process.readAllProcessOutput();
        EXPECT_TRUE (process.waitForProcessToFinish (30000));
        EXPECT_EQ (process.getExitCode(), 0u) << output;
        return output;
    }
} // namespace

// Both palettes must name the same ids. Loading bright after dark must then restore every colour
// that has a built-in default.
TEST (ShippedColorSchemes, BrightIsTheDefaultPaletteAndDarkNamesTheSameColours)
{
    const auto brightIdentifiers = identifiersIn (shippedFolder.getChildFile ("bright.xml"));
    EXPECT_EQ (identifiersIn (shippedFolder.getChildFile ("dark.xml")), brightIdentifiers);

    // Bright after dark brings every built-in colour back.
    const auto scheme = shippedScheme ("dark");
    ASSERT_TRUE (scheme->loadScheme ("bright"));

    // A scheme over a default-constructed folder holds only its built-in colours. Ids for which it
    // returns 0 have no default and are skipped.
    const hvk::ColorScheme defaults ({});
    int builtIn = 0;

    for (const auto& identifier : brightIdentifiers)
        if (const auto defaultColour = defaults.getColor (identifier); defaultColour != 0)
        {
            EXPECT_EQ (scheme->getColor (identifier), defaultColour) << identifier;
            ++builtIn;
        }

    // Makes sure the loop compared at least one colour rather than passing vacuously.
    EXPECT_GT (builtIn, 0);
}

TEST (ShippedColorSchemes, DarkTextIsLegibleAndTheDisplayVisible)
{
    struct Pair
    {
        const char* foreground;
        const char* background;
        const char* base; // what a translucent background is drawn over
        double minimumContrast;
    };

    // Text needs 4.5:1; lines and fills that carry information 3:1.
    const Pair pairs[] {
        { "textmain", "backgroundmiddle", "backgroundmiddle", 4.5 },
        { "textmain", "backgroundtop", "backgroundtop", 4.5 },
        { "textmain", "backgroundtopmost", "backgroundtopmost", 4.5 },
        { "textmain", "dispbackground", "dispbackground", 4.5 },
        { "texttitle", "backgroundmiddle", "backgroundmiddle", 4.5 },
        { "buttoncontent", "backgroundtop", "backgroundtop", 4.5 },
        { "buttoncontent", "backgroundtopmost", "backgroundtopmost", 4.5 },
        { "popuptext", "popupbackground", "popupbackground", 4.5 },
        { "popuptext", "selectionlist", "selectionlist", 4.5 },
        { "presettext", "presetbackground", "presetbackground", 4.5 },
        { "tooltiptext", "tooltipbackground", "tooltipbackground", 4.5 },
        { "thresholdtext", "thresholdflag", "thresholdflag", 4.5 },
        { "dispruler", "dispbackground", "dispbackground", 4.5 }, // the grid's labels
        { "mouseguideforeground", "mouseguidebackground", "dispbackground", 4.5 },
        { "spectrum", "dispbackground", "dispbackground", 3.0 },
        { "eqline", "dispbackground", "dispbackground", 3.0 },
        { "handle", "dispbackground", "dispbackground", 3.0 },
        { "selectionmain", "backgroundtop", "backgroundtop", 3.0 }, // knob arcs
    };

    // Dark must meet every minimum. Bright is held only to the text pairs, those with 4.5 or more.
    const auto dark = shippedScheme ("dark");
    const auto bright = shippedScheme ("bright");

    for (const auto& pair : pairs)
    {
        EXPECT_GE (contrast (*dark, pair.foreground, pair.background, pair.base), pair.minimumContrast)
            << pair.foreground << " on " << pair.background;

        // The bright palette's text was legible before; it stays so.
        if (pair.minimumContrast >= 4.5)
        {
            EXPECT_GE (contrast (*bright, pair.foreground, pair.background, pair.base), pair.minimumContrast)
                << "bright: " << pair.foreground << " on " << pair.background;
        }
    }
}

using InstalledColorSchemes = statetest::FreshUser;

// The script runs against a fresh user folder. A second run restores the deleted dark.xml from the
// shipped copy and leaves the edited bright.xml exactly as written.
TEST_F (InstalledColorSchemes, InstallCopiesMissingSchemesAndKeepsTheUsersOwn)
{
    runScript ("install-color-schemes.sh");

    // Where the plug-in looks for them.
    const auto installed = hvk::getAppDataSubfolder ("ColorSchemes");
    // The installed copies must be byte-identical to the shipped ones in the source tree.
    for (const auto* name : { "bright.xml", "dark.xml" })
    {
        const auto file = installed.getChildFile (name);
        ASSERT_TRUE (file.existsAsFile()) << name;
        EXPECT_TRUE (file.hasIdenticalContentTo (shippedFolder.getChildFile (name))) << name;
    }

    // A user's edit of bright.xml holding a single colour, which the second run must not
    // overwrite.
    const auto edited = juce::String ("<colorscheme><color id=\"textmain\" r=\"9\" g=\"9\" b=\"9\" a=\"255\"/></colorscheme>");
    ASSERT_TRUE (installed.getChildFile ("bright.xml").replaceWithText (edited));
    ASSERT_TRUE (installed.getChildFile ("dark.xml").deleteFile());

    runScript ("install-color-schemes.sh");

    EXPECT_EQ (installed.getChildFile ("bright.xml").loadFileAsString(), edited);
    EXPECT_TRUE (installed.getChildFile ("dark.xml").hasIdenticalContentTo (shippedFolder.getChildFile ("dark.xml")));
}

// A user who copies only the bundles gets the shipped schemes from the plug-in
// itself, byte for byte; what the user already has stays as it is.
TEST (ShippedColorSchemes, ThePlugInWritesTheMissingOnesAndKeepsTheUsersFiles)
{
    // Each case prepares the folder and lists the shipped names the plug-in must write. A name
    // already taken leaves that name alone, whether it is a file, a directory or, in the last
    // case, dark.xml as a link to the missing "gone".
    struct Case
    {
        const char* label;
        std::function<void (const juce::File&)> prepare;
        std::set<juce::String> expectedShippedCopies;
    };
    const Case cases[] {
        { "empty folder", [] (const juce::File&) {}, { "bright.xml", "dark.xml" } },
        { "user's own bright", [] (const juce::File& f) { f.getChildFile ("bright.xml").replaceWithText ("mine"); }, { "dark.xml" } },
        { "folder named dark.xml", [] (const juce::File& f) { f.getChildFile ("dark.xml").createDirectory(); }, { "bright.xml" } },
        { "link to nowhere", [] (const juce::File& f) { f.getChildFile ("gone").createSymbolicLink (f.getChildFile ("dark.xml"), true); }, { "bright.xml" } },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.label);
        // The temporary file's path serves as a new folder, created on the next line.
        const juce::TemporaryFile temporary;
        const auto folder = temporary.getFile();
        ASSERT_TRUE (folder.createDirectory().wasOk());
        c.prepare (folder);

        std::map<juce::String, juce::MemoryBlock> before;
        // Records the bytes of every regular file present beforehand, so untouched names can be
        // compared afterwards.
        for (const auto& file : folder.findChildFiles (juce::File::findFiles, false))
            file.loadFileAsData (before[file.getFileName()]);

        // The return value is the number of schemes written.
        EXPECT_EQ (hvk::ColorScheme::writeShippedSchemes (folder), static_cast<int> (c.expectedShippedCopies.size()));

        for (const auto* name : { "bright.xml", "dark.xml" })
        {
            const auto written = folder.getChildFile (name);
            juce::MemoryBlock bytes;
            written.loadFileAsData (bytes);

            // Written schemes must equal the shipped files byte for byte. A name that already held
            // a file keeps its old bytes.
            if (c.expectedShippedCopies.count (name) != 0)
            {
                juce::MemoryBlock shipped;
                shippedFolder.getChildFile (name).loadFileAsData (shipped);
                EXPECT_EQ (bytes, shipped) << name;
            }
            else if (before.count (name) != 0)
            {
                EXPECT_EQ (bytes, before[name]) << name;
            }
        }

        // Every written scheme must also load by its name with ".xml" removed.
        hvk::ColorScheme scheme (folder);
        for (const auto& name : c.expectedShippedCopies)
            EXPECT_TRUE (scheme.loadScheme (name.upToLastOccurrenceOf (".xml", false, false))) << name;
    }

    // A default-constructed File names no folder, so nothing is written and 0 comes back.
    EXPECT_EQ (hvk::ColorScheme::writeShippedSchemes (juce::File()), 0);
}

// On a disk that fills up the plug-in installs only the schemes it could
// write whole: none is left cut, under its name or a temporary one.
TEST (ShippedColorSchemes, OnAFullDiskNoSchemeIsLeftCut)
{
    // Both faults run in the same folder, which is deleted after each one. "mounted" becomes false
    // if a fault could not be set up, and then the test ends in a skip after both have run.
    const juce::TemporaryFile temporary;
    const auto folder = temporary.getFile();
    bool mounted = true;

    for (const auto fault : { hvk::test::DiskFault::smallFileSystem, hvk::test::DiskFault::writesStopShort })
    {
        SCOPED_TRACE (hvk::test::describe (fault));

        const auto result = hvk::test::runWithFullDisk (fault, folder, [&] (const hvk::test::FillDisk& fillDisk) {
            hvk::test::Problems problems;
            // Fills the disk before writing. Then no scheme may count as written, and the folder's
            // names must be unchanged, with no cut file under a shipped name or a temporary one.
            fillDisk (2000);
            const auto names = hvk::test::namesIn (folder);

            const auto written = hvk::ColorScheme::writeShippedSchemes (folder);
            problems.expect (written == 0, juce::String (written) + " schemes count as written");
            problems.expect (hvk::test::namesIn (folder) == names, "the folder holds " + hvk::test::namesIn (folder).joinIntoString (", "));
            return problems.text();
        });

        // A fault that could not be set up reports "ran" as false.
        mounted = mounted && result.ran;
        EXPECT_EQ (result.problems, juce::String());
        folder.deleteRecursively();
    }

    if (! mounted)
        GTEST_SKIP() << "no file system can be mounted here: only the writes that stop short were tried";
}
