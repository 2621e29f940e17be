// What a user changes in the editor of the built VST3 and LV2 reaches the
// host that shows it: the editor in a window of JUCE's own hosts, worked with
// real X mouse and key events, and the host's value of the parameter
// afterwards compared with what the plug-in holds.
#include "host/HostedEditorInput.h"
#include "host/HostedRender.h"
#include "host/PluginHost.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <functional>
#include <vector>

namespace
{
    using namespace quorlin::test;
    using Point = juce::Point<float>;

    // Places in the editor's design units (600 × 250).
    const Point enableSwitch { 586.0f, 14.0f };
    const Point listenSwitch { 37.0f, 219.0f };
    const Point resolutionKnob { 37.0f, 151.0f };
    const Point gainKnob { 37.0f, 78.0f };
    const Point undoButton { 433.0f, 14.0f };
    const Point redoButton { 453.0f, 14.0f };
    const Point nextPresetButton { 409.0f, 14.0f };
    const Point presetName { 258.9f, 14.4f };
    const Point descriptionButton { 207.0f, 14.0f }; ///< the preset bar's "i"
    const juce::Rectangle<float> redoButtonArea { 443.0f, 4.0f, 20.0f, 20.0f };
    const Point clearSpot { 37.0f, 240.0f }; ///< under the knobs: nothing there shows a hover

    /** The handle of band `band` (0 = 15.6 Hz … 10 = 16 kHz) at 0 dB: the
        frequency view spans 12 Hz to 20 kHz logarithmically over x = 75 … 600,
        and 0 dB lies at y = 132.6. */
    Point bandHandle (int band)
    {
        const auto frequency = 15.625 * std::pow (2.0, band);
        const auto x = 75.0 + 525.0 * std::log (frequency / 12.0) / std::log (20000.0 / 12.0);
        return { (float) x, 132.6f };
    }

    constexpr int bypassParam = 0;
    constexpr int blockSize = 256;

    /** The values the host shows, then the same once the plug-in's own state has
        been restored into it, which makes every format tell the host every
        value afresh: the second are what the plug-in holds. */
    struct HostAndPlugin
    {
        std::vector<float> host, plugin;
    };

    HostAndPlugin readBack (juce::AudioPluginInstance& instance, PluginFormatKind kind)
    {
        settle (instance, blockSize);
        settle (instance, blockSize);
        HostAndPlugin result;
        result.host = ownValues (instance, kind);

        juce::MemoryBlock state;
        instance.getStateInformation (state);
        instance.setStateInformation (state.getData(), (int) state.getSize());
        settle (instance, blockSize);
        settle (instance, blockSize);
        result.plugin = ownValues (instance, kind);
        return result;
    }

    /** The host's side of an edit: the hosted instance, played as a host
        plays it while the edit's effects travel. */
    struct Host
    {
        juce::AudioPluginInstance& plugin;
        PluginFormatKind kind;

        float value (int index) const
        {
            auto* param = ownParameter (plugin, kind, index);
            return param != nullptr ? param->getValue() : -1.0f;
        }

        /** Waits until the host's value of parameter `index` is other than
            `from`: the plug-in has taken the edit and told the host. */
        bool hearsChange (int index, float from)
        {
            return settleUntil (plugin, blockSize, [&] { return value (index) != from; });
        }
    };

    /** Counts the change gestures the host hears of on one parameter. */
    struct GestureCounter : juce::AudioProcessorParameter::Listener
    {
        void parameterValueChanged (int, float) override {}
        void parameterGestureChanged (int, bool starting) override { ++(starting ? begun : ended); }

        std::atomic<int> begun { 0 }, ended { 0 };
    };

    /** An edit in the editor; it may wait for what its own steps need. */
    using Edit = std::function<void (HostedEditorInput&, Host&)>;

    class EditorEditsReachHostTest : public ::testing::TestWithParam<PluginFormatKind>
    {
    protected:
        void SetUp() override
        {
            juce::String error;
            plugin = loadQuorlin (GetParam(), error);
            ASSERT_NE (plugin, nullptr) << error;
            prepareHosted (*plugin, 48000.0, blockSize);
            settle (*plugin, blockSize);
        }

        void TearDown() override
        {
            if (plugin != nullptr)
                plugin->releaseResources();
        }

