// Host calls from several threads at once, through the built VST3 and LV2, as
// busy hosts make them: one thread renders, one sets parameters, one saves,
// restores, prepares and releases, while the host's message loop and the
// plug-in's own message thread run. Many load-run-unload cycles, bounded in
// time; the process must survive them, every block must stay finite and the
// instance must end in the state it was last given. Beside them: instances
// released and prepared (JUCE's LV2 host destroys and re-creates the plug-in
// there) while the plug-in's timer ends gestures and reports values, and an
// editor opened, repainted and closed while a worker restores states.
//
// Each test ends at its deadline (StressDeadline: short in the suite,
// QUORLIN_STRESS_SECONDS under ThreadSanitizer) whatever it has reached, and
// says how far it came.
#include "host/HostedRender.h"
#include "host/PluginHost.h"
#include "host/StressDeadline.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <climits>
#include <cmath>
#include <mutex>
#include <thread>
#include <vector>

namespace
{
    using namespace quorlin::test;

    constexpr int blockSize = 256;
    constexpr double sampleRate = 48000.0;

    /** A cycle ends once its render and state threads have done this much,
        or at the test's deadline, whichever comes first. */
    constexpr int blocksPerCycle = 400;
    constexpr int stateCallsPerCycle = 150;

    /** Seconds each test keeps going in the suite. */
    constexpr double cyclesSeconds = 12.0;
    constexpr double releaseAndPrepareSeconds = 5.0;
    constexpr double editorSeconds = 3.0;

    /** Cycles in the suite; a stretched run keeps starting them until its deadline. */
    constexpr int maxCycles = 8;

    /** What the threads of a test got done before it stopped. */
    struct Progress
    {
        std::atomic<int> cycles { 0 };
        std::atomic<int> blocks { 0 };
        std::atomic<int> stateCalls { 0 };
        std::atomic<int> parameterChanges { 0 };
    };

    /** Parameters to fixed, distinct values (bypass and listen stay off, so
        the engine renders), then the state that holds them. */
    juce::MemoryBlock makeState (juce::AudioPluginInstance& plugin, PluginFormatKind kind, float offset)
    {
        for (int i = resolutionParam; i < numOwnParams; ++i)
            if (auto* param = ownParameter (plugin, kind, i))
                param->setValueNotifyingHost (std::fmod (offset + 0.07f * (float) i, 1.0f));

        settle (plugin, blockSize);
        settle (plugin, blockSize);

        juce::MemoryBlock state;
        plugin.getStateInformation (state);
        return state;
    }

    int countBadSamples (const juce::AudioBuffer<float>& block)
    {
        int bad = 0;
        for (int c = 0; c < block.getNumChannels(); ++c)
            for (int i = 0; i < block.getNumSamples(); ++i)
                bad += std::isfinite (block.getSample (c, i)) && std::abs (block.getSample (c, i)) < 1000.0f ? 0 : 1;
        return bad;
    }

    /** The fastest redraw rate a user can pick: the plug-in's timer then
        works on its tree every 4 ms, beside the host's calls. */
    void writeFastRedrawSetting()
    {
        const auto folder = juce::File::getSpecialLocation (juce::File::userApplicationDataDirectory)
                                .getChildFile ("Havelund/com.havelund.quorlin");
        ASSERT_TRUE (folder.createDirectory().wasOk());
        ASSERT_TRUE (folder.getChildFile ("Quorlin.settings")
                         .replaceWithText ("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
                                           "<PROPERTIES>\n  <VALUE name=\"guirate\" val=\"250.0\"/>\n</PROPERTIES>\n"));
    }

