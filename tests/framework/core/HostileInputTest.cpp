// Session states, presets and settings files from someone else, through the
// entry points that read them: the host's setStateInformation, a preset load
// the editor posts, and a new instance over the settings file. Each input is
// refused with nothing changed, or cleaned so that what it leaves saves a
// state that restores to the same values.

#include "core/HardenedXmlReader.h"

#include "framework/core/BinaryTreeBytes.h"
#include "framework/core/StateTestSupport.h"

#include <cmath>
#include <cstdio>
#include <functional>
#include <limits>
#include <string>
#include <vector>

using statetest::CapturedLog;
using statetest::presetXml;
using statetest::StateTestProcessor;

namespace
{
    std::string fromHex (const char* hex)
    {
        std::string bytes;
        for (const auto* p = hex; p[0] != 0 && p[1] != 0; p += 2)
            bytes += static_cast<char> (std::stoi (std::string (p, 2), nullptr, 16));
        return bytes;
    }

    std::string utf8 (const juce::String& text)
    {
        return text.toStdString();
    }

    /** A binary state (the form JUCE writes) with magic "Quorlin" and one
        more root property, given by raw name and value bytes. */
    std::string binaryState (const std::string& name, const juce::var& value)
    {
        juce::MemoryOutputStream out;
        out.write ("plugindata", 11);
        out.writeCompressedInt (2);
        out.write ("magic", 6);
        juce::var ("Quorlin").writeToStream (out);
        out.write (name.data(), name.size());
        out.writeByte (0);
        value.writeToStream (out);
        out.writeCompressedInt (0);
        return binarytree::bytesOf (out);
    }

    /** A binary state with magic "Quorlin" and a root property "x" holding
        the raw bytes as text. */
    std::string binaryStateWithRawText (const std::string& text)
    {
        juce::MemoryOutputStream out;
        out.write ("plugindata", 11);
        out.writeCompressedInt (2);
        out.write ("magic", 6);
        juce::var ("Quorlin").writeToStream (out);
        out.write ("x", 2);
        binarytree::writeRawText (out, text);
        out.writeCompressedInt (0);
        return binarytree::bytesOf (out);
    }

    /** An XML state whose preset description is the raw bytes. */
    std::string stateWithDescription (const std::string& description)
    {
        return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n\r\n<plugindata magic=\"Quorlin\" version=\"0.9.0\">\r\n"
               "  <params gain=\"9\" presetdesc=\""
               + description + "\"/>\r\n</plugindata>\r\n";
    }

    /** An XML state whose params node holds an unknown text property, which
        a restore keeps whatever its length. */
    std::string stateWithUnknownText (const std::string& text)
    {
        return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n\r\n<plugindata magic=\"Quorlin\" version=\"0.9.0\">\r\n"
               "  <params gain=\"9\" notes=\""
               + text + "\"/>\r\n</plugindata>\r\n";
    }

    /** A binary state whose params node holds one property. */
    std::string binaryStateWithParam (const juce::Identifier& name, const juce::var& value)
    {
        juce::ValueTree state (hvk::id::plugindata);
        state.setProperty (hvk::id::magic, "Quorlin", nullptr);
        juce::ValueTree params (hvk::id::params);
        params.setProperty (name, value, nullptr);
        state.appendChild (params, nullptr);

        juce::MemoryOutputStream out;
        state.writeToStream (out);
        return binarytree::bytesOf (out);
    }

    std::string repeated (const std::string& piece, int count)
    {
        std::string text;
        text.reserve (piece.size() * static_cast<size_t> (count));
        for (int i = 0; i < count; ++i)
            text += piece;
        return text;
    }

    /** An XML state whose root holds `count` empty children besides params. */
    std::string stateWithSiblings (int count)
    {
        return utf8 (presetXml ("gain=\"9\"", repeated ("<a/>", count)));
    }

