/*
 * Tests how hvk::PluginProcessor's host parameters relate to its ValueTree state. It covers
 * reserved slots that the product binds to tree properties with bindHostParam, and names, steps
 * and texts drawn from each range. It also covers gestures reported to the host around tree edits,
 * and the queue that carries host values from any thread into the tree. ParamProcessor binds three
 * of four slots and stops the timer, so tests drive timerCallback themselves through tickAt after
 * setting clockSeconds. HostRecorder logs, in order, what the host would hear, while
 * PropertyWatcher counts tree writes and whether each ran on the message thread.
 */
#include "core/GlobalRanges.h"
#include "core/Identifiers.h"
#include "core/PluginProcessor.h"

#include <gtest/gtest.h>

#include <chrono>
#include <limits>
#include <mutex>
#include <thread>

namespace
{
    const juce::Identifier levelId ("level");
    const juce::Identifier bandId ("band");
    const juce::Identifier bandsNode ("bands");

    /** A product-like processor that binds three of its four reserved parameters itself. */
    class ParamProcessor : public hvk::PluginProcessor
    {
    public:
        // Asks the base for four host parameter slots; slots 0 to 2 are bound below and slot 3
        // stays reserved.
        ParamProcessor()
            : hvk::PluginProcessor (4)
        {
            // Ticks are driven by the tests, with the clock under their control.
            stopTimer();

            // The range's lower end, -140, is shown as a named text instead of a number;
            // HostTextsComeFromTheRange reads it back both ways.
            levelRange.unit = "dB";
            levelRange.addValueName (-140.0f, juce::String (juce::CharPointer_UTF8 ("-\xe2\x88\x9e")));

            // Each property is set before its binding, since the bound parameter starts from the
            // tree's current value (-6 for level).
            paramsTree.setProperty (levelId, -6.0, nullptr);
            paramsTree.setProperty (hvk::id::bypass, false, nullptr);
            bandsTree = juce::ValueTree (bandsNode);
            bandsTree.setProperty (bandId, 0.0, nullptr);
            // Appending bandsTree under pluginData puts band in the saved state and in the
            // reference copy finishStartUp takes.
            pluginData.appendChild (bandsTree, nullptr);

            // The last argument is the slot index; band uses the same range as level but lives in
            // a different tree.
            level = bindHostParam (paramsTree, levelId, &levelRange, "Master Gain", "MastGain", 0);
            bypass = bindHostParam (paramsTree, hvk::id::bypass, hvk::pr::onOff, "Bypass", "", 1);
            band = bindHostParam (bandsTree, bandId, &levelRange, "Resolution", "Reso", 2);
        }

        /** What initialiseState does for gestures: from now on changes are the user's. */
        void finishStartUp() { referenceState = pluginData.createCopy(); }

        void releaseResources() override {}
        juce::AudioProcessorEditor* createEditor() override { return nullptr; }
        bool hasEditor() const override { return false; }
        double getTailLengthSeconds() const override { return 0.0; }

        // The clock is set before the callback so its gesture timing sees the given time.
        void tickAt (double seconds)
        {
            clockSeconds = seconds;
            timerCallback();
        }

        // toNormalised raises the linear proportion to the fourth power. For example, -6 is
        // 134/164 ≈ 0.8171 of the way up, and 0.8171^4 ≈ 0.4457, the default the tests expect. The
        // other way, 0.5 gives 0.5^0.25 ≈ 0.8409, so -140 + 164 × 0.8409 ≈ -2.093.
        hvk::ParameterRangePower levelRange { -140.0f, 24.0f, 0.25f };
        juce::ValueTree bandsTree;
        hvk::HostParam* level = nullptr;
        hvk::HostParam* bypass = nullptr;
        hvk::HostParam* band = nullptr;
    };

    /** Stands in for the plug-in wrapper: what the host hears, in order. */
    struct HostRecorder : juce::AudioProcessorListener
    {
        // Called for each value the processor sends to the host; lastValue keeps the normalised
        // value of the newest one.
        void audioProcessorParameterChanged (juce::AudioProcessor*, int index, float value) override
        {
            record ("change " + juce::String (index));
            lastValue = value;
        }

