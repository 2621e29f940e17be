/*
 * Tests how the processor saves its state as XML text and restores it, using StateTestProcessor
 * and the helpers from the support header. presetXml builds preset text from params attributes,
 * extra element lines and optional header attributes; applyTextChecked applies text and returns a
 * juce::Result, and applyText is used where the outcome is read back from the trees. The cases pin
 * the saved format and a byte-identical round trip. They also pin which states are refused and
 * that a refusal leaves the tree untouched, and how missing, unknown, non-finite and text values
 * are merged. A restore may not post editor actions, change settings, or set a preset name or
 * description outside its limits.
 */
#include "framework/core/StateTestSupport.h"

using statetest::applyText;
using statetest::applyTextChecked;
using statetest::presetXml;
using statetest::StateTestProcessor;

namespace
{
    // All set-up, including the userFolder used below, comes from statetest::FreshUser; the
    // subclass only gives these tests their PluginState name.
    class PluginState : public statetest::FreshUser
    {
    };

    juce::StringArray childTypes (const juce::ValueTree& tree)
    {
        juce::StringArray types;
        for (const auto& child : tree)
            types.add (child.getType().toString());
        return types;
    }
} // namespace

TEST_F (PluginState, AFreshInstanceSavesItsStateAsXmlWithoutRuntimeParts)
{
    StateTestProcessor processor;
    // editorsopen, samplerate and the analyzer timestamp are given values first, so the save must
    // leave them out actively and cannot simply skip absent ones.
    processor.paramsTree.setProperty (hvk::id::editorsopen, 1, nullptr);
    processor.paramsTree.setProperty (hvk::id::samplerate, 48000.0, nullptr);
    processor.pluginData.getChildWithName (statetest::analyzer).setProperty (hvk::id::timestamp, 12.0, nullptr);

    const auto text = processor.stateText();

    // The declaration, a blank line and the plugindata root are pinned byte for byte, and every
    // line break must be CRLF: removing the CRLF pairs must leave no bare newline.
    EXPECT_TRUE (text.startsWith ("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n\r\n<plugindata ")) << text;
    EXPECT_FALSE (text.replace ("\r\n", "").containsChar ('\n')) << "every line ends in \\r\\n";

    const auto state = juce::ValueTree::fromXml (text);
    EXPECT_EQ (state[hvk::id::magic].toString(), "Quorlin");
    EXPECT_EQ (state[hvk::id::version].toString(), "0.9.0");
    EXPECT_EQ (state[hvk::id::pluginversion].toString(), "1.0.8");
    // Only params, analyzer and eq are saved; the guievents mailbox and the globalparams settings
    // stay out of the state.
    EXPECT_EQ (childTypes (state), juce::StringArray ({ "params", "analyzer", "eq" }));

    const auto params = state.getChildWithName (hvk::id::params);
    for (const auto* gone : { "wrappertype", "samplerate", "numinch", "numoutch", "editorsopen", "timestamp", "presetundotimestamp" })
        EXPECT_FALSE (params.hasProperty (gone)) << gone;
    EXPECT_EQ (params[hvk::id::progname].toString(), "Init");

    // The analyzer node is written but empty, so its runtime timestamp does not persist.
    const auto analyzerNode = state.getChildWithName (statetest::analyzer);
    EXPECT_EQ (analyzerNode.getNumProperties(), 0);
    EXPECT_EQ (analyzerNode.getNumChildren(), 0);
}