    /** A host's threads around one instance until stopped: a render thread
        under the host's callback lock; a worker restoring two states in turn,
        with pauses long enough for the plug-in's timer to end the gestures
        that each restore opens; and, when asked, a thread that releases and
        prepares the instance. A host never restores while it re-creates an
        instance, so those two share a lock of the host's. */
    class BusyHost
    {
    public:
        BusyHost (juce::AudioPluginInstance& pluginToDrive,
                  const juce::MemoryBlock& stateA,
                  const juce::MemoryBlock& stateB,
                  bool releaseAndPrepare)
            : plugin (pluginToDrive)
        {
            start ([this] {
                juce::Random random (1);
                juce::AudioBuffer<float> block (2, blockSize);
                juce::MidiBuffer midi;

                while (! stop.load())
                {
                    for (int c = 0; c < 2; ++c)
                        for (int i = 0; i < blockSize; ++i)
                            block.setSample (c, i, 0.3f * (2.0f * random.nextFloat() - 1.0f));

                    {
                        const std::lock_guard<std::mutex> lock (callbackLock);
                        plugin.processBlock (block, midi);
                    }

                    badSamples += countBadSamples (block);
                    std::this_thread::sleep_for (std::chrono::milliseconds (1));
                }
            });

            start ([this, &stateA, &stateB] {
                juce::Random random (2);

                for (int n = 0; ! stop.load(); ++n)
                {
                    const auto& state = n % 2 == 0 ? stateA : stateB;
                    {
                        const std::lock_guard<std::mutex> lock (instanceLock);
                        plugin.setStateInformation (state.getData(), (int) state.getSize());
                    }

                    ++restores;
                    std::this_thread::sleep_for (std::chrono::milliseconds (1 + random.nextInt (160)));
                }
            });

            if (releaseAndPrepare)
            {
                start ([this] {
                    juce::Random random (3);

                    while (! stop.load())
                    {
                        {
                            const std::lock_guard<std::mutex> instance (instanceLock);
                            const std::lock_guard<std::mutex> render (callbackLock);
                            plugin.releaseResources();
                            plugin.prepareToPlay (sampleRate, blockSize);
                        }

                        ++prepares;
                        std::this_thread::sleep_for (std::chrono::milliseconds (1 + random.nextInt (40)));
                    }
                });
            }
        }

        ~BusyHost() { join(); }

        /** Stops the threads. Called on the host's message thread, which keeps
            running meanwhile: JUCE's VST3 host takes its lock in a restore. */
        void join()
        {
            stop.store (true);

            while (running.load() > 0)
                pump (5);

            for (auto& thread : threads)
                if (thread.joinable())
                    thread.join();
        }

        std::atomic<int> badSamples { 0 };
        std::atomic<int> restores { 0 };
        std::atomic<int> prepares { 0 };

    private:
        /** Runs `body` on a thread of its own, counted in `running` until it returns. */
        template <typename Body>
        void start (Body body)
        {
            ++running;
            threads.emplace_back ([this, body] {
                body();
                --running;
            });
        }

        juce::AudioPluginInstance& plugin;
        std::mutex callbackLock, instanceLock;
        std::atomic<bool> stop { false };
        std::atomic<int> running { 0 };
        std::vector<std::thread> threads;
    };

    class ConcurrentHostCallsTest : public ::testing::TestWithParam<PluginFormatKind>
    {
    protected:
        void SetUp() override { writeFastRedrawSetting(); }