        void audioProcessorChanged (juce::AudioProcessor*, const ChangeDetails& details) override
        {
            // Counts only pure program changes, so parameter-info or latency updates don't raise
            // the count.
            if (details.programChanged && ! details.parameterInfoChanged && ! details.latencyChanged)
                ++programChanges;
        }

        void audioProcessorParameterChangeGestureBegin (juce::AudioProcessor*, int index) override
        {
            record ("begin " + juce::String (index));
        }

        void audioProcessorParameterChangeGestureEnd (juce::AudioProcessor*, int index) override
        {
            record ("end " + juce::String (index));
        }

        void record (const juce::String& event)
        {
            // Host notifications can arrive on other threads, so the log is guarded by the mutex.
            const std::lock_guard<std::mutex> lock (mutex);
            events.add (event);
        }

        // Returns the events since the previous take and clears them, so each check sees only what
        // happened after the last one.
        juce::StringArray take()
        {
            const std::lock_guard<std::mutex> lock (mutex);
            auto taken = events;
            events.clear();
            return taken;
        }

        std::mutex mutex;
        juce::StringArray events;
        float lastValue = -1.0f;
        int programChanges = 0;
    };

    /** Counts the writes of one property and where they happened. */
    struct PropertyWatcher : juce::ValueTree::Listener
    {
        // Listens on the given tree from construction until destruction, and holds its own
        // reference to that tree.
        PropertyWatcher (juce::ValueTree treeToWatch, const juce::Identifier& property)
            : tree (std::move (treeToWatch)), id (property)
        {
            tree.addListener (this);
        }

        ~PropertyWatcher() override { tree.removeListener (this); }

        void valueTreePropertyChanged (juce::ValueTree& changed, const juce::Identifier& property) override
        {
            // Listeners also hear changes in child trees, so both the tree and the property are
            // compared.
            if (changed == tree && property == id)
            {
                ++writes;
                // Latches to false once any counted write happens off the message thread.
                allOnMessageThread = allOnMessageThread && juce::MessageManager::existsAndIsCurrentThread();
            }
        }

        juce::ValueTree tree;
        juce::Identifier id;
        int writes = 0;
        bool allOnMessageThread = true;
    };

    // Runs the message loop in 5 ms slices until done returns true, giving up after 200 slices.
    void dispatchMessagesUntil (const std::function<bool()>& done)
    {
        for (int i = 0; i < 200 && ! done(); ++i)
            juce::MessageManager::getInstance()->runDispatchLoopUntil (5);
    }

    constexpr auto notANumber = std::numeric_limits<float>::quiet_NaN();
    constexpr auto inf = std::numeric_limits<float>::infinity();
} // namespace

//==============================================================================
TEST (HostParam, ReservedParametersWaitUnboundUntilTheProductBindsThem)
{
    ParamProcessor processor;
    // ParamProcessor leaves slot 3 unbound.
    auto* reserved = processor.hostParams[3];

    ASSERT_EQ (processor.hostParams.size(), 4u);
    ASSERT_EQ (processor.getParameters().size(), 4);
    EXPECT_EQ (reserved->getName (0), "reserve3");
    EXPECT_EQ (reserved->getParameterIndex(), 3);

    // Text identifiers stay distinct and do not follow the binding (LV2 and VST3 hosts store them).
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ (processor.hostParams[(size_t) i]->getParameterID(), "param" + juce::String (i));
    EXPECT_EQ (reserved->getValue(), 0.0f);

    reserved->setValue (0.7f); // unbound: ignored
    EXPECT_EQ (reserved->value, 0.0f);

    // Binding returns null for an index outside 0 to 3 or for a null range, and a failed binding
    // leaves the slot's name untouched.
    EXPECT_EQ (processor.bindHostParam (processor.paramsTree, levelId, &processor.levelRange, "X", "X", 4), nullptr);
    EXPECT_EQ (processor.bindHostParam (processor.paramsTree, levelId, &processor.levelRange, "X", "X", -1), nullptr);
    EXPECT_EQ (processor.bindHostParam (processor.paramsTree, levelId, nullptr, "X", "X", 3), nullptr);
    EXPECT_EQ (reserved->getName (0), "reserve3");
}

