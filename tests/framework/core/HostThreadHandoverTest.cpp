// Host calls that arrive on a thread other than the message thread leave the
// live tree alone: restores are merged on the message thread, saves read the
// snapshot it keeps, prepares and program names are handed over, and the
// host hears of changes only once the tree work is done.
#include "framework/core/StateTestSupport.h"

#include <functional>
#include <thread>

namespace
{
    using statetest::StateTestProcessor;

    /** Runs a call on a thread of its own, as a host's worker would, and waits for it. */
    void onHostThread (const std::function<void()>& call)
    {
        std::thread host (call);
        host.join();
    }

    void dispatchUntil (const std::function<bool()>& done)
    {
        for (int i = 0; i < 200 && ! done(); ++i)
            juce::MessageManager::getInstance()->runDispatchLoopUntil (5);
    }

    /** Records on which thread each change of the tree is heard. */
    struct TreeThreadWatcher : juce::ValueTree::Listener
    {
        explicit TreeThreadWatcher (juce::ValueTree root)
            : tree (std::move (root)) { tree.addListener (this); }
        ~TreeThreadWatcher() override { tree.removeListener (this); }

        void valueTreePropertyChanged (juce::ValueTree&, const juce::Identifier&) override
        {
            ++changes;
            allOnMessageThread = allOnMessageThread && juce::MessageManager::existsAndIsCurrentThread();
        }

        juce::ValueTree tree;
        int changes = 0;
        bool allOnMessageThread = true;
    };

    juce::ValueTree parseState (const juce::MemoryBlock& bytes)
    {
        return hvk::parseStateBytes (bytes.getData(), bytes.getSize());
    }

    double savedNumber (const juce::ValueTree& state, const juce::Identifier& node, const juce::Identifier& property)
    {
        return static_cast<double> (state.getChildWithName (node)[property]);
    }

    class HostThreadHandover : public statetest::FreshUser
    {
    protected:
        /** The state with 1 kHz at +12 dB, gain at -20 dB and the program "Warm". */
        juce::MemoryBlock makeWarmState (StateTestProcessor& processor)
        {
            processor.eqTree.setProperty (statetest::gain1k, 12.0, nullptr);
            processor.paramsTree.setProperty (hvk::id::gain, -20.0, nullptr);
            processor.paramsTree.setProperty (hvk::id::progname, "Warm", nullptr);

            juce::MemoryBlock state;
            processor.getStateInformation (state);

            processor.eqTree.setProperty (statetest::gain1k, -3.0, nullptr);
            processor.paramsTree.setProperty (hvk::id::gain, -6.0, nullptr);
            processor.paramsTree.setProperty (hvk::id::progname, "Init", nullptr);
            dispatchMessages();
            return state;
        }
    };
} // namespace

TEST_F (HostThreadHandover, ARestoreIsVisibleAtOnceAndMergedOnTheMessageThread)
{
    StateTestProcessor processor;
    const auto warm = makeWarmState (processor);
    TreeThreadWatcher watcher (processor.pluginData);

    float gainRightAfter = 0.0f;
    juce::MemoryBlock savedRightAfter;
    juce::String programRightAfter;

    onHostThread ([&] {
        processor.setStateInformation (warm.getData(), static_cast<int> (warm.getSize()));
        gainRightAfter = processor.param (3).value;
        processor.getStateInformation (savedRightAfter);
        programRightAfter = processor.getProgramName (0);
    });

    // The host and the DSP see the restored values at once ...
    EXPECT_FLOAT_EQ (gainRightAfter, -20.0f);
    EXPECT_FLOAT_EQ (processor.param (4).value, 12.0f);

    // ... and a save at once returns the state that was set, while the live
    // tree has not been touched on the host's thread.
    const auto saved = parseState (savedRightAfter);
    EXPECT_DOUBLE_EQ (savedNumber (saved, hvk::id::eq, statetest::gain1k), 12.0);
    EXPECT_DOUBLE_EQ (savedNumber (saved, hvk::id::params, hvk::id::gain), -20.0);
    EXPECT_EQ (programRightAfter, "Warm");
    EXPECT_EQ (watcher.changes, 0);
    EXPECT_DOUBLE_EQ (static_cast<double> (processor.eqTree[statetest::gain1k]), -3.0);

    dispatchUntil ([&] { return static_cast<double> (processor.eqTree[statetest::gain1k]) == 12.0; });

    EXPECT_DOUBLE_EQ (static_cast<double> (processor.paramsTree[hvk::id::gain]), -20.0);
    EXPECT_EQ (processor.paramsTree[hvk::id::progname].toString(), "Warm");
    EXPECT_GT (watcher.changes, 0);
    EXPECT_TRUE (watcher.allOnMessageThread);
    EXPECT_FALSE (processor.undoManager.canUndo()); // a host restore leaves no history

    // Once merged, a save on either thread gives the same bytes as the one
    // the host got while the restore was still on its way.
    juce::MemoryBlock onMessageThread, onHostThreadAgain;
    processor.getStateInformation (onMessageThread);
    onHostThread ([&] { processor.getStateInformation (onHostThreadAgain); });
    EXPECT_EQ (onMessageThread.toString(), savedRightAfter.toString());
    EXPECT_EQ (onHostThreadAgain.toString(), savedRightAfter.toString());
}