TEST_F (PluginState, RoundTripRestoresEveryValueAndClearsTheUndoHistory)
{
    juce::MemoryBlock saved;
    {
        StateTestProcessor source;
        // The values go through the undo manager. progname with a slash and a bool bypass check
        // that values which are not numbers keep their form.
        source.paramsTree.setProperty (hvk::id::gain, 3.25, &source.undoManager);
        source.paramsTree.setProperty (hvk::id::progname, "Drums/007", &source.undoManager);
        source.paramsTree.setProperty (hvk::id::bypass, true, &source.undoManager);
        source.eqTree.setProperty (statetest::gain2k, -12.5, &source.undoManager);
        source.getStateInformation (saved);
    }

    StateTestProcessor restored;
    // An open transaction with one change gives the restored processor undo history that
    // setStateInformation must discard.
    restored.undoManager.beginNewTransaction();
    restored.paramsTree.setProperty (hvk::id::gain, 1.0, &restored.undoManager);

    restored.setStateInformation (saved.getData(), static_cast<int> (saved.getSize()));

    EXPECT_DOUBLE_EQ (static_cast<double> (restored.paramsTree[hvk::id::gain]), 3.25);
    EXPECT_EQ (restored.paramsTree[hvk::id::progname].toString(), "Drums/007");
    EXPECT_TRUE (static_cast<bool> (restored.paramsTree[hvk::id::bypass])); // a host restore applies bypass
    EXPECT_DOUBLE_EQ (static_cast<double> (restored.eqTree[statetest::gain2k]), -12.5);
    EXPECT_FALSE (restored.undoManager.canUndo());

    // Saving again gives the same bytes.
    juce::MemoryBlock again;
    restored.getStateInformation (again);
    // Comparing the whole block shows that a restore adds, drops and reorders nothing that a save
    // writes.
    EXPECT_EQ (again.toString(), saved.toString());
}

TEST_F (PluginState, RefusedStatesChangeNothingAndSayWhy)
{
    StateTestProcessor processor;
    processor.paramsTree.setProperty (hvk::id::gain, 2.0, nullptr);
    const auto before = processor.pluginData.createCopy();

    // Refused: a magic that differs, even only in case; a missing magic; versions above 1.0.8; a
    // root that is not plugindata; broken XML; plain text; and a cut-off declaration.
    const juce::String refused[] = {
        presetXml ("gain=\"9\"", {}, "magic=\"Other\" version=\"0.9.0\""),
        presetXml ("gain=\"9\"", {}, "magic=\"quorlin\" version=\"0.9.0\""),
        presetXml ("gain=\"9\"", {}, "version=\"0.9.0\""),
        presetXml ("gain=\"9\"", {}, "magic=\"Quorlin\" version=\"1.0.9\""),
        presetXml ("gain=\"9\"", {}, "magic=\"Quorlin\" version=\"2\""),
        "<?xml version=\"1.0\"?><params magic=\"Quorlin\" gain=\"9\"/>", // not a plugindata tree
        "<?xml broken",
        "junk that is no tree at all",
        "<?xm",
    };

    for (const auto& text : refused)
    {
        const auto result = applyTextChecked (processor, text);
        EXPECT_TRUE (result.failed()) << text;
        EXPECT_TRUE (result.getErrorMessage().isNotEmpty()) << text;
        // Comparing with the copy taken before shows that a refusal changes no property or child
        // anywhere, including the gain of 2.0.
        EXPECT_TRUE (processor.pluginData.isEquivalentTo (before)) << text;
    }

    // The versions this build writes and the plug-in's own are accepted.
    EXPECT_TRUE (applyTextChecked (processor, presetXml ("gain=\"1\"", {}, "magic=\"Quorlin\" version=\"1.0.8\"")).wasOk());
    // presetXml without header attributes must give a state that is accepted.
    EXPECT_TRUE (applyTextChecked (processor, presetXml ("gain=\"1\"")).wasOk());
}

TEST_F (PluginState, MissingPropertiesTakeTheStartUpDefaultsNotTheCurrentValues)
{
    StateTestProcessor processor;
    processor.paramsTree.setProperty (hvk::id::gain, 5.0, nullptr);
    processor.eqTree.setProperty (statetest::gain1k, 4.0, nullptr);

    applyText (processor, presetXml ("progname=\"Partial\" extra=\"kept\""));

    // The state names no gain, so gain returns to its start-up default of -6.0 and does not keep
    // the 5.0 set before.
    EXPECT_DOUBLE_EQ (static_cast<double> (processor.paramsTree[hvk::id::gain]), -6.0);
    EXPECT_DOUBLE_EQ (static_cast<double> (processor.eqTree[statetest::gain1k]), 0.0); // no eq node in the state
    EXPECT_EQ (processor.paramsTree["extra"].toString(), "kept");                      // unknown values are added
    EXPECT_TRUE (processor.paramsTree.hasProperty (hvk::id::wrappertype));             // nothing live is deleted
    // A restore does not clear the settings: the node still holds at least its six defaults.
    EXPECT_EQ (processor.globalParamsTree.getNumProperties() >= 6, true);
}