    /** A binary state whose root holds params and `count` empty children. */
    std::string binaryStateWithSiblings (int count)
    {
        juce::ValueTree state (hvk::id::plugindata);
        state.setProperty (hvk::id::magic, "Quorlin", nullptr);
        juce::ValueTree params (hvk::id::params);
        params.setProperty (hvk::id::gain, 9, nullptr);
        state.appendChild (params, nullptr);

        for (int i = 0; i < count; ++i)
            state.appendChild (juce::ValueTree ("a"), nullptr);

        juce::MemoryOutputStream out;
        state.writeToStream (out);
        return binarytree::bytesOf (out);
    }

    /** An XML state whose params element holds `count` attributes besides gain. */
    std::string stateWithAttributes (int count)
    {
        std::string attributes = "gain=\"9\"";
        for (int i = 0; i < count; ++i)
            attributes += " a" + std::to_string (i) + "=\"1\"";
        return utf8 (presetXml (attributes));
    }

    /** An XML state whose elements, `perParent` children in each of
        `parents` elements, are together more than a document may hold. */
    std::string stateWithManyElements (int parents, int perParent)
    {
        return utf8 (presetXml ("gain=\"9\"", repeated ("<b>" + repeated ("<a/>", perParent) + "</b>", parents)));
    }

    /** An XML state exactly `size` bytes long, filled up by its description. */
    std::string stateOfSize (size_t size)
    {
        auto text = stateWithUnknownText ("");
        const auto at = text.find ("notes=\"") + std::strlen ("notes=\"");
        text.insert (at, std::string (size - text.size(), 'a'));
        return text;
    }

    std::string deeplyNested (int depth)
    {
        return utf8 (presetXml ("gain=\"9\"", juce::String::repeatedString ("<n>", depth) + juce::String::repeatedString ("</n>", depth)));
    }

    constexpr double notANumber = std::numeric_limits<double>::quiet_NaN();
    constexpr double infinity = std::numeric_limits<double>::infinity();

    enum class Outcome
    {
        refused,
        loaded
    };

    struct StateCase
    {
        const char* what;
        std::string bytes;
        Outcome outcome;
        const char* description = nullptr; ///< presetdesc expected after a load, when given
    };

    const std::string& longestDescription()
    {
        static const std::string text (static_cast<size_t> (hvk::longestDescriptionLength), 'd');
        return text;
    }