TEST (HostParam, NamesStepsLabelsAndDefaultsFollowTheRange)
{
    ParamProcessor processor;

    EXPECT_EQ (processor.band->getName (4), "Reso");
    EXPECT_EQ (processor.level->getName (8), "MastGain");
    EXPECT_EQ (processor.level->getName (0), "Master Gain");
    EXPECT_EQ (processor.level->getName (11), "Master Gain");
    EXPECT_EQ (processor.bypass->getName (3), "Byp"); // no short name given: the name stands in

    EXPECT_EQ (processor.bypass->getNumSteps(), 2);
    EXPECT_TRUE (processor.bypass->isBoolean());
    EXPECT_TRUE (processor.bypass->isDiscrete());
    // A continuous range reports the largest int as its step count.
    EXPECT_EQ (processor.level->getNumSteps(), 2147483647);
    EXPECT_FALSE (processor.level->isBoolean());
    EXPECT_EQ (processor.level->getLabel(), "dB");
    EXPECT_TRUE (processor.level->isMetaParameter());

    EXPECT_FLOAT_EQ (processor.level->value, -6.0f);
    // -6 normalised through levelRange, as worked out at its declaration.
    EXPECT_NEAR (processor.level->getDefaultValue(), 0.44570f, 1e-5f);

    // A default outside the range is reported at the nearest end.
    processor.paramsTree.setProperty ("wild", 500.0, nullptr);
    // 500 lies above pr::percent's top, which the live value shows to be 100; normalised, that top
    // reads as 1.
    auto* wild = processor.bindHostParam (processor.paramsTree, "wild", hvk::pr::percent, "Wild", "", 3);
    ASSERT_NE (wild, nullptr);
    EXPECT_EQ (wild->getDefaultValue(), 1.0f);
    EXPECT_EQ (wild->value, 100.0f); // the live value is clamped into the range
    // defaultValue holds the plain value; getDefaultValue normalises and clamps it, so -50 reports
    // as 0.
    wild->defaultValue = -50.0f;
    EXPECT_EQ (wild->getDefaultValue(), 0.0f);
}

TEST (HostParam, HostTextsComeFromTheRange)
{
    ParamProcessor processor;
    const auto minusInfinity = juce::String (juce::CharPointer_UTF8 ("-\xe2\x88\x9e"));

    // At -140 the range's value name replaces the number, and whole values print without decimals.
    EXPECT_EQ (processor.level->getText (0.0f, 0), minusInfinity);
    EXPECT_EQ (processor.level->getText (1.0f, 0), "24");
    EXPECT_EQ (processor.level->getText (processor.levelRange.toNormalised (-6.0f), 0), "-6");
    EXPECT_EQ (processor.bypass->getText (1.0f, 0), "on");
    // The length argument cuts the text, so 2 leaves "of"; 0 does not cut.
    EXPECT_EQ (processor.bypass->getText (0.0f, 2), "of");

    EXPECT_NEAR (processor.level->getValueForText ("-6"), 0.44570f, 1e-5f);
    // Text parsing accepts a comma as the decimal mark and ignores the unit after the number.
    EXPECT_NEAR (processor.level->getValueForText ("-6,0 dB"), 0.44570f, 1e-5f);
    EXPECT_EQ (processor.level->getValueForText (minusInfinity), 0.0f);
    EXPECT_EQ (processor.level->getValueForText ("100"), 1.0f); // clamped to the range
    EXPECT_EQ (processor.bypass->getValueForText ("on"), 1.0f);
    // For the toggle, "2" reads as on and "false" reads as off.
    EXPECT_EQ (processor.bypass->getValueForText ("2"), 1.0f);
    EXPECT_EQ (processor.bypass->getValueForText ("false"), 0.0f);
}

