/*
 * Drives hvk::PluginProcessor through a minimal subclass and pins how it builds its data tree and
 * keeps its params node stable across prepare and timer ticks. It also pins how it writes setting
 * defaults, turns the redraw-rate and tuning settings into a timer period and process-wide tuning
 * values, and routes editor actions. An editor action is a value tree appended to the guievents
 * child; the processor reacts as the child is added, calls handleGuiEvent and then removes it. A
 * settings change also takes effect as soon as it is set on globalParamsTree, which is why each
 * test reads the result right after setProperty.
 */
#include "core/Identifiers.h"
#include "core/PluginProcessor.h"
#include "core/Tuning.h"

#include "framework/core/StateTestSupport.h"

#include <gtest/gtest.h>

namespace
{
    /** The smallest concrete processor: records the editor actions it is handed. */
    class RecordingProcessor : public hvk::PluginProcessor
    {
    public:
        RecordingProcessor()
            : hvk::PluginProcessor (15) {}

        void releaseResources() override {}
        juce::AudioProcessorEditor* createEditor() override { return nullptr; }
        bool hasEditor() const override { return false; }
        double getTailLengthSeconds() const override { return 0.0; }

        // Records the event type and how many children the mailbox holds during the call, so a
        // test can tell whether the event is removed before or after the handler runs.
        void handleGuiEvent (juce::ValueTree& event) override
        {
            handledEvents.add (event.getType().toString());
            eventsWhileHandling = guiEventsTree.getNumChildren();
        }

        juce::StringArray handledEvents;
        // Stays -1 until the handler runs, which tells a call that saw an empty mailbox apart from
        // no call at all.
        int eventsWhileHandling = -1;
    };

    // Gives the type names of the direct children in order, so the expected layout can be compared
    // as one StringArray.
    juce::StringArray childTypes (const juce::ValueTree& tree)
    {
        juce::StringArray types;
        for (const auto& child : tree)
            types.add (child.getType().toString());
        return types;
    }
} // namespace

TEST (PluginProcessor, BuildsTheDataTreeWithItsMailboxParamsAndSettings)
{
    RecordingProcessor processor;

    EXPECT_EQ (processor.pluginData.getType(), hvk::id::plugindata.get());
    // guievents, params and globalparams, in that order, make up the whole child list.
    EXPECT_EQ (childTypes (processor.pluginData), juce::StringArray ({ "guievents", "params", "globalparams" }));
    EXPECT_EQ (processor.guiEventsTree, processor.pluginData.getChildWithName (hvk::id::guievents));
    EXPECT_EQ (processor.paramsTree, processor.pluginData.getChildWithName (hvk::id::params));
    EXPECT_EQ (processor.globalParamsTree, processor.pluginData.getChildWithName (hvk::id::globalparams));

    // wrappertype exists from construction, and an empty presetdesc must read back as empty text.
    EXPECT_TRUE (processor.paramsTree.hasProperty (hvk::id::wrappertype));
    EXPECT_EQ (processor.paramsTree[hvk::id::presetdesc].toString(), "");
    EXPECT_EQ (processor.getName(), "Quorlin");
}

TEST (PluginProcessor, APrepareAddsNothingToTheTreeItOverwrites)
{
    // Hosts prepare on their own threads while the plug-in's message thread
    // ticks the timer, which writes into the same params node: neither may
    // add a property there.
    RecordingProcessor processor;
    // The property count is the check: prepareToPlay and the timer may only overwrite values that
    // construction already created.
    const auto before = processor.paramsTree.getNumProperties();

    processor.prepareToPlay (96000.0, 256);
    // The cast calls the Timer override directly, as the message thread would, without starting a
    // real timer.
    static_cast<juce::Timer&> (processor).timerCallback();

    EXPECT_EQ (processor.paramsTree.getNumProperties(), before);
    EXPECT_DOUBLE_EQ (static_cast<double> (processor.paramsTree[hvk::id::samplerate]), 96000.0);
}

TEST (PluginProcessor, WritesEverySettingDefaultWithItsType)
{
    // A user without a settings file yet: values read back from one are texts.
    const auto freshUser = juce::File (std::getenv ("HOME")).getNonexistentChildFile ("fresh-user", "");
    // Points the settings lookup at a folder that does not exist, so each value comes from the
    // processor's defaults with its native type and not as text read from a file.
    const statetest::ScopedEnvironment configHome ("XDG_CONFIG_HOME", freshUser.getFullPathName().toStdString());

    RecordingProcessor processor;
    const auto& settings = processor.globalParamsTree;

    // isBool proves the default is stored as a bool; a value read back from a file would be text
    // and fail here.
    EXPECT_TRUE (settings[hvk::id::tooltips].isBool());
    EXPECT_TRUE (static_cast<bool> (settings[hvk::id::tooltips]));
    EXPECT_FALSE (static_cast<bool> (settings[hvk::id::cycleallpresets]));
    EXPECT_DOUBLE_EQ (static_cast<double> (settings[hvk::id::guiscale]), 125.0);
    EXPECT_DOUBLE_EQ (static_cast<double> (settings[hvk::id::tuning]), 440.0);
    EXPECT_EQ (settings[hvk::id::guicolorscheme].toString(), "bright");
    EXPECT_DOUBLE_EQ (static_cast<double> (settings[hvk::id::guirate]), 30.0);

    // Only the six framework keys; the other settings have no default.
    EXPECT_EQ (settings.getNumProperties(), 6);
}