    std::vector<StateCase> stateCases()
    {
        const auto refused = Outcome::refused;
        const auto loaded = Outcome::loaded;

        return {
            // An instruction between text made JUCE's reader loop forever; the
            // XML reader now skips instructions, and refuses text after the root.
            { "instruction and text", "<?xml?><a><?b?>c</a>", refused },
            { "instruction and text in a state", utf8 (presetXml ("gain=\"9\"", "<?b?>c")), loaded },
            { "instruction alone in a state", utf8 (presetXml ("gain=\"9\"", "<?b?>")), loaded },
            { "instruction before the root", utf8 (presetXml ("gain=\"9\"").replace ("\r\n\r\n", "<?b?>")), loaded },
            { "instruction after the root", utf8 (presetXml ("gain=\"9\"") + "<?b?>"), loaded },
            { "text after the root", utf8 (presetXml ("gain=\"9\"") + "<?b?>c"), refused },

            // A comment opened by "<!-->" hid the root's end from the old guard.
            { "comment hiding the root's end", fromHex ("3c3f786d6c3f3e3c613e3c212d2d3e3c2f613e2d2d3e3c3f623f3e633c2f613e"), refused },
            { "comment hiding a cut reference", fromHex ("3c3f786d6c3f3e3c613e3c212d2d3e3c2f613e2d2d3e26237831"), refused },
            { "comment hiding a recursive entity",
              "<?xml?><!--><plugindata/>--><!DOCTYPE c [<!ENTITY e \"&be;\">]><plugindata magic=\"Quorlin\" version=\"0.9.0\">&e;</plugindata>", refused },
            { "comment hiding a document type in a state",
              utf8 (presetXml ("gain=\"9\"").replace ("\r\n\r\n", "<!--><plugindata/>--><!DOCTYPE plugindata [<!ENTITY e \"&e;\">]>")), refused },
            { "200,000 nested elements", deeplyNested (200000), refused },

            // A reference cut at the end of the text made it read past the end.
            { "cut reference", "<?xml?><a>&#x1", refused },
            { "cut reference in a state", utf8 (presetXml ("gain=\"9\"").upToFirstOccurrenceOf ("/>", false, false)) + " presetdesc=\"&#x1", refused },
            { "unterminated reference", utf8 (presetXml ("gain=\"9\" presetdesc=\"&#x41\"")), refused },
            { "unknown entity", utf8 (presetXml ("gain=\"9\" presetdesc=\"&e;\"")), refused },
            { "surrogate reference", utf8 (presetXml ("gain=\"9\" presetdesc=\"&#xD800;\"")), refused },
            { "references of every kind", utf8 (presetXml ("gain=\"9\" presetdesc=\"caf&#xE9; &amp; &#127925;&#x9;\"")), loaded,
              "caf\xc3\xa9 & \xf0\x9f\x8e\xb5\t" },
            { "reference to a control character XML cannot hold", utf8 (presetXml ("gain=\"9\" presetdesc=\"&#x1;\"")), refused },
            { "binary text with a control character", binaryState ("x", "a\x01"
                                                                        "b"),
              loaded },

            // A name that XML reads as binary data was written back unreadable.
            { "binary name with the binary prefix",
              fromHex ("706c7567696e646174610001026d616769630001090551756f726c696e006261736536343a78000106052d312e410000"), refused },

            // Bytes that are no UTF-8 sent the guard and later string work past the end.
            { "invalid byte in the declaration", fromHex ("3c3f786d6cf53f3e"), refused },
            { "invalid byte in a value", stateWithDescription ("\xf5"), refused },
            { "overlong form in a value", stateWithDescription ("\xc0\xaf"), refused },
            { "surrogate in a value", stateWithDescription ("\xed\xa0\x80"), refused },
            { "UTF-8 in a value", stateWithDescription ("caf\xc3\xa9"), loaded, "caf\xc3\xa9" },
            { "binary text that is no UTF-8", fromHex ("706c7567696e646174610001026d616769630001090551756f726c696e007800010305f50000"), refused },
            { "binary text cut in a sequence", binaryStateWithRawText ("a\xe2\x82"), refused },
            { "binary text in UTF-8", binaryState ("x", juce::String::fromUTF8 ("caf\xc3\xa9")), loaded },

            // Names XML cannot hold were kept and written back.
            { "binary name with a blank", fromHex ("706c7567696e646174610001026d616769630001090551756f726c696e0061206200010305310000"), refused },
            { "binary name with a control character", binaryState ("a\x01", 1), refused },
            { "binary name holding markup", binaryState ("a><?b?>c</a", 1), refused },
            { "binary name starting with a digit", binaryState ("1a", 1), refused },
            { "binary name that XML can hold", binaryState ("a-b.c", 1), loaded },

            // Version numbers that overflowed.
            { "version past int", utf8 (presetXml ("gain=\"9\"", {}, "magic=\"Quorlin\" version=\"0.99999999\"")), refused },
            { "version with a huge first piece", utf8 (presetXml ("gain=\"9\"", {}, "magic=\"Quorlin\" version=\"99999999999\"")), refused },
            { "version with a huge last piece", utf8 (presetXml ("gain=\"9\"", {}, "magic=\"Quorlin\" version=\"1.0.99999999999999999999\"")), refused },
            { "version of this build", utf8 (presetXml ("gain=\"9\"", {}, "magic=\"Quorlin\" version=\"1.0.8\"")), loaded },

            // A NaN reached JUCE's number-to-text conversion.
            { "binary NaN", fromHex ("706c7567696e646174610001026d616769630001090551756f726c696e007800010904000000000000f87f00"), loaded },
            { "binary NaN gain", binaryStateWithParam (hvk::id::gain, notANumber), loaded },
            { "binary infinite gain", binaryStateWithParam (hvk::id::gain, -infinity), loaded },
            { "NaN gain as text", utf8 (presetXml ("gain=\"nan\"")), loaded },

            // JUCE's reader allocated whatever byte count a binary property claimed.
            { "binary property whose byte count wraps",
              utf8 (presetXml ("gain=\"9\"", {}, "magic=\"Quorlin\" version=\"0.9.0\" base64:x=\"144444444444444444444.0.8\"")), refused },
            { "binary property claiming 2 GB",
              utf8 (presetXml ("gain=\"9\"", {}, "magic=\"Quorlin\" version=\"0.9.0\" base64:x=\"2000000000.VdFM\"")), refused },
            { "binary property as JUCE writes it",
              utf8 (presetXml ("gain=\"9\"", {}, "magic=\"Quorlin\" version=\"0.9.0\" base64:x=\"3.VdFM\"")), loaded },

            // Siblings and attributes took time growing with the square of
            // their number (10,000 siblings took 3 s, 40,000 took 50 s): the
            // readers now refuse them past a limit, while they read.
            { "siblings as many as a state may hold", stateWithSiblings (hvk::maxChildrenPerElement - 3), loaded },
            { "siblings past the limit", stateWithSiblings (hvk::maxChildrenPerElement), refused },
            { "10,000 siblings", stateWithSiblings (10000), refused },
            { "binary siblings past the limit", binaryStateWithSiblings (hvk::maxChildrenPerElement), refused },
            { "attributes past the limit", stateWithAttributes (hvk::maxAttributesPerElement), refused },
            { "elements past the document's limit", stateWithManyElements (hvk::maxItemsPerDocument / 1000 + 1, 1000), refused },

            // U+FFFE and U+FFFF were restored from the binary form and then
            // written as references that the reader refuses.
            { "binary text with U+FFFF", fromHex ("706c7567696e646174610001026d616769630001090551756f726c696e0076657273696f6e00010705302e392e30000101706172616d730001017a7a7a0001070541efbfbf420000"), loaded },
            { "binary description with U+FFFE", binaryStateWithParam (hvk::id::presetdesc, juce::String::fromUTF8 ("A\xef\xbf\xbe"
                                                                                                                   "B")),
              loaded,
              "A\xef\xbf\xbd"
              "B" },
            { "U+FFFF in XML", stateWithDescription ("A\xef\xbf\xbf"), refused },

            // Accepted states were written back past the size limit, which
            // the next restore refused.
            { "text that grows past the size limit when written", stateWithUnknownText (std::string (4300000, '>')), refused },
            { "a state of exactly the size limit", stateOfSize (hvk::HardenedXmlReader::largestDocumentBytes), refused },
            { "text that grows and still fits when written", stateWithUnknownText (std::string (1000000, '>')), loaded },

            // A description had no limit, and the next save could outgrow the reader's.
            { "description past its limit", stateWithDescription (std::string (hvk::longestDescriptionLength + 1, 'd')), loaded,
              longestDescription().c_str() },

            // What the nesting guard always refused.
            { "nesting too deep", deeplyNested (100), refused },
            { "document type", utf8 (presetXml ("gain=\"9\"").replace ("\r\n\r\n", "<!DOCTYPE plugindata>")), refused },
        };
    }