TEST (HostParam, ValuesThatAreNoNumbersNeverEnterTheParameterOrTheTree)
{
    ParamProcessor processor;
    processor.finishStartUp();
    HostRecorder host;
    processor.addListener (&host);

    // The current normalised value, which every non-number text below must return unchanged.
    const auto before = processor.level->getValue();

    // 1e99 is refused together with the infinities rather than clamped to the top.
    for (const auto* text : { "nan", "inf", "-inf", "1e99" })
        EXPECT_EQ (processor.level->getValueForText (text), before) << text;

    // Non-finite host values are dropped in setValue, so value keeps -6.
    processor.level->setValue (notANumber);
    processor.level->setValue (inf);
    EXPECT_FLOAT_EQ (processor.level->value, -6.0f);

    // The dropped values leave nothing for the tick to move, so the tree keeps -6.
    processor.tickAt (1.0);
    EXPECT_DOUBLE_EQ (static_cast<double> (processor.paramsTree[levelId]), -6.0);

    // A host value beyond the range is clamped before it reaches the tree.
    processor.level->setValue (1.5f);
    // 1.5 is past the normalised top, so the tree receives 24.
    processor.tickAt (2.0);
    EXPECT_DOUBLE_EQ (static_cast<double> (processor.paramsTree[levelId]), 24.0);

    // A NaN written into the tree is kept out of the parameter, and the host hears nothing.
    host.take();
    // The tree listener sees NaN and leaves the parameter at 24, with nothing sent to the host.
    processor.paramsTree.setProperty (levelId, std::numeric_limits<double>::quiet_NaN(), nullptr);
    EXPECT_FLOAT_EQ (processor.level->value, 24.0f);
    EXPECT_TRUE (host.take().isEmpty());

    processor.removeListener (&host);
}

//==============================================================================
TEST (HostParamGestures, AnEditorDragIsOneGestureClosedAfterTheUserLetsGo)
{
    ParamProcessor processor;
    processor.finishStartUp();
    HostRecorder host;
    processor.addListener (&host);

    processor.clockSeconds = 0.0;
    // After finishStartUp, an edit through the undo manager counts as the user's. The first edit
    // opens a gesture for slot 2, and each edit sends a change.
    processor.bandsTree.setProperty (bandId, 3.0, &processor.undoManager);
    processor.clockSeconds = 0.05;
    processor.bandsTree.setProperty (bandId, 4.0, &processor.undoManager);

    EXPECT_EQ (host.take(), juce::StringArray ({ "begin 2", "change 2", "change 2" }));
    EXPECT_FLOAT_EQ (host.lastValue, processor.levelRange.toNormalised (4.0f));
    EXPECT_FLOAT_EQ (processor.band->value, 4.0f);

    processor.tickAt (0.1); // 0.05 s since the last change: still open
    EXPECT_TRUE (host.take().isEmpty());

    // This tick is 0.11 s after the last change and the gesture ends, so the close threshold lies
    // between 0.05 and 0.11 s.
    processor.tickAt (0.16);
    EXPECT_EQ (host.take(), juce::StringArray ({ "end 2" }));

    processor.tickAt (0.3); // nothing left to close
    EXPECT_TRUE (host.take().isEmpty());

    processor.removeListener (&host);
}

TEST (HostParamGestures, AHeldMouseButtonKeepsTheGestureOpen)
{
    ParamProcessor processor;
    processor.finishStartUp();
    HostRecorder host;
    processor.addListener (&host);

    // Both edits happen at 1.0. The tick at 5.0 is long past the timeout, but a held left button
    // keeps both gestures open.
    processor.clockSeconds = 1.0;
    processor.paramsTree.setProperty (levelId, -12.0, &processor.undoManager);
    processor.paramsTree.setProperty (hvk::id::bypass, true, &processor.undoManager);

    juce::ModifierKeys::currentModifiers = juce::ModifierKeys (juce::ModifierKeys::leftButtonModifier);
    processor.tickAt (5.0);
    // Resets the global button state so later ticks and tests see no button held.
    juce::ModifierKeys::currentModifiers = juce::ModifierKeys();

    EXPECT_EQ (host.take(), juce::StringArray ({ "begin 0", "change 0", "begin 1", "change 1" }));

    // With the button released, one tick closes both gestures.
    processor.tickAt (5.1);
    EXPECT_EQ (host.take(), juce::StringArray ({ "end 0", "end 1" })); // ascending order

    processor.removeListener (&host);
}