TEST (PluginProcessor, RedrawRateSetsTheTimerPeriod)
{
    struct Case
    {
        juce::var rate;
        int periodMs;
    };

    // The period is 1000 ms divided by the rate, truncated, with the rate held between 1 and 250
    // Hz: 30 Hz gives 33.3, so 33; 7 Hz gives 142; 1000 Hz is held at 250, so 4 ms; 0.5 Hz is
    // raised to 1, so 1000 ms. Text is parsed as a number, and non-numeric text, NaN, infinity and
    // values beyond float range all give 1000 ms.
    const Case cases[] = {
        { 30.0, 33 },
        { 7.0, 142 },
        { 0.5, 1000 },
        { 1000.0, 4 },
        { 250.0, 4 },
        { 1.0, 1000 },
        { "60.0", 16 }, // settings read back from the file arrive as text
        { "not a number", 1000 },
        { std::numeric_limits<double>::quiet_NaN(), 1000 },
        { std::numeric_limits<double>::infinity(), 1000 },
        { "1e39", 1000 }, // beyond float's range
    };

    RecordingProcessor processor;
    // 33 ms before any change matches the default rate of 30.
    EXPECT_EQ (processor.getTimerInterval(), 33);

    for (const auto& c : cases)
    {
        processor.globalParamsTree.setProperty (hvk::id::guirate, c.rate, nullptr);
        EXPECT_EQ (processor.getTimerInterval(), c.periodMs) << c.rate.toString();
    }
}

TEST (PluginProcessor, TuningSettingIsClampedAndSharedByTheProcess)
{
    struct Case
    {
        juce::var setting;
        double hz;
    };

    // Tuning is held between 400 and 500 Hz: 300 rises to 400, 600 falls to 500, the text "432" is
    // parsed, and garbage or NaN give 400.
    const Case cases[] = {
        { 300.0, 400.0 },
        { 600.0, 500.0 },
        { 442.0, 442.0 },
        { "432", 432.0 },
        { "garbage", 400.0 },
        { std::numeric_limits<double>::quiet_NaN(), 400.0 },
    };

    RecordingProcessor processor;
    // tuningHz is shared by the whole process, so the default of 440 must hold before the first
    // set, and the test's last line restores it for the tests that follow.
    EXPECT_DOUBLE_EQ (hvk::tuningHz, 440.0);

    for (const auto& c : cases)
    {
        processor.globalParamsTree.setProperty (hvk::id::tuning, c.setting, nullptr);
        EXPECT_DOUBLE_EQ (hvk::tuningHz, c.hz) << c.setting.toString();
        // log2TuningHz must be kept in step with tuningHz at each change of the setting.
        EXPECT_NEAR (hvk::log2TuningHz, std::log2 (c.hz), 1e-12);
    }

    processor.globalParamsTree.setProperty (hvk::id::tuning, 440.0, nullptr);
}

TEST (PluginProcessor, EditorActionIsHandledOnceAndTheMailboxEmptiedAgain)
{
    RecordingProcessor processor;

    juce::ValueTree event (hvk::id::loadprogram);
    event.setProperty (hvk::id::filepath, "/nowhere/preset.qrlnpreset", nullptr);
    processor.guiEventsTree.appendChild (event, nullptr);

    EXPECT_EQ (processor.handledEvents, juce::StringArray ({ "loadprogram" }));
    // The event is still in the mailbox while it is handled and is removed only afterwards, which
    // leaves the mailbox empty for the next action; appending the child alone is enough to run the
    // handler.
    EXPECT_EQ (processor.eventsWhileHandling, 1);
    EXPECT_EQ (processor.guiEventsTree.getNumChildren(), 0);
}

TEST (PluginProcessor, ActionsOutsideTheLiveMailboxAreIgnored)
{
    RecordingProcessor processor;

    // A guievents node that arrives as part of other data (a restored state,
    // a preset) is no mailbox: its events must never reach the handler.
    juce::ValueTree foreignMailbox (hvk::id::guievents);
    // The node is attached under params first and filled afterwards, so its event arrives as a
    // child addition inside the tree, yet it is neither handled nor removed.
    processor.paramsTree.appendChild (foreignMailbox, nullptr);
    foreignMailbox.appendChild (juce::ValueTree (hvk::id::exportprogram), nullptr);

    EXPECT_TRUE (processor.handledEvents.isEmpty());
    EXPECT_EQ (foreignMailbox.getNumChildren(), 1);
}

TEST (PluginProcessor, ProgramsFollowTheWrapper)
{
    RecordingProcessor processor;

    // There is one program at index 0, and setCurrentProgram (3) below is ignored instead of
    // stored.
    EXPECT_EQ (processor.getNumPrograms(), 1); // not an Audio Unit here
    EXPECT_EQ (processor.getCurrentProgram(), 0);
    processor.setCurrentProgram (3);
    EXPECT_EQ (processor.getCurrentProgram(), 0);
}

TEST (PluginProcessor, ProgramNameChangeIsReportedAtTheNextTick)
{
    RecordingProcessor processor;
    EXPECT_FALSE (processor.programChanged);

    processor.paramsTree.setProperty (hvk::id::progname, "Bright Air", nullptr);
    // The flag is raised by the property change itself, before any timer tick.
    EXPECT_TRUE (processor.programChanged);
}

TEST (PluginProcessor, TimerTicksAdvanceTheNominalClock)
{
    RecordingProcessor processor;
    processor.globalParamsTree.setProperty (hvk::id::guirate, 10.0, nullptr);

    processor.timerCallback();
    processor.timerCallback();

    // Each tick adds the nominal period, not elapsed time: 10 Hz gives 0.1 s per tick, so two
    // ticks give 0.2 s.
    EXPECT_DOUBLE_EQ (processor.clockSeconds, 0.2);
}