    class HostileInput : public statetest::FreshUser
    {
    protected:
        static juce::ValueTree post (hvk::PluginProcessor& processor, const juce::String& path)
        {
            juce::ValueTree event (hvk::id::loadprogram);
            event.setProperty (hvk::id::filepath, path, nullptr);
            processor.guiEventsTree.appendChild (event, nullptr);
            return event;
        }

        static juce::MemoryBlock saveState (hvk::PluginProcessor& processor)
        {
            juce::MemoryBlock block;
            processor.getStateInformation (block);
            return block;
        }
    };
} // namespace

TEST_F (HostileInput, StatesAndPresetsAreRefusedUnchangedOrCleanedSoTheyRestore)
{
    StateTestProcessor processor;
    processor.paramsTree.setProperty (hvk::id::gain, 2.0, nullptr);
    const auto presetFile = presetsFolder().getChildFile ("Hostile.qrlnpreset");

    for (const auto& c : stateCases())
    {
        SCOPED_TRACE (c.what);

        // The host restores a session.
        const auto beforeRestore = processor.pluginData.createCopy();
        processor.setStateInformation (c.bytes.data(), static_cast<int> (c.bytes.size()));

        if (c.outcome == Outcome::refused)
        {
            EXPECT_TRUE (processor.pluginData.isEquivalentTo (beforeRestore));
        }
        else
        {
            EXPECT_TRUE (hvk::readFiniteNumber (processor.paramsTree[hvk::id::gain]).has_value());

            if (c.description != nullptr)
            {
                EXPECT_EQ (processor.paramsTree[hvk::id::presetdesc].toString(), juce::String::fromUTF8 (c.description));
            }

            // What the load left saves a state that restores to the same values.
            const auto saved = saveState (processor);
            StateTestProcessor restored;
            restored.setStateInformation (saved.getData(), static_cast<int> (saved.getSize()));
            EXPECT_EQ (saveState (restored), saved);
        }

        // The editor loads the same bytes as a preset.
        ASSERT_TRUE (presetFile.replaceWithData (c.bytes.data(), c.bytes.size()));
        const auto beforePreset = processor.pluginData.createCopy();
        const auto event = post (processor, presetFile.getFullPathName());

        if (c.outcome == Outcome::refused)
        {
            EXPECT_TRUE (event[hvk::id::error].toString().isNotEmpty());
            EXPECT_TRUE (processor.pluginData.isEquivalentTo (beforePreset));
        }
        else
        {
            EXPECT_FALSE (event.hasProperty (hvk::id::error)) << event[hvk::id::error].toString();
        }

        EXPECT_FALSE (processor.presetLoading);
    }
}

