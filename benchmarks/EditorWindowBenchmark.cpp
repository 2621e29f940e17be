// The editor as a user meets it, each sample in a fresh process (this program
// run again as a child): nothing warmed, no typeface or image cached, the
// heap as a host's would be when its first editor opens.
//
// Editor/FirstOpen: from createEditor until the editor's first paint in a real
// window on the X display (Xvfb under scripts/run-benchmarks.sh), at 100 % and
// 200 %; first_open_ms is the median over the child processes, later_open_ms
// the same for a second editor opened in the same process. Goal: < 150 ms.
//
// Editor/MessageThread: the same window left open and idle for 5 s while a
// render thread plays audio in real time, so a spectrum arrives at the redraw
// rate; message_thread_percent is the message thread's CPU time over those
// seconds, as a share of one core. Goal: <= 5 % at 30 redraws a second, 100 %.
#include "benchmarks/EditorWindowBenchmark.h"
#include "benchmarks/BenchmarkMeasures.h"

#include "processor/QuorlinAudioProcessor.h"

#include "core/Identifiers.h"

#include <benchmark/benchmark.h>

#include <X11/Xlib.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <ctime>
#include <thread>
#include <vector>

namespace
{
    using benchmarkmeasures::median;

    double threadCpuSeconds()
    {
        timespec now {};
        clock_gettime (CLOCK_THREAD_CPUTIME_ID, &now);
        return (double) now.tv_sec + 1.0e-9 * (double) now.tv_nsec;
    }

    /** Lies over the whole editor and notes when it is first painted: the
        frame that puts the editor on screen for the first time. */
    class FirstPaintProbe : public juce::Component
    {
    public:
        FirstPaintProbe() { setInterceptsMouseClicks (false, false); }

        void paint (juce::Graphics&) override
        {
            if (! painted)
                paintedAt = std::chrono::steady_clock::now();

            painted = true;
        }

        bool painted = false;
        std::chrono::steady_clock::time_point paintedAt;
    };

    /** Plays a second of tones and noise over and over through the
        processor's block processing, at the pace of real time. */
    class RealTimeRender
    {
    public:
        explicit RealTimeRender (QuorlinAudioProcessor& processorToRun)
            : processor (processorToRun)
        {
            thread = std::thread ([this] { run(); });
        }

        ~RealTimeRender()
        {
            running.store (false);
            thread.join();
        }

    private:
        void run()
        {
            constexpr int blockSize = 512;
            constexpr double sampleRate = 48000.0;
            juce::AudioBuffer<float> block (2, blockSize);
            juce::MidiBuffer midi;
            juce::Random random (5);
            const auto blockDuration = std::chrono::duration<double> (blockSize / sampleRate);
            auto due = std::chrono::steady_clock::now();
            int64_t sample = 0;

            while (running.load())
            {
                for (int i = 0; i < blockSize; ++i, ++sample)
                    for (int c = 0; c < 2; ++c)
                        block.setSample (c, i, (float) (0.3 * std::sin (0.0288 * (double) sample * (1 + c)) + 0.05 * (random.nextFloat() - 0.5f)));

                processor.processBlock (block, midi);
                due += std::chrono::duration_cast<std::chrono::steady_clock::duration> (blockDuration);
                std::this_thread::sleep_until (due);
            }
        }

        QuorlinAudioProcessor& processor;
        std::atomic<bool> running { true };
        std::thread thread;
    };

    int ignoreXError (Display*, XErrorEvent*)
    {
        return 0;
    }

    /** Makes the processor's editor, puts it in a window and waits for its
        first paint. @returns the milliseconds from createEditor to that paint,
        or -1 when it never came. */
    double openEditorInWindow (QuorlinAudioProcessor& processor, std::unique_ptr<juce::AudioProcessorEditor>& editor)
    {
        const auto start = std::chrono::steady_clock::now();
        editor.reset (processor.createEditor());

        FirstPaintProbe probe;
        editor->addAndMakeVisible (probe);
        probe.setBounds (editor->getLocalBounds());
        editor->setVisible (true);
        editor->addToDesktop (juce::ComponentPeer::windowAppearsOnTaskbar);

        const auto deadline = start + std::chrono::seconds (20);
        while (! probe.painted && std::chrono::steady_clock::now() < deadline)
            juce::MessageManager::getInstance()->runDispatchLoopUntil (1);

        editor->removeChildComponent (&probe);

        if (! probe.painted)
            return -1.0;

        return std::chrono::duration<double, std::milli> (probe.paintedAt - start).count();
    }