// Mend: a state or preset never carries file actions or settings.
TEST_F (PluginState, AStateCannotPostFileActionsOrChangeSettings)
{
    StateTestProcessor processor;
    const auto victim = userFolder.getChildFile ("victim.txt");
    ASSERT_TRUE (victim.replaceWithText ("precious"));

    // Three routes are tried: a top-level guievents with an export action, a globalparams element,
    // and a guievents nested inside eq. The file path names a real file, so any export would
    // overwrite it.
    const auto events = "  <guievents><exportprogram filepath=\"" + victim.getFullPathName() + "\"/></guievents>\r\n"
                        + "  <globalparams guiscale=\"400\" lastexportfolder=\"/etc\"/>\r\n"
                        + "  <eq><guievents><exportprogram filepath=\"" + victim.getFullPathName() + "\"/></guievents></eq>\r\n";

    EXPECT_TRUE (applyTextChecked (processor, presetXml ("gain=\"1\"", events)).wasOk());
    // Undo and redo replay the restore's changes, so the check also covers actions that could
    // arrive through the undo history.
    processor.undoManager.undo();
    processor.undoManager.redo();

    EXPECT_EQ (victim.loadFileAsString(), "precious");
    EXPECT_EQ (processor.guiEventsTree.getNumChildren(), 0);
    // guiscale keeps its default, compared as the text "125.0", and lastexportfolder is never
    // created.
    EXPECT_EQ (processor.globalParamsTree[hvk::id::guiscale].toString(), "125.0");
    EXPECT_FALSE (processor.globalParamsTree.hasProperty (hvk::id::lastexportfolder));
    EXPECT_FALSE (processor.eqTree.getChildWithName (hvk::id::guievents).isValid());
}

// Mend: non-finite numbers from a state are dropped.
TEST_F (PluginState, NonFiniteValuesAreDroppedAndTheDefaultsStay)
{
    StateTestProcessor processor;

    // nan, 1e999 (beyond a double's range) and -inf are each dropped, so the defaults checked
    // below stay.
    applyText (processor, presetXml ("gain=\"nan\"", "  <eq gain1k=\"1e999\" gain2k=\"-inf\"/>\r\n"));

    EXPECT_DOUBLE_EQ (static_cast<double> (processor.paramsTree[hvk::id::gain]), -6.0);
    EXPECT_DOUBLE_EQ (static_cast<double> (processor.eqTree[statetest::gain1k]), 0.0);
    EXPECT_DOUBLE_EQ (static_cast<double> (processor.eqTree[statetest::gain2k]), 0.0);
}

// Mend: text properties keep their text when read.
TEST_F (PluginState, PresetNamesAndDescriptionsKeepTheirText)
{
    StateTestProcessor processor;

    applyText (processor, presetXml ("progname=\"007\" presetdesc=\"1,5\" gain=\"-3.5\""));

    // equalsWithSameType requires a string var: "007" must not become the number 7, nor "1,5" a
    // number, while gain still reads as a double.
    EXPECT_TRUE (processor.paramsTree[hvk::id::progname].equalsWithSameType ("007"));
    EXPECT_TRUE (processor.paramsTree[hvk::id::presetdesc].equalsWithSameType ("1,5"));
    EXPECT_TRUE (processor.paramsTree[hvk::id::gain].isDouble());

    // And they are written as they are.
    const auto saved = juce::ValueTree::fromXml (processor.stateText()).getChildWithName (hvk::id::params);
    EXPECT_EQ (saved[hvk::id::progname].toString(), "007");
    EXPECT_EQ (saved[hvk::id::presetdesc].toString(), "1,5");
}