TEST_F (HostileInput, ASettingsFileThatFailsTheGuardIsSetAsideAndTheDefaultsAreUsed)
{
    struct Case
    {
        const char* what;
        std::string bytes;
        bool setAside;
    };

    const std::string header = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n\n";
    const auto valueLine = [] (const std::string& name, const std::string& value) { return "  <VALUE name=\"" + name + "\" val=\"" + value + "\"/>\n"; };

    // JUCE's file reader parsed the root's start tag from the first 8 KB: a
    // reference cut there sent it past its buffer. The file is read whole now.
    auto longRootTag = "<PROPERTIES a=\"" + std::string (8192, ' ');
    longRootTag.resize (8192 - 4);
    longRootTag += "&#x41;\">" + valueLine ("tuning", "445") + "</PROPERTIES>\n";

    std::string manyKeys;
    for (int i = 0; i < hvk::largestSettingsKeys; ++i)
        manyKeys += valueLine ("k" + std::to_string (i), "1");

    const Case cases[] = {
        { "instruction and text", "<?xml?><PROPERTIES><?b?>c</PROPERTIES>", true },
        { "instruction between values", header + "<PROPERTIES>\n<?b?>" + valueLine ("tuning", "445") + "</PROPERTIES>\n", false },
        { "comment hiding the root's end", "<?xml?><PROPERTIES><!--></PROPERTIES>--><?b?>c</PROPERTIES>", true },
        { "what the old guard misread is well-formed, and read as such",
          header + "<PROPERTIES>" + valueLine ("tuning", "445") + "<!--></PROPERTIES>--><?b?>c</PROPERTIES>", false },
        { "comment hiding a cut reference", header + "<PROPERTIES><!--></PROPERTIES>-->&#x1", true },
        { "comment hiding a document type",
          header + "<!--><PROPERTIES/>--><!DOCTYPE c [<!ENTITY e \"&be;\">]><PROPERTIES>&e;</PROPERTIES>", true },
        { "200,000 nested elements", header + "<PROPERTIES>" + juce::String::repeatedString ("<n>", 200000).toStdString(), true },
        { "cut reference", header + "<PROPERTIES>\n  <VALUE name=\"tuning\" val=\"&#x1", true },
        { "invalid UTF-8", header + "<PROPERTIES>\n" + valueLine ("tuning", "4\xf5") + "</PROPERTIES>\n", true },
        { "document type", header + "<!DOCTYPE PROPERTIES>" + "<PROPERTIES>\n" + valueLine ("tuning", "445") + "</PROPERTIES>\n", true },
        { "nesting too deep", header + "<PROPERTIES>" + juce::String::repeatedString ("<n>", 100).toStdString() + "</PROPERTIES>", true },
        { "root tag past the first 8 KB", longRootTag, false },
        { "JUCE's binary form", std::string ("PROP\x01\x00\x00\x00", 8), true },
        { "a file this program writes", header + "<PROPERTIES>\n" + valueLine ("tuning", "445") + valueLine ("guiscale", "150.0") + "</PROPERTIES>\n", false },

        // Valid XML that took 52 s to read at every start, growing with the
        // square of its elements; and more keys than the settings limits take.
        { "131,072 elements", header + "<PROPERTIES>" + repeated ("<a/>", 131072) + "</PROPERTIES>\n", true },
        { "more keys than a settings file holds", header + "<PROPERTIES>\n" + valueLine ("tuning", "445") + manyKeys + "</PROPERTIES>\n", true },
        { "an empty file", "", false },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);

        ASSERT_TRUE (dataFolder().createDirectory().wasOk());
        ASSERT_TRUE (settingsFile().replaceWithData (c.bytes.data(), c.bytes.size()));
        const auto keptFile = dataFolder().getChildFile ("Quorlin.settings.unreadable");

        {
            CapturedLog log;
            StateTestProcessor processor;

            EXPECT_EQ (keptFile.existsAsFile(), c.setAside);
            EXPECT_EQ (log.lines.joinIntoString ("\n").contains ("cannot be read safely"), c.setAside);

            const auto expectedTuning = c.setAside || c.bytes.empty() ? 440.0 : 445.0;
            EXPECT_EQ (static_cast<double> (processor.globalParamsTree[hvk::id::tuning]), expectedTuning);
        }

        if (c.setAside)
        {
            // Kept byte for byte, and the defaults went into a new, readable file.
            juce::MemoryBlock kept;
            ASSERT_TRUE (keptFile.loadFileAsData (kept));
            EXPECT_EQ (std::string (static_cast<const char*> (kept.getData()), kept.getSize()), c.bytes);

            juce::MemoryBlock written;
            ASSERT_TRUE (settingsFile().loadFileAsData (written));
            EXPECT_NE (hvk::HardenedXmlReader::parse (static_cast<const char*> (written.getData()), written.getSize()), nullptr);
        }

        dataFolder().deleteRecursively();
    }
}