        /** Runs `edit` on the shown editor, waits until the host's value of
            parameter `index` moves, and checks that it equals the plug-in's. */
        void expectHostFollows (const juce::String& what, int index, const Edit& edit)
        {
            SCOPED_TRACE (what.toStdString());
            const auto before = ownValues (*plugin, GetParam());

            {
                ShownEditor shown (*plugin);
                ASSERT_NE (shown.editor, nullptr);
                HostedEditorInput input (*shown.editor);
                ASSERT_TRUE (input.isReady()) << input.describe();
                Host host { *plugin, GetParam() };
                edit (input, host);
                EXPECT_TRUE (host.hearsChange (index, before[(size_t) index])) << "the host's value never moved";
                values = readBack (*plugin, GetParam());
            }

            const auto i = (size_t) index;
            EXPECT_NE (values.plugin[i], before[i]) << "the edit did not change the parameter";
            EXPECT_NEAR (values.host[i], values.plugin[i], 1.0e-5f) << "the host did not hear of the edit";
        }

        std::unique_ptr<juce::AudioPluginInstance> plugin;
        HostAndPlugin values;
    };

    /** A change of each of the fifteen parameters in the editor. */
    struct ParameterEdit
    {
        const char* name;
        int index;
        Edit edit;
    };

    /** Two turns of the gain knob that the editor keeps as two undo steps.
        The editor joins edits less than half a second apart into one step:
        each turn is followed by more than that, counted from when the host
        heard of it, by which time the plug-in had taken it. */
    void twoWheelSteps (HostedEditorInput& input, Host& host)
    {
        for (int turn = 0; turn < 2; ++turn)
        {
            const auto before = host.value (gainParam);
            input.wheel (gainKnob, 2);
            ASSERT_TRUE (host.hearsChange (gainParam, before)) << "turn " << turn;
            pump (600);
        }
    }

    /** Clicks the undo button and waits until the host hears the undo and the
        redo button shows that it can redo. */
    void undoThenWaitForRedo (HostedEditorInput& input, Host& host)
    {
        input.hover (clearSpot);
        const auto redoLook = input.look (redoButtonArea);
        const auto before = host.value (gainParam);
        input.click (undoButton);
        ASSERT_TRUE (host.hearsChange (gainParam, before)) << "undo";
        input.hover (clearSpot);
        ASSERT_TRUE (settleUntil (host.plugin, blockSize, [&] { return input.look (redoButtonArea) != redoLook; }))
            << "the redo button never showed that it can redo";
    }

    std::vector<ParameterEdit> parameterEdits()
    {
        std::vector<ParameterEdit> edits {
            { "enable switch (Bypass)", bypassParam, [] (auto& in, auto&) { in.click (enableSwitch); } },
            { "listen switch (Listen Delta)", listenParam, [] (auto& in, auto&) { in.click (listenSwitch); } },
            { "resolution knob (Resolution)", resolutionParam, [] (auto& in, auto&) { in.wheel (resolutionKnob, 3); } },
            { "gain knob (Master Gain)", gainParam, [] (auto& in, auto&) { in.wheel (gainKnob, 3); } },
        };

        for (int band = 0; band < 11; ++band)
            edits.push_back ({ "band handle", firstBandParam + band,
                               [band] (auto& in, auto&) { in.wheel (bandHandle (band), 3); } });

        return edits;
    }
} // namespace

TEST_P (EditorEditsReachHostTest, EachParameterChangedInTheEditorReachesTheHost)
{
    for (const auto& edit : parameterEdits())
        expectHostFollows (juce::String (edit.name) + " " + juce::String (edit.index), edit.index, edit.edit);
}