// Mend: a preset name that could leave the Presets folder is not taken from a state.
TEST_F (PluginState, ProgramNamesThatCouldLeaveThePresetsFolderAreNotRestored)
{
    StateTestProcessor processor;

    // Each name is refused: parent steps, absolute and home paths, backslashes and empty segments.
    // progname is set to "Before" first, so the expected "Init" shows that the default is applied
    // and the old value is not kept.
    for (const auto* name : { "../x", "/etc/passwd", "a/../../b", "a\\\\b", "~/x", "a//b" })
    {
        processor.paramsTree.setProperty (hvk::id::progname, "Before", nullptr);
        applyText (processor, presetXml ("progname=\"" + juce::String (name) + "\""));
        EXPECT_EQ (processor.paramsTree[hvk::id::progname].toString(), "Init") << name; // the default
    }

    // A single forward slash into a subfolder is accepted.
    applyText (processor, presetXml ("progname=\"Drums/Tight\""));
    EXPECT_EQ (processor.paramsTree[hvk::id::progname].toString(), "Drums/Tight");
}

// The description had no limit: typed or pasted text, or a restored state,
// could grow the next save past the size that a restore reads. The preset
// name and the description are held to their limits whoever sets them.
TEST_F (PluginState, TheDescriptionAndTheNameAreHeldToTheirLimitsWhoeverSetsThem)
{
    struct Case
    {
        const char* what;
        juce::Identifier property;
        int limit;
        int length;
        bool fromState;
        int expectedLength; ///< 0: the default stays
    };

    // Typed values are cut to the limit. A restored description is cut as well, while a restored
    // name past its limit is refused and the default name stays.
    const Case cases[] = {
        { "description at its limit", hvk::id::presetdesc, hvk::longestDescriptionLength, hvk::longestDescriptionLength, false, hvk::longestDescriptionLength },
        { "description past its limit", hvk::id::presetdesc, hvk::longestDescriptionLength, hvk::longestDescriptionLength + 1, false, hvk::longestDescriptionLength },
        { "restored description far past its limit", hvk::id::presetdesc, hvk::longestDescriptionLength, 1000000, true, hvk::longestDescriptionLength },
        { "name at its limit", hvk::id::progname, hvk::longestPresetNameLength, hvk::longestPresetNameLength, false, hvk::longestPresetNameLength },
        { "name past its limit", hvk::id::progname, hvk::longestPresetNameLength, hvk::longestPresetNameLength + 1, false, hvk::longestPresetNameLength },
        { "restored name past its limit", hvk::id::progname, hvk::longestPresetNameLength, hvk::longestPresetNameLength + 1, true, 0 },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        StateTestProcessor processor;
        const auto defaultText = processor.paramsTree[c.property].toString();
        // Repeats U+10FFFD, a character outside the Basic Multilingual Plane, so the limit is
        // measured in characters: substring keeps the first limit characters, not bytes.
        const auto text = juce::String::repeatedString (juce::String::charToString (0x10fffd), c.length);

        if (c.fromState)
        {
            EXPECT_TRUE (applyTextChecked (processor, presetXml (c.property.toString() + "=\"" + text + "\"")).wasOk());
        }
        else
        {
            // A new transaction holds this edit alone, so the single undo below reverts exactly
            // it.
            processor.undoManager.beginNewTransaction();
            processor.paramsTree.setProperty (c.property, text, &processor.undoManager);
        }

        const auto held = processor.paramsTree[c.property].toString();
        EXPECT_EQ (held, c.expectedLength == 0 ? defaultText : text.substring (0, c.expectedLength));

        if (! c.fromState)
        {
            // Undone and done again, the text is held to the limit again.
            processor.undoManager.undo();
            // Undo returns the default, and redo brings back the cut text, not the full text that
            // was set.
            EXPECT_EQ (processor.paramsTree[c.property].toString(), defaultText);
            processor.undoManager.redo();
            EXPECT_EQ (processor.paramsTree[c.property].toString(), held);
        }

        // The saved text must match what is held, so a save never writes more than a restore
        // accepts.
        const auto saved = juce::ValueTree::fromXml (processor.stateText()).getChildWithName (hvk::id::params);
        EXPECT_EQ (saved[c.property].toString(), held);
    }
}