TEST_F (HostileInput, ASettingsFileThatTurnsBadWhileInstancesLiveIsSetAsideNotReadOrOverwritten)
{
    StateTestProcessor first;
    first.globalParamsTree.setProperty (hvk::id::guiscale, 150.0, nullptr);

    const std::string broken = "<?xml?><PROPERTIES><?b?>c</PROPERTIES>";
    ASSERT_TRUE (settingsFile().replaceWithData (broken.data(), broken.size()));

    {
        CapturedLog log;
        StateTestProcessor second;

        EXPECT_EQ (second.globalParamsTree[hvk::id::guiscale].toString(), "150.0");
        EXPECT_TRUE (log.lines.joinIntoString ("\n").contains ("cannot be read safely"));
    }

    const auto kept = dataFolder().getChildFile ("Quorlin.settings.unreadable");
    EXPECT_EQ (kept.loadFileAsString().toStdString(), broken);
}

TEST_F (HostileInput, TextTheSettingsFileCannotCarryIsWrittenMendedAndReadBack)
{
    // A scheme name with U+FFFE went into the settings file, which the next
    // instance then set aside with every setting in it.
    const auto withNoncharacters = juce::String::fromUTF8 ("a\xef\xbf\xbe"
                                                           "b\xef\xbf\xbf"
                                                           "c\x01");
    const auto mended = juce::String::fromUTF8 ("a\xef\xbf\xbd"
                                                "b\xef\xbf\xbd"
                                                "c\xef\xbf\xbd");

    {
        StateTestProcessor first;
        first.globalParamsTree.setProperty (hvk::id::guicolorscheme, withNoncharacters, nullptr);
        first.globalParamsTree.setProperty (hvk::id::guiscale, 150.0, nullptr);
    }

    CapturedLog log;
    StateTestProcessor next;

    EXPECT_FALSE (log.lines.joinIntoString ("\n").contains ("cannot be read safely"));
    EXPECT_EQ (next.globalParamsTree[hvk::id::guicolorscheme].toString(), mended);
    EXPECT_EQ (next.globalParamsTree[hvk::id::guiscale].toString(), "150.0");
}