TEST (HostParamGestures, BetweenReleaseAndTheNextPrepareTheHostHearsNothingThenTheNewestValues)
{
    ParamProcessor processor;
    processor.finishStartUp();
    HostRecorder host;
    processor.addListener (&host);

    processor.clockSeconds = 1.0;
    processor.paramsTree.setProperty (levelId, -12.0, nullptr);
    // Calls the base release directly, because ParamProcessor overrides releaseResources with an
    // empty body.
    processor.hvk::PluginProcessor::releaseResources();

    // The open gesture stays open, and nothing new reaches the host.
    processor.paramsTree.setProperty (levelId, -3.0, nullptr);
    processor.paramsTree.setProperty (levelId, 0.0, nullptr);
    processor.paramsTree.setProperty (hvk::id::progname, "Warm", nullptr);
    processor.tickAt (2.0);
    processor.tickAt (3.0);
    // Only the edit made before the release reached the host.
    EXPECT_EQ (host.take(), juce::StringArray ({ "begin 0", "change 0" }));
    EXPECT_EQ (host.programChanges, 0);

    // After prepare, the next tick sends the newest value once and reports the held program-name
    // change as one program change.
    processor.prepareToPlay (48000.0, 256);
    processor.tickAt (3.05);
    EXPECT_EQ (host.take(), juce::StringArray ({ "change 0" }));
    EXPECT_FLOAT_EQ (host.lastValue, processor.levelRange.toNormalised (0.0f));
    EXPECT_EQ (host.programChanges, 1);

    processor.tickAt (3.2);
    // The gesture opened before the release ends at a later tick.
    EXPECT_EQ (host.take(), juce::StringArray ({ "end 0" }));

    // A value told after the next prepare, before the tick that sends what
    // was held, is the one the host keeps: the held one is older.
    processor.hvk::PluginProcessor::releaseResources();
    processor.paramsTree.setProperty (levelId, -6.0, nullptr);
    processor.prepareToPlay (48000.0, 256);
    processor.paramsTree.setProperty (levelId, -9.0, nullptr);
    processor.tickAt (4.0);
    // -9 was told after prepare, so it wins over the held -6.
    EXPECT_FLOAT_EQ (host.lastValue, processor.levelRange.toNormalised (-9.0f));

    processor.removeListener (&host);
}

TEST (HostParamGestures, StartUpAndPresetLoadsChangeValuesWithoutGestures)
{
    ParamProcessor processor;
    HostRecorder host;
    processor.addListener (&host);

    processor.paramsTree.setProperty (levelId, -3.0, nullptr); // before initialiseState
    // Before finishStartUp the host hears the change with no gesture around it.
    EXPECT_EQ (host.take(), juce::StringArray ({ "change 0" }));

    processor.finishStartUp();
    // presetLoading marks changes as not the user's, so again no gesture is opened.
    processor.presetLoading = true;
    processor.paramsTree.setProperty (levelId, -4.0, nullptr);
    EXPECT_EQ (host.take(), juce::StringArray ({ "change 0" }));

    // While a preset loads the timer leaves host values waiting.
    processor.band->setValue (1.0f);
    processor.tickAt (1.0);
    EXPECT_DOUBLE_EQ (static_cast<double> (processor.bandsTree[bandId]), 0.0);

    processor.presetLoading = false;
    processor.tickAt (1.1);
    // Once loading ends, the queued 1.0 moves in as 24; as the host's own value, it is not sent
    // back.
    EXPECT_DOUBLE_EQ (static_cast<double> (processor.bandsTree[bandId]), 24.0);
    EXPECT_TRUE (host.take().isEmpty());

    processor.removeListener (&host);
}

