/*
 * Tests QuorlinAudioProcessor as a host and the editor see it: its fifteen host parameters, the
 * value tree a fresh instance builds, the makeup gain derived from resolution and gain, the bus
 * layouts and tail it reports, and the saving, stripping, checking and restoring of its state.
 * Values reach the processor either through paramsTree, as editor edits and loaded states do, or
 * through host parameters. takenByABlock runs one silent block so the processor takes them before
 * the makeup target and codec resolution are read. Every test runs in the FreshUser fixture, with
 * no Init preset or settings file at the start.
 */
#include "editor/QuorlinGUI.h"
#include "processor/QuorlinAudioProcessor.h"
#include "processor/QuorlinIdentifiers.h"
#include "support/ExpectedParameters.h"
#include "framework/core/StateTestSupport.h"

#include "core/Identifiers.h"
#include "gui/editor/ScalablePluginEditor.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <tuple>
#include <utility>
#include <vector>

namespace
{
    /** Every test starts as a new user: no Init preset, no settings file. */
    class QuorlinAudioProcessorTest : public statetest::FreshUser
    {
    };

    // Keeps the children's order, so comparisons check the order of the nodes as well as their
    // names.
    juce::StringArray childTypes (const juce::ValueTree& tree)
    {
        juce::StringArray types;
        for (const auto& child : tree)
            types.add (child.getType().toString());
        return types;
    }

    // Decibels to linear gain: -6 dB gives about 0.501, +24 dB about 15.85.
    float decibelsToGain (float decibels)
    {
        return std::pow (10.0f, decibels / 20.0f);
    }

    /** The makeup gain the parameters ask for: gain, lowered by 20 dB at resolution 0. */
    float expectedMakeup (float resolutionPercent, float gainDecibels)
    {
        // The resolution term runs from -20 dB at 0 % to 0 dB at 100 %; the defaults, 75 % and -6
        // dB, give -5 dB plus -6 dB, about 0.282.
        return decibelsToGain (gainDecibels) * decibelsToGain (0.2f * resolutionPercent - 20.0f);
    }

    /** The makeup target and codec resolution (0..1) that one block takes from the parameters. */
    std::pair<float, double> takenByABlock (QuorlinAudioProcessor& processor)
    {
        juce::AudioBuffer<float> block (2, 64);
        block.clear();
        juce::MidiBuffer midi;
        // Processing a silent 64-sample stereo block is what makes the processor take the current
        // parameter values, so the target is read only after it.
        processor.processBlock (block, midi);
        return { processor.gainRamp->target.load(), processor.codec->getResolution() };
    }

    // One input and one output bus with the given sets, as checkBusesLayoutSupported takes them.
    juce::AudioProcessor::BusesLayout layout (const juce::AudioChannelSet& input, const juce::AudioChannelSet& output)
    {
        juce::AudioProcessor::BusesLayout result;
        result.inputBuses.add (input);
        result.outputBuses.add (output);
        return result;
    }
} // namespace

TEST_F (QuorlinAudioProcessorTest, ShowsFifteenParametersWithTheirNamesRangesAndDefaults)
{
    QuorlinAudioProcessor processor;
    const auto& parameters = processor.getParameters();
    const auto expected = quorlin::test::expectedParameters();

    // Four global parameters (bypass, listen, resolution, gain), then the eleven band gains.
    ASSERT_EQ (parameters.size(), 15);

    for (int i = 0; i < 15; ++i)
    {
        const auto& want = expected[(size_t) i];
        const auto* param = parameters[i];
        SCOPED_TRACE (want.name);

        // Each parameter's host index must match its position in the list.
        EXPECT_EQ (param->getParameterIndex(), i);
        EXPECT_EQ (param->getName (1024), want.name);
        EXPECT_EQ (processor.hostParams[(size_t) i]->shortName, want.shortName);
        EXPECT_EQ (param->getLabel(), want.label);
        EXPECT_NEAR (param->getDefaultValue(), want.defaultNormalised, 1.0e-5f);
        EXPECT_NEAR (param->getValue(), want.defaultNormalised, 1.0e-5f);
        EXPECT_EQ (param->getCurrentValueAsText(), juce::String (juce::CharPointer_UTF8 (want.defaultText)));
        EXPECT_EQ (param->getText (0.0f, 0), juce::String (juce::CharPointer_UTF8 (want.minimumText)));
        EXPECT_EQ (param->getText (1.0f, 0), juce::String (juce::CharPointer_UTF8 (want.maximumText)));
        // Toggles report two steps and isBoolean; every other parameter keeps the host's default
        // step count.
        EXPECT_EQ (param->getNumSteps(), want.isToggle ? 2 : juce::AudioProcessor::getDefaultNumParameterSteps());
        EXPECT_EQ (param->isBoolean(), want.isToggle);
    }
}