        /** One load-run-unload cycle; its threads stop at the deadline. */
        void runCycle (int cycle, const StressDeadline& deadline, Progress& progress)
        {
            SCOPED_TRACE ("cycle " + std::to_string (cycle));

            juce::String error;
            auto plugin = loadQuorlin (GetParam(), error);
            ASSERT_NE (plugin, nullptr) << error;
            prepareHosted (*plugin, sampleRate, blockSize);
            settle (*plugin, blockSize);

            const auto stateA = makeState (*plugin, GetParam(), 0.11f);
            const auto valuesA = ownValues (*plugin, GetParam());
            const auto stateB = makeState (*plugin, GetParam(), 0.53f);
            const auto valuesB = ownValues (*plugin, GetParam());
            ASSERT_NE (valuesA, valuesB);

            // The host's callback lock: no host renders while it prepares.
            std::mutex callbackLock;
            std::atomic<int> badSamples { 0 };
            std::atomic<bool> stopParameters { false };
            std::atomic<int> threadsRunning { 2 };

            std::thread render ([&] {
                juce::Random random (cycle);
                juce::AudioBuffer<float> block (2, blockSize);
                juce::MidiBuffer midi;

                for (int b = 0; b < blocksPerCycle && ! deadline.hasPassed(); ++b)
                {
                    for (int c = 0; c < 2; ++c)
                        for (int i = 0; i < blockSize; ++i)
                            block.setSample (c, i, 0.3f * (2.0f * random.nextFloat() - 1.0f));

                    {
                        const std::lock_guard<std::mutex> lock (callbackLock);
                        plugin->processBlock (block, midi);
                    }

                    badSamples += countBadSamples (block);
                    ++progress.blocks;
                }

                --threadsRunning;
            });

            std::thread parameters ([&] {
                juce::Random random (100 + cycle);
                const auto& params = plugin->getParameters();

                while (! stopParameters.load() && ! deadline.hasPassed())
                {
                    params[random.nextInt (params.size())]->setValue (random.nextFloat());
                    ++progress.parameterChanges;
                    paceStressLoop();
                }
            });

            std::thread stateCallsThread ([&] {
                juce::Random random (200 + cycle);

                for (int n = 0; n < stateCallsPerCycle && ! deadline.hasPassed(); ++n)
                {
                    switch (random.nextInt (5))
                    {
                        case 0: plugin->setStateInformation (stateA.getData(), (int) stateA.getSize()); break;
                        case 1: plugin->setStateInformation (stateB.getData(), (int) stateB.getSize()); break;
                        case 2:
                        {
                            const std::lock_guard<std::mutex> lock (callbackLock);
                            plugin->releaseResources();
                            plugin->prepareToPlay (sampleRate, blockSize);
                            break;
                        }
                        default:
                        {
                            juce::MemoryBlock saved;
                            plugin->getStateInformation (saved);
                            EXPECT_GT (saved.getSize(), 0u);
                            break;
                        }
                    }

                    ++progress.stateCalls;
                    std::this_thread::sleep_for (std::chrono::microseconds (1 + random.nextInt (2000)));
                }

                --threadsRunning;
            });

            // The host's message loop keeps running meanwhile, as in a host.
            while (threadsRunning.load() > 0)
                juce::MessageManager::getInstance()->runDispatchLoopUntil (5);

            render.join();
            stateCallsThread.join();
            stopParameters.store (true);
            parameters.join();

            EXPECT_EQ (badSamples.load(), 0);

            // Hosts deliver parameter changes with the next block: let the
            // last ones arrive before the checks.
            settle (*plugin, blockSize);
            settle (*plugin, blockSize);

            // The last state given wins, whatever ran before it: what the host
            // reads back, and what it saves and restores later. A restore on a
            // host thread reaches the tree on the plug-in's message thread, and
            // JUCE's LV2 host hears of values only with a block: two blocks
            // with the message loop running between them.
            plugin->setStateInformation (stateB.getData(), (int) stateB.getSize());
            settle (*plugin, blockSize);
            settle (*plugin, blockSize);
            expectValues (*plugin, valuesB, "after restoring B");

            juce::MemoryBlock saved;
            plugin->getStateInformation (saved);
            plugin->setStateInformation (stateA.getData(), (int) stateA.getSize());
            settle (*plugin, blockSize);
            settle (*plugin, blockSize);
            expectValues (*plugin, valuesA, "after restoring A");

            plugin->setStateInformation (saved.getData(), (int) saved.getSize());
            settle (*plugin, blockSize);
            settle (*plugin, blockSize);
            expectValues (*plugin, valuesB, "after restoring what was saved with B");

            plugin->releaseResources();
            plugin.reset();
            juce::MessageManager::getInstance()->runDispatchLoopUntil (10);
            ++progress.cycles;
        }

        /** Blocks and message-loop turns until the host hears `expected`, for
            at most a few seconds: a busy machine can hold the plug-in's
            timer back, but a value that never arrives still fails. */
        void settleUntilValues (juce::AudioPluginInstance& plugin, const std::vector<float>& expected)
        {
            const auto heard = [&] {
                const auto actual = ownValues (plugin, GetParam());
                for (int i = 0; i < numOwnParams; ++i)
                    if (std::abs (actual[(size_t) i] - expected[(size_t) i]) > 1.0e-4f)
                        return false;
                return true;
            };

            settle (plugin, blockSize);
            for (int turn = 0; turn < 20 && ! heard(); ++turn)
                settle (plugin, blockSize);
        }

        /** Once the busy host has stopped: one more restore, heard in full,
            then the instance goes as a host unloads it. */
        void restoreLastAndUnload (std::unique_ptr<juce::AudioPluginInstance>& plugin, const juce::MemoryBlock& state,
                                   const std::vector<float>& values)
        {
            plugin->setStateInformation (state.getData(), (int) state.getSize());
            settleUntilValues (*plugin, values);

            expectValues (*plugin, values, "after the last restore");

            plugin->releaseResources();
            plugin.reset();
            pump (10);
        }