TEST (HostParamGestures, DestroyingTheProcessorEndsOpenGestures)
{
    HostRecorder host;

    {
        ParamProcessor processor;
        processor.finishStartUp();
        processor.addListener (&host);
        // Two user edits open gestures for slots 2 and 0; take then drops their begin and change
        // events so only the ends remain.
        processor.bandsTree.setProperty (bandId, 1.0, nullptr);
        processor.paramsTree.setProperty (levelId, 1.0, nullptr);
        host.take();
    }

    // The destructor ends the open gestures in ascending slot order.
    EXPECT_EQ (host.take(), juce::StringArray ({ "end 0", "end 2" }));
}

TEST (HostParamGestures, AProgramChangeIsReportedAtTheNextTickOnly)
{
    ParamProcessor processor;
    HostRecorder host;
    processor.addListener (&host);

    // A program-name change is not reported when written; the next tick reports it, and the tick
    // after reports nothing more.
    processor.paramsTree.setProperty (hvk::id::progname, "Warm", nullptr);
    EXPECT_EQ (host.programChanges, 0);

    processor.tickAt (0.1);
    processor.tickAt (0.2);
    EXPECT_EQ (host.programChanges, 1);
    // The flag is cleared once the change has been reported.
    EXPECT_FALSE (processor.programChanged);

    processor.removeListener (&host);
}

//==============================================================================
TEST (HostParamQueue, HostWritesReachTheTreeOnceWithTheNewestValueAndNoUndo)
{
    ParamProcessor processor;
    processor.finishStartUp();
    HostRecorder host;
    processor.addListener (&host);
    PropertyWatcher watcher (processor.bandsTree, bandId);

    // Three writes from another thread: the DSP value follows each one, and the tree receives only
    // the last.
    std::thread hostThread ([&] {
        processor.band->setValue (0.2f);
        processor.band->setValue (0.9f);
        processor.band->setValue (0.5f);
    });
    hostThread.join();

    // The DSP sees the value at once; the tree waits for the timer.
    EXPECT_NEAR (processor.band->value, -2.09299f, 1e-4f);
    EXPECT_EQ (watcher.writes, 0);

    // A single tick moves the newest pending value into the tree in one write, outside the undo
    // manager.
    processor.tickAt (1.0);

    EXPECT_EQ (watcher.writes, 1);
    EXPECT_TRUE (watcher.allOnMessageThread);
    EXPECT_NEAR (static_cast<double> (processor.bandsTree[bandId]), -2.09299, 1e-4);
    EXPECT_FALSE (processor.undoManager.canUndo());
    EXPECT_EQ (processor.undoManager.getNumActionsInCurrentTransaction(), 0);

    // The host's own value is not reported back to it, and opens no gesture.
    EXPECT_TRUE (host.take().isEmpty());
    EXPECT_TRUE (processor.hostParamQueue->openGestures.empty());

    processor.tickAt (2.0); // nothing pending any more
    EXPECT_EQ (watcher.writes, 1);

    processor.removeListener (&host);
}

TEST (HostParamQueue, AToggleSetBetweenItsStatesIsReportedBackAsTheStateItTook)
{
    ParamProcessor processor;
    processor.finishStartUp();
    HostRecorder host;
    processor.addListener (&host);

    // A host that sets 0.3 on a toggle would otherwise keep showing, saving
    // and comparing 0.3 while the parameter is on.
    std::thread hostThread ([&] {
        // 0.3 on the toggle is taken as on and echoed back. band's 0.37 is a plain value and is
        // not echoed.
        processor.bypass->setValue (0.3f);
        processor.band->setValue (0.37f);
    });
    hostThread.join();
    processor.tickAt (1.0);

    // The toggle's actual state goes back to the host inside a gesture.
    EXPECT_EQ (host.take(), juce::StringArray ({ "begin 1", "change 1" }));
    EXPECT_EQ (host.lastValue, 1.0f);
    EXPECT_EQ (processor.bypass->getValue(), 1.0f);

    // Values a toggle takes as given are the host's own: nothing goes back.
    processor.tickAt (2.0);
    host.take();
    processor.bypass->setValue (0.0f);
    processor.bypass->setValue (1.0f);
    processor.tickAt (2.01);
    EXPECT_TRUE (host.take().isEmpty());

    processor.removeListener (&host);
}