TEST_F (QuorlinAudioProcessorTest, ShortNamesAreWhatHostsWithLittleRoomSee)
{
    QuorlinAudioProcessor processor;
    const auto& parameters = processor.getParameters();

    // With only eight characters of room, the short names are shown.
    EXPECT_EQ (parameters[0]->getName (8), "Bypass");
    EXPECT_EQ (parameters[1]->getName (8), "ListDelt");
    EXPECT_EQ (parameters[2]->getName (8), "Reso");
    EXPECT_EQ (parameters[3]->getName (8), "MastGain");
    // Indices 4 to 14 are the eleven band gains, from 15.6 Hz up to 16 kHz; band short names need
    // nine characters.
    EXPECT_EQ (parameters[4]->getName (9), "15.6 HzGn");
    EXPECT_EQ (parameters[14]->getName (8), "16 kHzGn");
}

TEST_F (QuorlinAudioProcessorTest, BypassParameterIsTheFirstHostParameter)
{
    QuorlinAudioProcessor processor;

    // Bypass is the very object the host sees at index 0, so host bypass and the parameter are one
    // control.
    EXPECT_EQ (processor.getBypassParameter(), processor.getParameters()[0]);
    EXPECT_EQ (processor.getBypassParameter()->getName (100), "Bypass");
}

TEST_F (QuorlinAudioProcessorTest, FreshInstanceHoldsTheProductNodesAndDefaults)
{
    QuorlinAudioProcessor processor;
    const auto& params = processor.paramsTree;

    // The live tree holds five nodes; only params, analyzer and eq are saved, as the saved-state
    // test below shows.
    EXPECT_EQ (childTypes (processor.pluginData),
               juce::StringArray ({ "guievents", "params", "globalparams", "analyzer", "eq" }));

    EXPECT_EQ (params[hvk::id::progname].toString(), "Init");
    EXPECT_EQ (params[hvk::id::presetdesc].toString(), "Click to edit this preset description.");
    EXPECT_FALSE (static_cast<bool> (params[hvk::id::bypass]));
    EXPECT_FALSE (static_cast<bool> (params[QuorlinIdentifiers::listenmasked]));
    // Resolution and gain sit in the tree in user units (percent and dB), not normalised.
    EXPECT_DOUBLE_EQ (static_cast<double> (params[QuorlinIdentifiers::resolution]), 75.0);
    EXPECT_DOUBLE_EQ (static_cast<double> (params[hvk::id::gain]), -6.0);
    EXPECT_DOUBLE_EQ (static_cast<double> (params[hvk::id::timestamp]), 0.0);

    // A fresh analyzer node already holds one analyzerresult child, which saved states leave out.
    const auto analyzer = processor.pluginData.getChildWithName (QuorlinIdentifiers::analyzer);
    EXPECT_EQ (childTypes (analyzer), juce::StringArray ({ "analyzerresult" }));

    const auto eq = processor.pluginData.getChildWithName (hvk::id::eq);
    // One property per band, in bandGainIds order, each a double at 0 dB.
    ASSERT_EQ (eq.getNumProperties(), 11);
    // The equalizer is bound to this very node, with a null undo manager.
    EXPECT_EQ (processor.equalizer->getTree().tree, eq);
    EXPECT_EQ (processor.equalizer->getTree().undoManager, nullptr);

    for (size_t band = 0; band < 11; ++band)
    {
        EXPECT_EQ (eq.getPropertyName ((int) band), QuorlinIdentifiers::bandGainIds[band]->get());
        EXPECT_TRUE (eq[*QuorlinIdentifiers::bandGainIds[band]].isDouble());
        EXPECT_DOUBLE_EQ (static_cast<double> (eq[*QuorlinIdentifiers::bandGainIds[band]]), 0.0);
    }
}