TEST_F (HostThreadHandover, ASaveOnAHostThreadMatchesOneOnTheMessageThread)
{
    struct Case
    {
        const char* what;
        std::function<void (StateTestProcessor&)> change;
    };

    const Case cases[] = {
        { "an editor's edit", [] (StateTestProcessor& p) { p.eqTree.setProperty (statetest::gain2k, 6.0, &p.undoManager); } },
        { "a host value not yet in the tree", [] (StateTestProcessor& p) { onHostThread ([&p] { p.param (3).setValue (0.25f); }); } },
        { "a restored bypass", [] (StateTestProcessor& p) { statetest::applyText (p, statetest::presetXml ("bypass=\"1\" progname=\"Solo\"")); } },
        { "a program renamed on a host thread", [] (StateTestProcessor& p) { onHostThread ([&p] { p.changeProgramName (0, "Pads|Soft"); }); } },
    };

    for (const auto& c : cases)
    {
        StateTestProcessor processor;
        c.change (processor);

        // The message thread renews its snapshot soon after an edit, without waiting for the timer.
        dispatchMessages (20);

        juce::MemoryBlock fromHost;
        onHostThread ([&] { processor.getStateInformation (fromHost); });

        juce::MemoryBlock fromMessageThread;
        processor.getStateInformation (fromMessageThread);

        EXPECT_EQ (fromHost.toString(), fromMessageThread.toString()) << c.what;
    }
}

TEST_F (HostThreadHandover, AHostValueSetAfterARestoreOutlivesTheMerge)
{
    StateTestProcessor processor;
    const auto warm = makeWarmState (processor);

    onHostThread ([&] {
        processor.setStateInformation (warm.getData(), static_cast<int> (warm.getSize()));
        processor.param (4).setValue (processor.param (4).range->toNormalised (3.0f));
    });

    dispatchUntil ([&] { return processor.paramsTree[hvk::id::progname].toString() == "Warm"; });
    processor.timerCallback();

    EXPECT_NEAR (processor.param (4).value, 3.0f, 1.0e-3f);
    EXPECT_NEAR (static_cast<double> (processor.eqTree[statetest::gain1k]), 3.0, 1.0e-3);
    EXPECT_DOUBLE_EQ (static_cast<double> (processor.paramsTree[hvk::id::gain]), -20.0);
}