TEST_P (EditorEditsReachHostTest, EveryWayOfChangingTheGainInTheEditorReachesTheHost)
{
    // A second preset beside the Init preset that every new instance loads:
    // the preset bar's next arrow loads it.
    const auto presets = juce::File (std::getenv ("XDG_CONFIG_HOME")).getChildFile ("Havelund/com.havelund.quorlin/Presets");
    const auto init = presets.getChildFile ("Init.qrlnpreset");
    ASSERT_TRUE (init.existsAsFile());
    auto loud = juce::parseXML (init);
    ASSERT_NE (loud, nullptr);
    auto* params = loud->getChildByName ("params");
    ASSERT_NE (params, nullptr);
    params->setAttribute ("gain", 9.0);
    ASSERT_TRUE (loud->writeTo (presets.getChildFile ("Loud.qrlnpreset")));

    const std::vector<std::pair<juce::String, Edit>> ways {
        { "drag", [] (auto& in, auto&) { in.drag (gainKnob, gainKnob.translated (0.0f, -30.0f)); } },
        { "wheel", [] (auto& in, auto&) { in.wheel (gainKnob, -4); } },
        { "typed value", [] (auto& in, auto&) {
             in.click (gainKnob, 2);
             EXPECT_TRUE (in.typeAndReturn ("-20")) << "the keyboard never went to the plug-in's window";
         } },
        { "reset with Alt-click", [] (auto& in, auto&) { in.altClick (gainKnob); } },
        { "undo", [] (auto& in, auto& host) {
             twoWheelSteps (in, host);
             in.click (undoButton);
         } },
        { "redo", [] (auto& in, auto& host) {
             twoWheelSteps (in, host);
             undoThenWaitForRedo (in, host);
             in.click (redoButton);
         } },
        { "next preset", [] (auto& in, auto&) { in.click (nextPresetButton); } },
    };

    for (const auto& [name, edit] : ways)
        expectHostFollows (name, gainParam, edit);
}

TEST_P (EditorEditsReachHostTest, ADragOnTheGainKnobIsOneGestureForTheHost)
{
    if (GetParam() == PluginFormatKind::lv2)
        GTEST_SKIP() << "LV2 has no change gestures for parameters that are LV2 properties";

    auto* gain = ownParameter (*plugin, GetParam(), gainParam);
    ASSERT_NE (gain, nullptr);
    GestureCounter gestures;
    gain->addListener (&gestures);

    {
        ShownEditor shown (*plugin);
        ASSERT_NE (shown.editor, nullptr);
        HostedEditorInput input (*shown.editor);
        ASSERT_TRUE (input.isReady()) << input.describe();
        input.drag (gainKnob, gainKnob.translated (0.0f, -30.0f));
        // The plug-in ends the gesture once the pointer has rested.
        EXPECT_TRUE (settleUntil (*plugin, blockSize, [&] { return gestures.ended.load() > 0; }))
            << "the gesture never ended";
        // A second gesture, were the drag cut in two, would follow at once.
        settle (*plugin, blockSize);
    }

    gain->removeListener (&gestures);
    EXPECT_EQ (gestures.begun.load(), 1);
    EXPECT_EQ (gestures.ended.load(), 1);
}

/** Counts the times the hosted instance tells its host that its saved state changed. */
struct StateChangeCounter : juce::AudioProcessorListener
{
    void audioProcessorParameterChanged (juce::AudioProcessor*, int, float) override {}

    void audioProcessorChanged (juce::AudioProcessor*, const ChangeDetails& details) override
    {
        if (details.nonParameterStateChanged)
            ++changes;
    }

    std::atomic<int> changes { 0 };
};

// LV2 hosts that take no parameter change from a plug-in still need to know
// that its state changed; the host's own values are no news to it.
TEST (EditorEditsReachHostLv2, AnEditInTheEditorTellsTheHostThatTheStateChanged)
{
    juce::String error;
    auto plugin = loadQuorlin (PluginFormatKind::lv2, error);
    ASSERT_NE (plugin, nullptr) << error;
    prepareHosted (*plugin, 48000.0, blockSize);
    settle (*plugin, blockSize);

    StateChangeCounter counter;
    plugin->addListener (&counter);

    auto* gain = ownParameter (*plugin, PluginFormatKind::lv2, gainParam);
    ASSERT_NE (gain, nullptr);
    // As automation playing back would.
    for (const auto value : { 0.3f, 0.35f, 0.4f })
    {
        gain->setValueNotifyingHost (value);
        settle (*plugin, blockSize);
    }

    settle (*plugin, blockSize);
    EXPECT_EQ (counter.changes.load(), 0) << "a value from the host came back as a change of state";

    {
        ShownEditor shown (*plugin);
        ASSERT_NE (shown.editor, nullptr);
        HostedEditorInput input (*shown.editor);
        ASSERT_TRUE (input.isReady()) << input.describe();
        input.wheel (gainKnob, 2);
        settleUntil (*plugin, blockSize, [&] { return counter.changes.load() > 0; });
    }

    EXPECT_GE (counter.changes.load(), 1) << "the host did not hear that the state changed";
    plugin->removeListener (&counter);
    plugin->releaseResources();
}