TEST_F (QuorlinAudioProcessorTest, FreshMakeupTargetMatchesTheDefaultParameters)
{
    QuorlinAudioProcessor processor;

    // Resolution 75 and gain -6 dB, not the half-bound values seen while binding.
    EXPECT_NEAR (processor.gainRamp->target, expectedMakeup (75.0f, -6.0f), 1.0e-5f);
    // computeMakeupTarget recomputes from the tree and must agree with the stored target to float
    // precision.
    EXPECT_NEAR (processor.computeMakeupTarget(), processor.gainRamp->target, 1.0e-7f);
}

TEST_F (QuorlinAudioProcessorTest, MakeupTargetFollowsResolutionAndGain)
{
    struct Case
    {
        double resolution;
        double gain;
        float makeup;
    };

    // Worked cases: 100 % and 0 dB give 1; 0 % and 0 dB give -20 dB, 0.1; 100 % and 24 dB give
    // about 15.85; 0 % and -140 dB give -160 dB, 1e-8.
    const Case cases[] = {
        { 100.0, 0.0, 1.0f },
        { 0.0, 0.0, 0.1f },
        { 50.0, 6.0, expectedMakeup (50.0f, 6.0f) },
        { 100.0, 24.0, decibelsToGain (24.0f) },
        { 0.0, -140.0, 1.0e-8f },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String (c.resolution) + " %, " + juce::String (c.gain) + " dB");

        // Through the tree, as editor edits and loaded states arrive, in both
        // orders: the next block takes them from the parameters.
        auto edited = std::make_unique<QuorlinAudioProcessor>();
        // Each path gets new processors, so no glide or parameter state carries over from another
        // path or case.
        edited->prepareToPlay (48000.0, 64);
        edited->paramsTree.setProperty (QuorlinIdentifiers::resolution, c.resolution, nullptr);
        edited->paramsTree.setProperty (hvk::id::gain, c.gain, nullptr);
        const auto [editedMakeup, editedResolution] = takenByABlock (*edited);
        EXPECT_NEAR (editedMakeup, c.makeup, c.makeup * 1.0e-4f);
        // The codec takes resolution as a fraction: 75 % becomes 0.75.
        EXPECT_NEAR (editedResolution, c.resolution / 100.0, 1.0e-6);

        auto reversed = std::make_unique<QuorlinAudioProcessor>();
        reversed->prepareToPlay (48000.0, 64);
        reversed->paramsTree.setProperty (hvk::id::gain, c.gain, nullptr);
        reversed->paramsTree.setProperty (QuorlinIdentifiers::resolution, c.resolution, nullptr);
        // Gain set before resolution must give the same target as the other order.
        EXPECT_NEAR (takenByABlock (*reversed).first, c.makeup, c.makeup * 1.0e-4f);

        // From the host: the next block takes the values, with no transfer
        // into the tree and no message thread in between.
        QuorlinAudioProcessor automated;
        automated.prepareToPlay (48000.0, 64);
        auto& params = automated.getParameters();
        // Resolution's normalised position is its percentage over 100; gainPosition maps decibels
        // onto the gain parameter's normalised range.
        params[2]->setValueNotifyingHost ((float) c.resolution / 100.0f);
        params[3]->setValueNotifyingHost (quorlin::test::gainPosition ((float) c.gain));
        const auto [automatedMakeup, automatedResolution] = takenByABlock (automated);
        EXPECT_NEAR (automatedMakeup, c.makeup, c.makeup * 1.0e-3f);
        EXPECT_NEAR (automatedResolution, c.resolution / 100.0, 1.0e-6);
    }
}

TEST_F (QuorlinAudioProcessorTest, MakeupTargetStartsAGlideOnlyWhenItChanges)
{
    QuorlinAudioProcessor processor;
    processor.prepareToPlay (48000.0, 64);
    auto& ramp = *processor.gainRamp;

    // The block that carries a change starts the 96-sample glide; one that
    // finds the value it already had starts none.
    processor.paramsTree.setProperty (hvk::id::gain, -6.0, nullptr);
    takenByABlock (processor);
    // -6 dB is already the default, so this block finds no change and starts no glide.
    EXPECT_EQ (ramp.remaining, 0.0f);

    processor.paramsTree.setProperty (hvk::id::gain, 0.0, nullptr);
    takenByABlock (processor);
    EXPECT_EQ (ramp.length, 96.0f);
    // 0 dB is a change, so a 96-sample glide starts at 48 kHz; the 64-sample block uses 64 of it,
    // leaving 32.
    EXPECT_EQ (ramp.remaining, ramp.length - 64.0f);
}