TEST_F (HostileInput, NumbersThatAreNotFiniteNeverReachTheSettingsFile)
{
    StateTestProcessor processor;
    auto* file = hvk::GlobalSettings::getSharedSettingsFile();
    ASSERT_NE (file, nullptr);

    for (const auto value : { notANumber, infinity, -infinity })
    {
        processor.globalParamsTree.setProperty (hvk::id::guiscale, value, nullptr);
        EXPECT_EQ (file->getValue ("guiscale"), "125.0");
    }

    processor.globalParamsTree.setProperty (hvk::id::guiscale, 150.0, nullptr);
    EXPECT_EQ (file->getValue ("guiscale"), "150.0");
}

TEST_F (HostileInput, RestoringAValidStateLeavesNothingAnEarlierRestoreBrought)
{
    StateTestProcessor processor;
    const auto valid = saveState (processor);

    juce::ValueTree extraNode ("extra");
    extraNode.setProperty ("y", 1, nullptr);

    struct Case
    {
        const char* what;
        std::function<void (juce::ValueTree&)> addToState;
    };

    const Case cases[] = {
        { "an unknown root property", [] (juce::ValueTree& state) { state.setProperty ("x", "text", nullptr); } },
        { "an unknown parameter property", [] (juce::ValueTree& state) { state.getChildWithName (hvk::id::params).setProperty ("x", 2, nullptr); } },
        { "an unknown node", [&] (juce::ValueTree& state) { state.appendChild (extraNode.createCopy(), nullptr); } },
        { "a second node of a known type", [] (juce::ValueTree& state) { state.appendChild (juce::ValueTree (hvk::id::params), nullptr); } },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);

        auto state = hvk::parseStateBytes (valid.getData(), valid.getSize());
        c.addToState (state);
        juce::MemoryBlock withExtra;
        hvk::writeStateBytes (state, withExtra, false);

        processor.setStateInformation (withExtra.getData(), static_cast<int> (withExtra.getSize()));
        EXPECT_NE (saveState (processor), valid);

        processor.setStateInformation (valid.getData(), static_cast<int> (valid.getSize()));
        EXPECT_EQ (saveState (processor), valid);
    }
}

TEST_F (HostileInput, APresetWhoseFileNameNoStateCanHoldNeverBecomesTheProgramName)
{
    StateTestProcessor processor;
    const auto before = processor.paramsTree[hvk::id::progname].toString();

    juce::MemoryBlock state;
    processor.getStateInformation (state);

    // Names that are no UTF-8, and names with the noncharacters U+FFFE and
    // U+FFFF, which a saved state cannot hold: the name became the program
    // name, and the next saved session was unreadable.
    for (const std::string name : { "\xed\xa0\x80", "a\xc1\x81", "caf\xc3\xa9\xc3", "x\xef\xbf\xbe", "\xef\xbf\xbf" })
    {
        // Written by the system's own calls: JUCE would take the bytes for text.
        const auto path = presetsFolder().getFullPathName().toStdString() + "/" + name + ".qrlnpreset";
        auto* file = std::fopen (path.c_str(), "wb");
        ASSERT_NE (file, nullptr);
        std::fwrite (state.getData(), 1, state.getSize(), file);
        std::fclose (file);

        const auto event = post (processor, juce::String::fromUTF8 (path.data(), (int) path.size()));
        EXPECT_TRUE (event[hvk::id::error].toString().isNotEmpty());
        EXPECT_EQ (processor.paramsTree[hvk::id::progname].toString(), before);

        // Nor does a host's rename to it.
        processor.changeProgramName (0, juce::String::fromUTF8 (name.data(), (int) name.size()));
        EXPECT_EQ (processor.paramsTree[hvk::id::progname].toString(), before);
    }

    const auto saved = saveState (processor);
    StateTestProcessor restored;
    restored.setStateInformation (saved.getData(), static_cast<int> (saved.getSize()));
    EXPECT_EQ (saveState (restored), saved);
}