TEST (HostParamQueue, AnOfflineTransferIsPostedToTheMessageThreadAndRunsAlone)
{
    ParamProcessor processor;
    PropertyWatcher watcher (processor.bandsTree, bandId);

    // The render thread during offline rendering with an editor open.
    std::thread renderThread ([&] {
        processor.band->setValue (1.0f);
        // With true, the transfer is posted to the message thread instead of run here, so no write
        // has happened when this thread ends.
        processor.pushHostParameterChangesToPluginData (true);
    });
    renderThread.join();

    EXPECT_EQ (watcher.writes, 0);
    // applyBatch holds the values the posted transfer will write.
    EXPECT_FALSE (processor.hostParamQueue->applyBatch.empty());

    // While that transfer is in flight, the timer's transfer does nothing.
    processor.level->setValue (0.0f);
    processor.tickAt (1.0);
    // level's 0 stays queued while the posted transfer is pending.
    EXPECT_DOUBLE_EQ (static_cast<double> (processor.paramsTree[levelId]), -6.0);

    // Dispatching runs the posted transfer on the message thread.
    dispatchMessagesUntil ([&] { return watcher.writes > 0; });
    EXPECT_EQ (watcher.writes, 1);
    EXPECT_TRUE (watcher.allOnMessageThread);
    EXPECT_DOUBLE_EQ (static_cast<double> (processor.bandsTree[bandId]), 24.0);
    EXPECT_TRUE (processor.hostParamQueue->applyBatch.empty());

    // The value that waited meanwhile goes with the next transfer.
    processor.tickAt (2.0);
    // level's queued 0 normalised arrives as -140.
    EXPECT_DOUBLE_EQ (static_cast<double> (processor.paramsTree[levelId]), -140.0);
}

TEST (HostParamQueue, APostedTransferNeverReachesADestroyedProcessor)
{
    auto processor = std::make_unique<ParamProcessor>();
    // The watcher's own reference keeps bandsTree alive, so writes can still be counted after the
    // processor is gone.
    PropertyWatcher watcher (processor->bandsTree, bandId);

    std::thread renderThread ([&] {
        processor->band->setValue (1.0f);
        processor->pushHostParameterChangesToPluginData (true);
    });
    renderThread.join();

    // The processor is destroyed with the transfer still posted; the dispatching afterwards must
    // not write into its tree.
    processor.reset();

    auto spins = 0;
    dispatchMessagesUntil ([&] { return ++spins > 10; });
    EXPECT_EQ (watcher.writes, 0);
}

TEST (HostParamQueue, ManyHostThreadsAndTheTimerTogether)
{
    ParamProcessor processor;
    std::atomic<bool> stop { false };

    std::vector<std::thread> hostThreads;

    // One thread per bound parameter writes 0.0 to 1.0 in tenths without pause while 300 ticks
    // run.
    for (auto* param : { processor.level, processor.bypass, processor.band })
    {
        hostThreads.emplace_back ([param, &stop] {
            for (int i = 0; ! stop.load(); ++i)
                param->setValue (static_cast<float> (i % 11) / 10.0f);
        });
    }

    for (int tick = 0; tick < 300; ++tick)
        processor.tickAt (tick * 0.01);

    stop = true;

    for (auto& thread : hostThreads)
        thread.join();

    // A final tick after every thread has stopped must leave each tree value equal to its
    // parameter's value and nothing pending.
    processor.tickAt (10.0);

    EXPECT_FLOAT_EQ (static_cast<float> (static_cast<double> (processor.paramsTree[levelId])), processor.level->value);
    EXPECT_FLOAT_EQ (static_cast<float> (static_cast<double> (processor.bandsTree[bandId])), processor.band->value);
    EXPECT_FALSE (processor.hostParamQueue->hasPending());
}