TEST_F (QuorlinAudioProcessorTest, NotANumberInTheTreeLeavesTheMakeupTarget)
{
    QuorlinAudioProcessor processor;
    const auto before = processor.computeMakeupTarget();

    // A NaN gain in the tree must be ignored, leaving the previous finite target.
    processor.paramsTree.setProperty (hvk::id::gain, std::nan (""), nullptr);

    EXPECT_TRUE (std::isfinite (processor.computeMakeupTarget()));
    EXPECT_NEAR (processor.computeMakeupTarget(), before, 1.0e-7f);
}

TEST_F (QuorlinAudioProcessorTest, AcceptsMonoOrStereoWithAsManyOutputsAsInputs)
{
    using Set = juce::AudioChannelSet;

    struct Case
    {
        Set input;
        Set output;
        bool accepted;
    };

    // Only mono to mono and stereo to stereo pass; unequal counts, more than two channels and
    // disabled buses fail.
    const Case cases[] = {
        { Set::mono(), Set::mono(), true },
        { Set::stereo(), Set::stereo(), true },
        { Set::stereo(), Set::mono(), false },
        { Set::mono(), Set::stereo(), false },
        { Set::createLCR(), Set::createLCR(), false },
        { Set::quadraphonic(), Set::quadraphonic(), false },
        { Set::disabled(), Set::disabled(), false },
    };

    QuorlinAudioProcessor processor;

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.input.getDescription() + " to " + c.output.getDescription());
        EXPECT_EQ (processor.checkBusesLayoutSupported (layout (c.input, c.output)), c.accepted);
    }

    // An output bus with no input bus is refused as well.
    juce::AudioProcessor::BusesLayout withoutInput;
    withoutInput.outputBuses.add (Set::stereo());
    EXPECT_FALSE (processor.checkBusesLayoutSupported (withoutInput));
}

TEST_F (QuorlinAudioProcessorTest, TailIsTwiceTheLatencyAndZeroBeforeAnyPrepare)
{
    QuorlinAudioProcessor processor;

    processor.setLatencySamples (3100);
    // Latency alone gives no tail until a prepare has supplied a sample rate.
    EXPECT_EQ (processor.getTailLengthSeconds(), 0.0);

    processor.setRateAndBufferSizeDetails (48000.0, 512);
    processor.prepareToPlay (48000.0, 512);
    processor.setLatencySamples (3100);
    // 3100 samples at 48 kHz is about 64.6 ms of latency, so the tail is about 129.2 ms.
    EXPECT_DOUBLE_EQ (processor.getTailLengthSeconds(), 2.0 * 3100.0 / 48000.0);
}

TEST_F (QuorlinAudioProcessorTest, StrippedStateKeepsTheAnalyzerNodeWithoutItsRuntimeParts)
{
    QuorlinAudioProcessor processor;
    auto state = processor.pluginData.createCopy();
    auto analyzer = state.getChildWithName (QuorlinIdentifiers::analyzer);
    // The timestamp is runtime data and must go; the unknown property must stay, so only the
    // runtime parts are removed.
    analyzer.setProperty (hvk::id::timestamp, 12.5, nullptr);
    analyzer.setProperty ("keep", 1, nullptr);

    processor.stripRuntimeState (state);

    analyzer = state.getChildWithName (QuorlinIdentifiers::analyzer);
    ASSERT_TRUE (analyzer.isValid());
    EXPECT_FALSE (analyzer.hasProperty (hvk::id::timestamp));
    EXPECT_TRUE (analyzer.hasProperty ("keep"));
    // The analyzerresult child is removed as well.
    EXPECT_EQ (analyzer.getNumChildren(), 0);

    // A state without an analyzer node is left as it is.
    juce::ValueTree bare (hvk::id::plugindata);
    processor.stripRuntimeState (bare);
    EXPECT_EQ (bare.getNumChildren(), 0);
}