TEST_F (HostThreadHandover, TwoRestoresInARowLandAsTheyWouldOneAfterTheOther)
{
    StateTestProcessor processor;
    const auto first = statetest::presetXml ("gain=\"-30.0\" progname=\"First\"",
                                             "  <eq gain1k=\"9.0\" gain2k=\"4.0\"/>\r\n");
    const auto second = statetest::presetXml ("progname=\"Second\"", "  <eq gain2k=\"-5.0\"/>\r\n");

    onHostThread ([&] {
        statetest::applyText (processor, first);
        statetest::applyText (processor, second);
    });

    dispatchUntil ([&] { return processor.paramsTree[hvk::id::progname].toString() == "Second"; });

    // What the second lacks takes the start-up defaults, as a restore always does.
    EXPECT_DOUBLE_EQ (static_cast<double> (processor.eqTree[statetest::gain2k]), -5.0);
    EXPECT_DOUBLE_EQ (static_cast<double> (processor.eqTree[statetest::gain1k]), 0.0);
    EXPECT_DOUBLE_EQ (static_cast<double> (processor.paramsTree[hvk::id::gain]), -6.0);
    EXPECT_FLOAT_EQ (processor.param (5).value, -5.0f);
}

TEST_F (HostThreadHandover, JunkRestoredOnAHostThreadChangesNothing)
{
    StateTestProcessor processor;
    const juce::String junk[] = { "", "<?xml", "<?xml version=\"1.0\"?><plugindata magic=\"Other\"/>",
                                  statetest::presetXml ("gain=\"-30.0\"", {}, "magic=\"Quorlin\" version=\"9.0.0\"") };

    for (const auto& text : junk)
        onHostThread ([&] { statetest::applyText (processor, text); });

    dispatchMessages();
    EXPECT_FLOAT_EQ (processor.param (3).value, -6.0f);
    EXPECT_DOUBLE_EQ (static_cast<double> (processor.paramsTree[hvk::id::gain]), -6.0);
}

TEST_F (HostThreadHandover, APrepareOnAHostThreadLeavesTheTreeToTheMessageThread)
{
    StateTestProcessor processor;
    TreeThreadWatcher watcher (processor.pluginData);

    onHostThread ([&] { processor.prepareToPlay (96000.0, 256); });
    EXPECT_EQ (watcher.changes, 0);

    dispatchUntil ([&] { return static_cast<double> (processor.paramsTree[hvk::id::samplerate]) == 96000.0; });
    EXPECT_DOUBLE_EQ (static_cast<double> (processor.paramsTree[hvk::id::samplerate]), 96000.0);
    EXPECT_TRUE (watcher.allOnMessageThread);
}

TEST_F (HostThreadHandover, TheHostHearsOfARestoreOnlyOnceTheWholeStateIsInTheTree)
{
    StateTestProcessor processor;
    const auto warm = makeWarmState (processor);

    // A host that reads the plug-in's state whenever it hears of a change.
    struct CheckingHost : juce::AudioProcessorListener
    {
        explicit CheckingHost (StateTestProcessor& p)
            : processor (p) {}

        void audioProcessorParameterChanged (juce::AudioProcessor*, int, float) override
        {
            ++heard;
            whole = whole && static_cast<double> (processor.eqTree[statetest::gain1k]) == 12.0
                    && static_cast<double> (processor.paramsTree[hvk::id::gain]) == -20.0;
        }

        void audioProcessorChanged (juce::AudioProcessor*, const ChangeDetails&) override {}

        StateTestProcessor& processor;
        int heard = 0;
        bool whole = true;
    } host (processor);

    processor.addListener (&host);
    processor.setStateInformation (warm.getData(), static_cast<int> (warm.getSize()));
    processor.removeListener (&host);

    EXPECT_GE (host.heard, 2);
    EXPECT_TRUE (host.whole);
}

TEST_F (HostThreadHandover, ProgramNamesOnAHostThreadAreHandedOver)
{
    StateTestProcessor processor;
    juce::String nameRightAfter;

    onHostThread ([&] {
        processor.changeProgramName (0, "Pads|Soft");
        processor.changeProgramName (0, "../outside"); // could leave the presets folder: refused
        nameRightAfter = processor.getProgramName (0);
    });

    EXPECT_EQ (nameRightAfter, "Pads|Soft");
    dispatchUntil ([&] { return processor.paramsTree[hvk::id::progname].toString() == "Pads/Soft"; });
    EXPECT_EQ (processor.paramsTree[hvk::id::progname].toString(), "Pads/Soft");
}