    /** Runs the child and returns its line of results ("" when it failed). */
    juce::String runChild (int scalePercent, int redraws, int seconds)
    {
        juce::ChildProcess child;
        const juce::StringArray arguments { juce::File::getSpecialLocation (juce::File::currentExecutableFile).getFullPathName(),
                                            editorWindowChildFlag, juce::String (scalePercent), juce::String (redraws),
                                            juce::String (seconds) };

        if (! child.start (arguments, juce::ChildProcess::wantStdOut))
            return {};

        const auto output = child.readAllProcessOutput();
        return child.getExitCode() == 0 ? output : juce::String();
    }

    double valueIn (const juce::String& results, const juce::String& name)
    {
        return results.fromFirstOccurrenceOf (name + "=", false, false).getDoubleValue();
    }

    void firstOpen (benchmark::State& state)
    {
        std::vector<double> times, laterTimes;

        for (auto _ : state)
        {
            const auto results = runChild ((int) state.range (0), 30, 0);
            if (results.isEmpty())
            {
                state.SkipWithError ("the child process failed");
                return;
            }

            times.push_back (valueIn (results, "first_open_ms"));
            laterTimes.push_back (valueIn (results, "later_open_ms"));
        }

        state.counters["first_open_ms"] = median (times);
        state.counters["later_open_ms"] = median (laterTimes);
    }

    void messageThread (benchmark::State& state)
    {
        std::vector<double> shares;

        for (auto _ : state)
        {
            const auto results = runChild ((int) state.range (0), (int) state.range (1), 5);
            if (results.isEmpty())
            {
                state.SkipWithError ("the child process failed");
                return;
            }

            shares.push_back (valueIn (results, "message_thread_percent"));
        }

        state.counters["message_thread_percent"] = median (shares);
    }
} // namespace

int runEditorWindowChild (int argc, char** argv)
{
    if (argc < 5)
        return 2;

    const auto scalePercent = juce::String (argv[2]).getIntValue();
    const auto redraws = juce::String (argv[3]).getIntValue();
    const auto seconds = juce::String (argv[4]).getIntValue();

    // No window manager on a bare Xvfb: JUCE's handlers exist only in a JUCE application.
    XSetErrorHandler (&ignoreXError);

    // As a host has it by the time its user opens the editor: JUCE running,
    // the processor made and prepared.
    const juce::ScopedJuceInitialiser_GUI juceInitialiser;
    QuorlinAudioProcessor processor;
    processor.globalParamsTree.setProperty (hvk::id::guiscale, scalePercent, nullptr);
    processor.globalParamsTree.setProperty (hvk::id::guirate, redraws, nullptr);
    processor.setPlayConfigDetails (2, 2, 48000.0, 512);
    processor.prepareToPlay (48000.0, 512);

    // The user opens the editor a while after the plug-in was made; its
    // message thread has run meanwhile.
    juce::MessageManager::getInstance()->runDispatchLoopUntil (300);

    std::unique_ptr<juce::AudioProcessorEditor> editor;
    const auto firstOpenMs = openEditorInWindow (processor, editor);
    if (firstOpenMs < 0.0)
        return 1;

    double messagePercent = 0.0;

    if (seconds > 0)
    {
        const RealTimeRender render (processor);

        // The first second settles (the analyzer is handed over, the first frames arrive).
        juce::MessageManager::getInstance()->runDispatchLoopUntil (1000);

        const auto cpuStart = threadCpuSeconds();
        const auto wallStart = std::chrono::steady_clock::now();
        juce::MessageManager::getInstance()->runDispatchLoopUntil (1000 * seconds);
        const auto wall = std::chrono::duration<double> (std::chrono::steady_clock::now() - wallStart).count();
        messagePercent = 100.0 * (threadCpuSeconds() - cpuStart) / wall;
    }

    editor->removeFromDesktop();
    editor.reset();

    // A later open in the same process, for comparison.
    const auto laterOpenMs = openEditorInWindow (processor, editor);
    if (editor != nullptr)
        editor->removeFromDesktop();
    editor.reset();

    std::printf ("first_open_ms=%.3f later_open_ms=%.3f message_thread_percent=%.3f\n", firstOpenMs, laterOpenMs, messagePercent);
    std::fflush (stdout);
    return 0;
}

BENCHMARK (firstOpen)->Name ("Editor/FirstOpen")->ArgName ("scale_percent")->Arg (100)->Arg (200)->Iterations (7)->Unit (benchmark::kMillisecond);
BENCHMARK (messageThread)
    ->Name ("Editor/MessageThread")
    ->ArgNames ({ "scale_percent", "redraws" })
    ->ArgsProduct ({ { 100, 200 }, { 30, 60 } })
    ->Iterations (3)
    ->Unit (benchmark::kMillisecond);