TEST_F (QuorlinAudioProcessorTest, ReportsItsEditorInTheScalingWrapperAtTheGuiScale)
{
    QuorlinAudioProcessor processor;
    EXPECT_TRUE (processor.hasEditor());

    for (const auto& [scale, width, height] : { std::tuple { 100.0, 600, 250 }, std::tuple { 200.0, 1200, 500 } })
    {
        // guiscale is a percentage: 100 gives 600 by 250, 200 gives 1200 by 500.
        processor.globalParamsTree.setProperty (hvk::id::guiscale, scale, nullptr);

        std::unique_ptr<juce::AudioProcessorEditor> editor (processor.createEditor());
        auto* wrapper = dynamic_cast<hvk::ScalablePluginEditor*> (editor.get());
        ASSERT_NE (wrapper, nullptr);
        EXPECT_NE (dynamic_cast<QuorlinGUI*> (wrapper->innerEditor.get()), nullptr);
        EXPECT_EQ (editor->getWidth(), width);
        EXPECT_EQ (editor->getHeight(), height);
        // editorsopen counts live editors: 1 while this one exists.
        EXPECT_EQ (static_cast<int> (processor.paramsTree[hvk::id::editorsopen]), 1);
    }

    // Each editor is deleted at the end of its loop turn, so the count is back to 0.
    EXPECT_EQ (static_cast<int> (processor.paramsTree[hvk::id::editorsopen]), 0);
}

TEST_F (QuorlinAudioProcessorTest, SavedStateHoldsTheProductNodesWithoutRuntimeParts)
{
    QuorlinAudioProcessor processor;
    auto analyzer = processor.pluginData.getChildWithName (QuorlinIdentifiers::analyzer);
    analyzer.setProperty (hvk::id::timestamp, 3.5, nullptr);
    processor.runningTime = 2.0;
    // The tick puts runningTime into the params timestamp, which the live tree keeps but the saved
    // state must not.
    processor.timerTick();

    juce::MemoryBlock bytes;
    processor.getStateInformation (bytes);
    const auto text = bytes.toString();
    ASSERT_TRUE (text.startsWith ("<?xml")) << text;

    const auto state = juce::ValueTree::fromXml (text);
    // guievents and globalparams are left out of the saved state.
    EXPECT_EQ (childTypes (state), juce::StringArray ({ "params", "analyzer", "eq" }));

    const auto params = state.getChildWithName (hvk::id::params);
    EXPECT_FALSE (params.hasProperty (hvk::id::timestamp));
    EXPECT_EQ (params[hvk::id::progname].toString(), "Init");
    EXPECT_DOUBLE_EQ (static_cast<double> (params[QuorlinIdentifiers::resolution]), 75.0);
    EXPECT_DOUBLE_EQ (static_cast<double> (params[hvk::id::gain]), -6.0);
    EXPECT_FALSE (static_cast<bool> (params[QuorlinIdentifiers::listenmasked]));

    const auto savedAnalyzer = state.getChildWithName (QuorlinIdentifiers::analyzer);
    // The saved analyzer node is empty: both its timestamp and its analyzerresult child are
    // stripped.
    EXPECT_EQ (savedAnalyzer.getNumProperties(), 0);
    EXPECT_EQ (savedAnalyzer.getNumChildren(), 0);
    EXPECT_EQ (state.getChildWithName (hvk::id::eq).getNumProperties(), 11);

    // The live tree keeps what the state leaves out.
    EXPECT_DOUBLE_EQ (static_cast<double> (processor.paramsTree[hvk::id::timestamp]), 2.0);
    // Stripping works on a copy: the live analyzer still has its result child.
    EXPECT_TRUE (analyzer.getChildWithName (QuorlinIdentifiers::analyzerresult).isValid());
}