TEST (HostParamQueue, APostedTransferIsCancelledWhenAnotherThreadDestroysTheProcessor)
{
    std::atomic<bool> destroying { false };
    std::atomic<bool> destroyed { false };

    // Raises the flag at the start of destruction, since a derived destructor's body runs before
    // the base destructors.
    struct DestroyingProcessor : ParamProcessor
    {
        explicit DestroyingProcessor (std::atomic<bool>& flag)
            : destroyingFlag (flag) {}
        ~DestroyingProcessor() override { destroyingFlag = true; }
        std::atomic<bool>& destroyingFlag;
    };

    auto processor = std::make_unique<DestroyingProcessor> (destroying);
    PropertyWatcher watcher (processor->bandsTree, bandId);

    processor->band->setValue (1.0f);
    processor->pushHostParameterChangesToPluginData (true);
    // The transfer is posted but has not run, as no messages have been dispatched yet.
    ASSERT_TRUE (processor->hostParamQueue->isTransferInFlight());

    std::thread hostThread ([&] {
        processor.reset();
        destroyed = true;
    });

    // Only once destruction is under way may the posted transfer get its turn;
    // the destroying thread's lock request then needs this thread to dispatch.
    while (! destroying.load())
        std::this_thread::sleep_for (std::chrono::microseconds (100));

    // Gives the destroying thread time to reach its lock request before this thread starts
    // dispatching.
    std::this_thread::sleep_for (std::chrono::milliseconds (20));
    dispatchMessagesUntil ([&] { return destroyed.load(); });
    hostThread.join();

    EXPECT_TRUE (destroyed.load());
    // The posted transfer was cancelled, not run, so no write reached the tree.
    EXPECT_EQ (watcher.writes, 0);
}

TEST (HostParamQueue, RenderingNeverMovesHostValuesIntoTheTree)
{
    ParamProcessor processor;
    PropertyWatcher watcher (processor.bandsTree, bandId);
    // Prepared once so processBlock runs as it would during playback.
    processor.prepareToPlay (48000.0, 256);

    juce::AudioBuffer<float> block (2, 256);
    block.clear();
    juce::MidiBuffer midi;

    // Offline or not, with an editor open or not: the block reads the
    // parameter's value and leaves the tree, and posts nothing for it. The
    // timer moves the value in.
    struct Case
    {
        bool offline;
        int editorsOpen;
        float normalised;
        double expected;
    };

    const Case cases[] = {
        { true, 0, 1.0f, 24.0 },
        { true, 1, 0.0f, -140.0 },
        { false, 0, 1.0f, 24.0 },
    };

    auto tick = 1.0;

    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String (c.offline ? "offline" : "real time") + ", editors " + juce::String (c.editorsOpen));
        processor.setNonRealtime (c.offline);
        // editorsopen in the tree stands for the number of open editors seen by the block.
        processor.paramsTree.setProperty (hvk::id::editorsopen, c.editorsOpen, nullptr);

        const auto before = static_cast<double> (processor.bandsTree[bandId]);
        const auto writes = watcher.writes;
        processor.band->setValue (c.normalised);
        processor.processBlock (block, midi);

        auto spins = 0;
        // A few dispatch slices would run anything processBlock had posted, yet the tree must
        // still be unchanged.
        dispatchMessagesUntil ([&] { return ++spins > 10; });
        EXPECT_DOUBLE_EQ (static_cast<double> (processor.bandsTree[bandId]), before);
        EXPECT_EQ (watcher.writes, writes);

        processor.tickAt (tick++);
        // Only the tick moves the value: 1.0 becomes 24 and 0.0 becomes -140.
        EXPECT_DOUBLE_EQ (static_cast<double> (processor.bandsTree[bandId]), c.expected);
    }

    EXPECT_TRUE (watcher.allOnMessageThread);
}