        void expectValues (juce::AudioPluginInstance& plugin, const std::vector<float>& expected, const char* when)
        {
            const auto actual = ownValues (plugin, GetParam());
            for (int i = 0; i < numOwnParams; ++i)
                EXPECT_NEAR (actual[(size_t) i], expected[(size_t) i], 1.0e-4f) << when << ", parameter " << i;
        }
    };
} // namespace

TEST_P (ConcurrentHostCallsTest, SurvivesRenderParametersAndStateCallsOnSeparateThreads)
{
    const StressDeadline deadline (cyclesSeconds);
    const auto cycleLimit = StressDeadline::isStretched() ? INT_MAX : maxCycles;
    Progress progress;

    // The first cycle always runs; it too stops at the deadline.
    for (int cycle = 0; cycle < cycleLimit && (cycle == 0 || ! deadline.hasPassed()); ++cycle)
    {
        runCycle (cycle, deadline, progress);

        if (HasFatalFailure())
            break;
    }

    reportStressProgress ({ { "cycles", progress.cycles.load() },
                            { "blocks", progress.blocks.load() },
                            { "state calls", progress.stateCalls.load() },
                            { "parameter changes", progress.parameterChanges.load() } },
                          deadline);
}

TEST_P (ConcurrentHostCallsTest, InstancesReleasedAndPreparedOnAHostThreadWhileTheTimerTalksToTheHost)
{
    juce::String error;
    auto plugin = loadQuorlin (GetParam(), error);
    ASSERT_NE (plugin, nullptr) << error;
    prepareHosted (*plugin, sampleRate, blockSize);
    settle (*plugin, blockSize);

    const auto stateA = makeState (*plugin, GetParam(), 0.17f);
    const auto stateB = makeState (*plugin, GetParam(), 0.61f);
    const auto valuesB = ownValues (*plugin, GetParam());

    {
        const StressDeadline deadline (releaseAndPrepareSeconds);
        BusyHost host (*plugin, stateA, stateB, true);

        while (! deadline.hasPassed())
            pump (5);

        host.join();
        reportStressProgress ({ { "prepares", host.prepares.load() }, { "restores", host.restores.load() } }, deadline);
        EXPECT_EQ (host.badSamples.load(), 0);
        EXPECT_GT (host.prepares.load(), 1);
        EXPECT_GT (host.restores.load(), 1);
    }

    restoreLastAndUnload (plugin, stateB, valuesB);
}

TEST_P (ConcurrentHostCallsTest, AnEditorOpenedRepaintedAndClosedWhileAWorkerRestoresStates)
{
    juce::String error;
    auto plugin = loadQuorlin (GetParam(), error);
    ASSERT_NE (plugin, nullptr) << error;
    prepareHosted (*plugin, sampleRate, blockSize);
    settle (*plugin, blockSize);
    ASSERT_TRUE (plugin->hasEditor());

    const auto stateA = makeState (*plugin, GetParam(), 0.23f);
    const auto stateB = makeState (*plugin, GetParam(), 0.71f);
    const auto valuesB = ownValues (*plugin, GetParam());

    {
        const StressDeadline deadline (editorSeconds);
        BusyHost host (*plugin, stateA, stateB, false);
        int editorsShown = 0;

        // The first editor always opens.
        for (; editorsShown == 0 || ! deadline.hasPassed(); ++editorsShown)
        {
            ShownEditor shown (*plugin);
            ASSERT_NE (shown.editor, nullptr);

            for (int paint = 0; paint < 5; ++paint)
            {
                shown.editor->repaint();
                pump (20);
            }
        }

        host.join();
        reportStressProgress ({ { "editors shown", editorsShown }, { "restores", host.restores.load() } }, deadline);
        EXPECT_EQ (host.badSamples.load(), 0);
        EXPECT_GT (host.restores.load(), 1);
    }

    restoreLastAndUnload (plugin, stateB, valuesB);
}

INSTANTIATE_TEST_SUITE_P (Formats, ConcurrentHostCallsTest,
                          ::testing::Values (PluginFormatKind::vst3, PluginFormatKind::lv2),
                          [] (const auto& paramInfo) { return formatName (paramInfo.param); });