TEST_F (QuorlinAudioProcessorTest, StatesOfNewerVersionsAreRefused)
{
    struct Case
    {
        const char* version;
        bool accepted;
    };

    // States from versions up to 1.0.8 load; 1.0.9 and later are refused.
    const Case cases[] = { { "0.9.0", true }, { "1.0.8", true }, { "1.0.9", false }, { "1.1.0", false }, { "2.0.0", false } };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.version);
        QuorlinAudioProcessor processor;

        juce::MemoryBlock bytes;
        processor.getStateInformation (bytes);
        auto state = juce::ValueTree::fromXml (bytes.toString());
        state.setProperty (hvk::id::version, c.version, nullptr);
        // The gain change shows whether the state was applied: 3 dB if accepted, the default -6 dB
        // if refused.
        state.getChildWithName (hvk::id::params).setProperty (hvk::id::gain, 3.0, nullptr);

        EXPECT_EQ (processor.isStateCompatible (state), c.accepted);

        const auto text = state.toXmlString();
        // A refused state shows as a failed result and leaves the tree unchanged.
        const auto result = processor.applyStateInformation (text.toRawUTF8(), (int) text.getNumBytesAsUTF8());
        EXPECT_EQ (result.wasOk(), c.accepted);
        EXPECT_DOUBLE_EQ (static_cast<double> (processor.paramsTree[hvk::id::gain]), c.accepted ? 3.0 : -6.0);
    }
}

TEST_F (QuorlinAudioProcessorTest, RestoredStateSetsParametersAndMakeup)
{
    juce::MemoryBlock bytes;
    {
        QuorlinAudioProcessor source;
        // Resolution 100 % and gain 0 dB make the makeup exactly 1, so the last check shows the
        // makeup was recomputed from the restored values.
        source.paramsTree.setProperty (QuorlinIdentifiers::resolution, 100.0, nullptr);
        source.paramsTree.setProperty (hvk::id::gain, 0.0, nullptr);
        source.paramsTree.setProperty (QuorlinIdentifiers::listenmasked, true, nullptr);
        source.pluginData.getChildWithName (hvk::id::eq).setProperty (QuorlinIdentifiers::gain4k, -12.0, nullptr);
        source.getStateInformation (bytes);
    }

    auto restored = std::make_unique<QuorlinAudioProcessor>();
    restored->setStateInformation (bytes.getData(), (int) bytes.getSize());

    // hostParams values are in user units, not normalised.
    EXPECT_FLOAT_EQ (restored->hostParams[QuorlinAudioProcessor::resolutionParam]->value, 100.0f);
    EXPECT_FLOAT_EQ (restored->hostParams[QuorlinAudioProcessor::gainParam]->value, 0.0f);
    EXPECT_FLOAT_EQ (restored->hostParams[QuorlinAudioProcessor::listenParam]->value, 1.0f);
    // firstBandParam + 8 is the 4 kHz band, the ninth counted from 15.6 Hz.
    EXPECT_FLOAT_EQ (restored->hostParams[QuorlinAudioProcessor::firstBandParam + 8]->value, -12.0f);
    EXPECT_NEAR (restored->computeMakeupTarget(), 1.0f, 1.0e-4f);
}

TEST_F (QuorlinAudioProcessorTest, NewInstancesStartFromTheUsersInitPresetWithAMatchingMakeup)
{
    {
        QuorlinAudioProcessor first;
        // Constructing the first instance writes an Init preset file for this fresh user.
        ASSERT_TRUE (initFile().existsAsFile());

        first.paramsTree.setProperty (QuorlinIdentifiers::resolution, 100.0, nullptr);
        first.paramsTree.setProperty (hvk::id::gain, 0.0, nullptr);
        // Overwriting the Init preset with 100 % and 0 dB lets the second instance be checked
        // against a makeup of 1.
        ASSERT_TRUE (first.exportPresetFile (initFile()).wasOk());
    }

    auto second = std::make_unique<QuorlinAudioProcessor>();

    EXPECT_DOUBLE_EQ (static_cast<double> (second->paramsTree[QuorlinIdentifiers::resolution]), 100.0);
    EXPECT_FLOAT_EQ (second->hostParams[QuorlinAudioProcessor::gainParam]->value, 0.0f);
    EXPECT_NEAR (second->computeMakeupTarget(), 1.0f, 1.0e-4f);
}