namespace
{
    /** Whether the plug-in's own state inside what the host saves holds
        `text`: the VST3 host keeps it as the base64 component state of its
        XML, the LV2 host as a quoted base64 string after its "StateString"
        key. The plug-in writes its state as XML text. */
    bool hostSavedStateHolds (juce::AudioPluginInstance& plugin, PluginFormatKind kind, const juce::String& text)
    {
        juce::MemoryBlock hostState;
        plugin.getStateInformation (hostState);
        juce::String encoded;

        if (kind == PluginFormatKind::vst3)
        {
            const auto xml = juce::AudioProcessor::getXmlFromBinary (hostState.getData(), (int) hostState.getSize());
            if (const auto* component = xml != nullptr ? xml->getChildByName ("IComponent") : nullptr)
                encoded = component->getAllSubText();
        }
        else
        {
            const auto turtle = hostState.toString();
            const auto open = turtle.indexOfChar (std::max (0, turtle.indexOf ("StateString")), '"');
            encoded = open >= 0 ? turtle.substring (open + 1, turtle.indexOfChar (open + 1, '"')) : juce::String();
        }

        juce::MemoryBlock own;
        return own.fromBase64Encoding (encoded) && own.toString().contains (text);
    }
} // namespace

// The preset's name and description are no parameters, yet the host must
// save them: typed into the editor, they tell the host that the state
// changed (Ardour then marks its session modified). A state the host
// restores is its own and no such news: the session it has just opened
// must not show modified.
TEST_P (EditorEditsReachHostTest, TextsTypedInTheEditorTellTheHostThatTheStateChangedAndARestoreDoesNot)
{
    juce::MemoryBlock opened;
    plugin->getStateInformation (opened);

    StateChangeCounter counter;
    plugin->addListener (&counter);

    const std::vector<std::pair<const char*, std::function<void (HostedEditorInput&)>>> edits {
        { "preset name", [] (auto& in) {
             in.click (presetName, 2);
             EXPECT_TRUE (in.typeAndReturn ("renamed")) << "the keyboard never went to the plug-in's window";
         } },
        // The description keeps Return as a new line and closes with a click outside.
        { "description", [] (auto& in) {
             in.click (descriptionButton);
             EXPECT_TRUE (in.typeAndReturn ("described")) << "the keyboard never went to the plug-in's window";
             in.click (clearSpot);
         } },
    };

    {
        ShownEditor shown (*plugin);
        ASSERT_NE (shown.editor, nullptr);
        HostedEditorInput input (*shown.editor);
        ASSERT_TRUE (input.isReady()) << input.describe();

        for (const auto& [what, edit] : edits)
        {
            SCOPED_TRACE (what);
            counter.changes = 0;
            edit (input);
            EXPECT_TRUE (settleUntil (*plugin, blockSize, [&] { return counter.changes.load() > 0; }))
                << "the host did not hear that the state changed";
        }

        EXPECT_TRUE (settleUntil (*plugin, blockSize, [&] { return hostSavedStateHolds (*plugin, GetParam(), "described"); }))
            << "the typed description is not in the state the host saves";
        EXPECT_TRUE (hostSavedStateHolds (*plugin, GetParam(), "progname=\"renamed\""))
            << "the typed name is not in the state the host saves";
    }

    counter.changes = 0;
    plugin->setStateInformation (opened.getData(), (int) opened.getSize());
    EXPECT_TRUE (settleUntil (*plugin, blockSize, [&] { return hostSavedStateHolds (*plugin, GetParam(), "progname=\"Init\""); }))
        << "the restore did not bring the name back";
    // News of the restore would come with the plug-in's next ticks.
    for (int i = 0; i < 4; ++i)
        settle (*plugin, blockSize);
    EXPECT_EQ (counter.changes.load(), 0) << "the host's own restore came back as a change of state";

    plugin->removeListener (&counter);
}

INSTANTIATE_TEST_SUITE_P (Formats, EditorEditsReachHostTest,
                          ::testing::Values (PluginFormatKind::vst3, PluginFormatKind::lv2),
                          [] (const auto& testInfo) { return formatName (testInfo.param); });