namespace
{
    /** The saved state with an unknown property, which a restore keeps, at
        the end of its params node, padded so that the state is written in
        `size` bytes: the last attribute grows the text byte for byte. */
    juce::MemoryBlock stateWrittenIn (const juce::MemoryBlock& saved, size_t size)
    {
        // Parsed from the saved bytes, given an empty padding property, written once to measure
        // its size, then padded with one 'a' per missing byte and written again.
        auto state = hvk::parseStateBytes (saved.getData(), saved.getSize());
        auto params = state.getChildWithName (hvk::id::params);
        params.setProperty ("padding", juce::String(), nullptr);

        juce::MemoryBlock bytes;
        hvk::writeStateBytes (state, bytes, true);
        params.setProperty ("padding", juce::String::repeatedString ("a", (int) (size - bytes.getSize())), nullptr);
        hvk::writeStateBytes (state, bytes, true);
        return bytes;
    }

    std::vector<float> parameterValues (QuorlinAudioProcessor& processor)
    {
        std::vector<float> values;
        // Normalised values in host order, so two processors can be compared parameter by
        // parameter.
        for (const auto* param : processor.getParameters())
            values.push_back (param->getValue());
        return values;
    }
} // namespace

// A state 2 bytes under the readers' limit was accepted; once the host had
// moved the 15 parameters, the next save took 16,777,426 bytes, which every
// later restore refused, so the session reopened at the defaults. A state is
// now accepted only while it leaves room for every parameter's value and the
// texts the editor takes at their longest, and then whatever is moved or typed
// next is saved in a form the next restore reads.
TEST_F (QuorlinAudioProcessorTest, AStateNearTheSizeLimitIsRefusedOrSavedReadablyWhateverIsMovedOrTypedNext)
{
    struct Case
    {
        const char* what;
        size_t size;
        bool accepted;
    };

    // Two bytes under and 100,000 bytes under leave too little room for what may be moved or typed
    // next; 200,000 bytes under is enough.
    const Case cases[] = {
        { "two bytes under the limit", hvk::largestDocumentBytes - 2, false },
        { "no room for the longest description", hvk::largestDocumentBytes - 100000, false },
        { "room for every value at its longest", hvk::largestDocumentBytes - 200000, true },
    };

    juce::MemoryBlock saved;
    {
        QuorlinAudioProcessor source;
        for (auto* param : source.getParameters())
            param->setValue (0.25f);
        source.getStateInformation (saved);
    }

    // U+10FFFD takes four bytes in UTF-8, the most any character takes, so repeating it gives the
    // longest text for a given count of characters.
    const auto widest = juce::String::charToString (0x10fffd);

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        const auto bytes = stateWrittenIn (saved, c.size);
        // The padded state must land on the case's size exactly, or the case would test some other
        // size.
        ASSERT_EQ (bytes.getSize(), c.size);

        QuorlinAudioProcessor processor;
        // A snapshot of the fresh tree, to show that a refused state changes nothing.
        const auto before = processor.pluginData.createCopy();
        processor.setStateInformation (bytes.getData(), (int) bytes.getSize());

        // The padding property reaches the live tree only when the state is accepted.
        EXPECT_EQ (processor.paramsTree.hasProperty ("padding"), c.accepted);
        if (! c.accepted)
        {
            EXPECT_TRUE (processor.pluginData.isEquivalentTo (before));
            continue;
        }

        // The host moves every parameter to a value written at length; the
        // user types the longest name and description.
        juce::Random random (3);
        // A fixed seed keeps the moved values the same on every run.
        for (auto* param : processor.getParameters())
            param->setValue (random.nextFloat());
        // Name and description at their longest allowed length, in the widest characters.
        processor.paramsTree.setProperty (hvk::id::progname, juce::String::repeatedString (widest, hvk::longestPresetNameLength), nullptr);
        processor.paramsTree.setProperty (hvk::id::presetdesc, juce::String::repeatedString (widest, hvk::longestDescriptionLength), nullptr);

        juce::MemoryBlock again;
        processor.getStateInformation (again);
        // Whatever was moved or typed, the new save must stay within the readers' limit.
        EXPECT_LE (again.getSize(), hvk::largestDocumentBytes);

        QuorlinAudioProcessor reopened;
        reopened.setStateInformation (again.getData(), (int) again.getSize());
        EXPECT_TRUE (reopened.paramsTree.hasProperty ("padding"));
        // The reopened processor must read back every parameter and the full description instead
        // of falling back to defaults.
        EXPECT_EQ (parameterValues (reopened), parameterValues (processor));
        EXPECT_EQ (reopened.paramsTree[hvk::id::presetdesc], processor.paramsTree[hvk::id::presetdesc]);
    }
}
