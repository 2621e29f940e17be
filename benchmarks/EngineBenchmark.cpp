// The whole plug-in against the bare work it is built around: CPU time per
// second of stereo audio through QuorlinAudioProcessor's block processing at
// 48 and 96 kHz and several host block sizes, next to libopus custom-mode
// encode + decode of the same audio at the same bit-rate and, at 96 kHz, the
// resampler round trip that carries the audio to the codec's rate and back,
// all measured in the same run.
//
// Engine/Plugin runs with no editor (redraws 0) or with one open at 30 or 60
// redraws a second: the processor's timer then ticks on a thread of its own,
// as a host's message thread would, each time another 1/30 or 1/60 s of
// audio has been rendered, so the analysis keeps up with the audio.
//
// Counters of Engine/Plugin (ratios are medians over the iterations, one
// second of audio each):
//   vs_opus        CPU time of the plug-in / CPU time of the bare codec coding
//                  what the plug-in's codec codes (at 96 kHz: the audio
//                  converted to 48 kHz)
//   vs_reference   CPU time of the plug-in / CPU time of the bare codec plus the
//                  resampler round trip (the same as vs_opus at 48 kHz)
//   frame_share    the block that completes a codec frame (the frame block):
//                  its median wall time / the block's duration
//   frame_vs_codec the same time / the median wall time of the bare encode +
//                  decode of one frame
//   worst_block    the slowest single block's wall time / the block's duration
//                  (wall time: on a busy machine preemption shows up here)
//   timer_share    CPU time of the timer's thread (the analysis and the
//                  publication) / the blocks' CPU time
// The clock is read once per block: each block's time runs from the end of
// the one before (the copy of its input included).
//
// Engine/FrameBlockColdCache writes tens of MB between blocks, as the other
// plug-ins of a busy session do, and times only the frame blocks, against the
// bare codec's frame with its caches flushed the same way (frame_vs_codec)
// and with warm caches (frame_vs_warm_codec).
//
// Engine/AutomatedBand: CPU time with one band moved at every block / without.
// Engine/InstanceMemoryInProcess: resident memory that each instance beyond the
// first adds, made directly in this program (Engine/InstanceMemory, in the host
// benchmark program, loads the built VST3 as a host does).
#include "processor/CodecResidualExtractor.h"
#include "processor/QuorlinAudioProcessor.h"
#include "processor/RateConverter.h"

#include "core/Identifiers.h"

#include "benchmarks/BenchmarkMeasures.h"

#include <opus_custom.h>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <ctime>
#include <fstream>
#include <malloc.h>
#include <memory>
#include <random>
#include <thread>
#include <unistd.h>
#include <vector>

namespace
{
    using benchmarkmeasures::median;
    using benchmarkmeasures::residentBytes;
    using benchmarkmeasures::heapBytesInUse;

    constexpr float resolutionPercent = 75.0f; // the parameter's default

    /** One second of stereo music-like audio at a rate: tones and noise. */
    juce::AudioBuffer<float> oneSecondOfAudio (double sampleRate)
    {
        const auto length = (int) sampleRate;
        juce::AudioBuffer<float> audio (2, length);
        std::mt19937 random (11);
        std::uniform_real_distribution<float> noise (-0.05f, 0.05f);

        for (int c = 0; c < 2; ++c)
            for (int i = 0; i < length; ++i)
            {
                const auto t = i / sampleRate;
                audio.setSample (c, i, (float) (0.3 * std::sin (6.283185307 * (220.0 + 110.0 * c) * t) + 0.2 * std::sin (6.283185307 * 1250.0 * t)) + noise (random));
            }

        return audio;
    }

    double threadCpuSeconds()
    {
        timespec now {};
        clock_gettime (CLOCK_THREAD_CPUTIME_ID, &now);
        return (double) now.tv_sec + 1.0e-9 * (double) now.tv_nsec;
    }

    /** libopus custom mode at the audio's rate, 960-sample frames, the
        plug-in's default bit-rate: encode and decode every frame of `audio`. */
    class BareOpus
    {
    public:
        explicit BareOpus (const juce::AudioBuffer<float>& audio, double sampleRate)
        {
            int error = OPUS_OK;
            mode = opus_custom_mode_create ((int) sampleRate, frameSize, &error);
            encoder = opus_custom_encoder_create (mode, 2, &error);
            decoder = opus_custom_decoder_create (mode, 2, &error);
            opus_custom_encoder_ctl (encoder, OPUS_SET_BITRATE (2 * CodecResidualExtractor::bitRatePerChannel (resolutionPercent * 0.01)));

            frames = audio.getNumSamples() / frameSize;
            interleaved.resize ((size_t) (2 * frames * frameSize));
            for (int i = 0; i < frames * frameSize; ++i)
                for (int c = 0; c < 2; ++c)
                    interleaved[(size_t) (2 * i + c)] = audio.getSample (c, i);

            packet.resize (CodecResidualExtractor::packetCapacity);
            decoded.resize (2 * frameSize);
        }

        ~BareOpus()
        {
            opus_custom_decoder_destroy (decoder);
            opus_custom_encoder_destroy (encoder);
            opus_custom_mode_destroy (mode);
        }

        /** Codes all frames once; returns how many failed. */
        int run()
        {
            int failed = 0;
            for (int f = 0; f < frames; ++f)
                failed += codeFrame (f) ? 0 : 1;

            benchmark::DoNotOptimize (decoded.data());
            return failed;
        }

        /** Median wall time (s) of one frame's encode + decode over all
            frames; with `beforeEachFrame` run untimed before each. */
        template <typename Preparation>
        double medianFrameSeconds (Preparation&& beforeEachFrame)
        {
            std::vector<double> times;
            times.reserve ((size_t) frames);

            for (int f = 0; f < frames; ++f)
            {
                beforeEachFrame();
                const auto start = std::chrono::steady_clock::now();
                codeFrame (f);
                times.push_back (std::chrono::duration<double> (std::chrono::steady_clock::now() - start).count());
            }

            benchmark::DoNotOptimize (decoded.data());
            return median (times);
        }

        double medianFrameSeconds()
        {
            return medianFrameSeconds ([] {});
        }

    private:
        bool codeFrame (int f)
        {
            const auto bytes = opus_custom_encode_float (encoder, interleaved.data() + 2 * f * frameSize, frameSize, packet.data(), (int) packet.size());
            return bytes > 0 && opus_custom_decode_float (decoder, packet.data(), bytes, decoded.data(), frameSize) == frameSize;
        }

        static constexpr int frameSize = CodecResidualExtractor::frameSize;
        OpusCustomMode* mode = nullptr;
        OpusCustomEncoder* encoder = nullptr;
        OpusCustomDecoder* decoder = nullptr;
        int frames = 0;
        std::vector<float> interleaved;
        std::vector<unsigned char> packet;
        std::vector<float> decoded;
    };

    /** The least work any version of the plug-in has with the same audio: the
        resampler round trip to the internal rate and back where the rates
        differ, and the bare codec on the audio at the internal rate. */
    class ReferenceWork
    {
    public:
        ReferenceWork (const juce::AudioBuffer<float>& hostAudio, double hostSampleRate, int hostBlockSize)
            : audio (hostAudio), blockSize (hostBlockSize), hostRate (hostSampleRate), internalRate (RateConverter::internalRateFor (hostSampleRate)), converting (internalRate != hostSampleRate), block (2, hostBlockSize)
        {
            converter.prepare (hostRate, internalRate, blockSize);
            opus = std::make_unique<BareOpus> (converting ? downConverted() : audio, internalRate);
            converter.prepare (hostRate, internalRate, blockSize); // timed passes start from cleared memories
        }

        /** CPU seconds of one pass of the bare codec over the audio. */
        double codecSeconds()
        {
            const auto start = threadCpuSeconds();
            opus->run();
            return threadCpuSeconds() - start;
        }

        /** Median wall time (s) of the bare encode + decode of one frame. */
        double frameSeconds() { return opus->medianFrameSeconds(); }

        /** The same with `beforeEachFrame` (untimed) before each frame. */
        template <typename Preparation>
        double frameSeconds (Preparation&& beforeEachFrame)
        {
            return opus->medianFrameSeconds (beforeEachFrame);
        }

        /** CPU seconds of one resampler round trip over the audio (0 at equal rates). */
        double resamplerSeconds()
        {
            if (! converting)
                return 0.0;

            const auto start = threadCpuSeconds();
            for (int first = 0; first + blockSize <= audio.getNumSamples(); first += blockSize)
            {
                for (int c = 0; c < 2; ++c)
                    block.copyFrom (c, 0, audio, c, first, blockSize);

                converter.toInternal (block, blockSize);
                converter.toHost (block, blockSize);
            }
            benchmark::DoNotOptimize (block.getReadPointer (0));
            return threadCpuSeconds() - start;
        }

    private:
        juce::AudioBuffer<float> downConverted()
        {
            juce::AudioBuffer<float> internal (2, (int) (audio.getNumSamples() * internalRate / hostRate) + blockSize);
            int written = 0;

            for (int first = 0; first + blockSize <= audio.getNumSamples(); first += blockSize)
            {
                for (int c = 0; c < 2; ++c)
                    block.copyFrom (c, 0, audio, c, first, blockSize);

                const auto count = std::min (converter.toInternal (block, blockSize), internal.getNumSamples() - written);
                for (int c = 0; c < 2; ++c)
                    internal.copyFrom (c, written, converter.getInternalBuffer(), c, 0, count);
                written += count;
            }

            internal.setSize (2, written, true);
            return internal;
        }

        const juce::AudioBuffer<float>& audio;
        const int blockSize;
        const double hostRate;
        const double internalRate;
        const bool converting;
        juce::AudioBuffer<float> block;
        RateConverter converter;
        std::unique_ptr<BareOpus> opus;
    };

    /** Writes tens of MB, as the other plug-ins of a busy session do between
        two blocks of this one: afterwards nothing of the plug-in's is cached. */
    class CacheFlusher
    {
    public:
        void operator()()
        {
            ++pass;
            for (size_t i = 0; i < bytes.size(); i += 64)
                bytes[i] = (unsigned char) (pass + i);
            benchmark::ClobberMemory();
        }

    private:
        std::vector<unsigned char> bytes = std::vector<unsigned char> (48u << 20);
        unsigned pass = 0;
    };

    /** A processor prepared for stereo at a rate and block size, with the
        message machinery its settings and timer need (this thread being the
        message thread). */
    struct PreparedPlugin
    {
        PreparedPlugin (double sampleRate, int blockSize)
        {
            processor.setPlayConfigDetails (2, 2, sampleRate, blockSize);
            processor.prepareToPlay (sampleRate, blockSize);
            block.setSize (2, blockSize);
        }

        /** Counts an editor as open at a redraw rate (per second), or none
            for 0, as the editor base and the processor's timer do, so the
            analyzer runs or stops. */
        void setEditorOpen (int redrawsPerSecond)
        {
            if (redrawsPerSecond > 0)
            {
                processor.globalParamsTree.setProperty (hvk::id::guirate, redrawsPerSecond, nullptr);
                processor.releaseResources();
                processor.prepareToPlay (processor.getSampleRate(), block.getNumSamples());
            }

            processor.paramsTree.setProperty (hvk::id::editorsopen, redrawsPerSecond > 0 ? 1 : 0, nullptr);
            processor.timerTick();
        }

        /** Renders every whole block of `audio` once, in order. */
        void renderAll (const juce::AudioBuffer<float>& audio)
        {
            for (int k = 0; k < audio.getNumSamples() / block.getNumSamples(); ++k)
                renderBlock (audio, k);
        }

        /** Renders block `index` of `audio` (wrapping round). */
        void renderBlock (const juce::AudioBuffer<float>& audio, int index)
        {
            const auto blockSize = block.getNumSamples();
            const auto blocksPerPass = audio.getNumSamples() / blockSize;
            const auto start = (index % blocksPerPass) * blockSize;

            for (int c = 0; c < 2; ++c)
                block.copyFrom (c, 0, audio, c, start, blockSize);

            processor.processBlock (block, midi);
        }

        bool completedFrame() const { return processor.codec->completedFrame(); }

        const juce::ScopedJuceInitialiser_GUI juceInitialiser;
        QuorlinAudioProcessor processor;
        juce::AudioBuffer<float> block;
        juce::MidiBuffer midi;
    };

    /** The processor's timer on a thread of its own, standing in for the
        message thread: it ticks each time the render thread has counted
        another blocksPerTick blocks, and never makes the render thread wait. */
    class TimerThread
    {
    public:
        TimerThread (QuorlinAudioProcessor& processorToTick, int blocksPerTickToUse)
            : processor (processorToTick), blocksPerTick (blocksPerTickToUse)
        {
            if (blocksPerTick > 0)
                thread = std::thread ([this] { run(); });
        }

        ~TimerThread()
        {
            running.store (false);
            if (thread.joinable())
                thread.join();
        }

        /** Render thread, after each block. */
        void blockRendered() noexcept { blocksRendered.fetch_add (1, std::memory_order_release); }

        /** CPU seconds the ticks have taken so far. */
        double getCpuSeconds() const noexcept { return cpuSeconds.load(); }

    private:
        void run()
        {
            int64_t nextTick = blocksPerTick;

            while (running.load())
            {
                if (blocksRendered.load (std::memory_order_acquire) < nextTick)
                {
                    std::this_thread::sleep_for (std::chrono::microseconds (50));
                    continue;
                }

                const auto start = threadCpuSeconds();
                processor.timerTick();
                cpuSeconds.store (cpuSeconds.load() + threadCpuSeconds() - start);
                nextTick += blocksPerTick;
            }
        }

        QuorlinAudioProcessor& processor;
        const int blocksPerTick;
        std::atomic<int64_t> blocksRendered { 0 };
        std::atomic<double> cpuSeconds { 0.0 };
        std::atomic<bool> running { true };
        std::thread thread;
    };

    void wholePlugin (benchmark::State& state)
    {
        const auto sampleRate = (double) state.range (0);
        const auto blockSize = (int) state.range (1);
        const auto audio = oneSecondOfAudio (sampleRate);
        const auto blocksPerSecond = audio.getNumSamples() / blockSize;

        const auto redraws = (int) state.range (2);
        const auto blocksPerTick = redraws > 0 ? std::max (1, (int) std::lround (sampleRate / blockSize / redraws)) : 0;

        PreparedPlugin plugin (sampleRate, blockSize);
        plugin.setEditorOpen (redraws);

        // One untimed second first, so that first touches of memory and the
        // filling of every delay line do not count as the worst block.
        plugin.renderAll (audio);

        // The reference work runs on the same second after each timed one, so
        // both see the same machine load.
        ReferenceWork reference (audio, sampleRate, blockSize);
        std::vector<double> opusRatios;
        std::vector<double> referenceRatios;
        std::vector<double> frameBlockTimes;
        std::vector<double> bareFrameTimes;

        const auto blockSeconds = blockSize / sampleRate;
        double worstBlock = 0.0;
        double cpuSeconds = 0.0;
        int64_t secondsOfAudio = 0;
        TimerThread timer (plugin.processor, blocksPerTick);

        for (auto _ : state)
        {
            const auto cpuStart = threadCpuSeconds();
            auto blockEnd = std::chrono::steady_clock::now();

            for (int k = 0; k < blocksPerSecond; ++k)
            {
                plugin.renderBlock (audio, k);
                timer.blockRendered();

                const auto now = std::chrono::steady_clock::now();
                const auto elapsed = std::chrono::duration<double> (now - blockEnd).count();
                blockEnd = now;

                worstBlock = std::max (worstBlock, elapsed);
                if (plugin.completedFrame())
                    frameBlockTimes.push_back (elapsed);
            }

            const auto pluginSeconds = threadCpuSeconds() - cpuStart;
            cpuSeconds += pluginSeconds;
            ++secondsOfAudio;
            benchmark::DoNotOptimize (plugin.block.getReadPointer (0));

            state.PauseTiming();
            const auto codecSeconds = reference.codecSeconds();
            const auto resamplerSeconds = reference.resamplerSeconds();
            opusRatios.push_back (pluginSeconds / codecSeconds);
            referenceRatios.push_back (pluginSeconds / (codecSeconds + resamplerSeconds));
            bareFrameTimes.push_back (reference.frameSeconds());
            state.ResumeTiming();
        }

        const auto frameBlock = median (frameBlockTimes);
        state.counters["cpu_per_audio_s"] = cpuSeconds / (double) std::max<int64_t> (1, secondsOfAudio);
        state.counters["vs_opus"] = median (opusRatios);
        state.counters["vs_reference"] = median (referenceRatios);
        state.counters["frame_share"] = frameBlock / blockSeconds;
        state.counters["frame_vs_codec"] = frameBlock / median (bareFrameTimes);
        state.counters["worst_block"] = worstBlock / blockSeconds;
        state.counters["latency"] = plugin.processor.getLatencySamples();
        state.counters["timer_share"] = timer.getCpuSeconds() / std::max (cpuSeconds, 1.0e-9);
    }

    /** Frame blocks with cold caches: tens of MB written before every block. */
    void frameBlockColdCache (benchmark::State& state)
    {
        const auto sampleRate = (double) state.range (0);
        const auto blockSize = (int) state.range (1);
        const auto audio = oneSecondOfAudio (sampleRate);

        PreparedPlugin plugin (sampleRate, blockSize);
        plugin.setEditorOpen ((int) state.range (2));
        plugin.renderAll (audio);

        ReferenceWork reference (audio, sampleRate, blockSize);
        CacheFlusher flush;
        std::vector<double> frameBlockTimes;
        std::vector<double> coldFrameTimes;
        std::vector<double> warmFrameTimes;
        int blockIndex = 0;

        for (auto _ : state)
        {
            // About ten frame blocks per iteration; the flushes take most of the time.
            for (int frameBlocks = 0; frameBlocks < 10;)
            {
                flush();
                const auto start = std::chrono::steady_clock::now();
                plugin.renderBlock (audio, blockIndex++);
                const auto elapsed = std::chrono::duration<double> (std::chrono::steady_clock::now() - start).count();

                if (plugin.completedFrame())
                {
                    frameBlockTimes.push_back (elapsed);
                    ++frameBlocks;
                }
            }
        }

        coldFrameTimes.push_back (reference.frameSeconds (flush));
        warmFrameTimes.push_back (reference.frameSeconds());

        const auto frameBlock = median (frameBlockTimes);
        state.counters["frame_share"] = frameBlock / (blockSize / sampleRate);
        state.counters["frame_vs_codec"] = frameBlock / median (coldFrameTimes);
        state.counters["frame_vs_warm_codec"] = frameBlock / median (warmFrameTimes);
        state.counters["frame_block_us"] = 1.0e6 * frameBlock;
        state.counters["bare_frame_cold_us"] = 1.0e6 * median (coldFrameTimes);
        state.counters["bare_frame_warm_us"] = 1.0e6 * median (warmFrameTimes);
    }

    /** One band automated at every block against the same audio without
        automation, second by second in turn. */
    void automatedBand (benchmark::State& state)
    {
        const auto sampleRate = (double) state.range (0);
        const auto blockSize = (int) state.range (1);
        const auto audio = oneSecondOfAudio (sampleRate);
        const auto blocksPerSecond = audio.getNumSamples() / blockSize;

        PreparedPlugin automated (sampleRate, blockSize);
        PreparedPlugin still (sampleRate, blockSize);
        auto* band = automated.processor.hostParams[(size_t) QuorlinAudioProcessor::firstBandParam + 5];
        std::vector<double> ratios;
        int step = 0;

        const auto renderSecond = [&] (PreparedPlugin& plugin, bool automate) {
            const auto start = threadCpuSeconds();
            for (int k = 0; k < blocksPerSecond; ++k)
            {
                // A slow sweep, as a drawn automation curve gives: a new value every block.
                if (automate)
                    band->setValueNotifyingHost (0.6f + 0.3f * std::sin (0.01f * (float) step++));

                plugin.renderBlock (audio, k);
            }
            return threadCpuSeconds() - start;
        };

        for (auto _ : state)
        {
            const auto automatedSeconds = renderSecond (automated, true);
            const auto stillSeconds = renderSecond (still, false);
            ratios.push_back (automatedSeconds / stillSeconds);
        }

        state.counters["vs_unautomated"] = median (ratios);
    }

    /** What each instance beyond the first adds to the resident memory, at
        48 kHz stereo with no editor open, after a second of rendering; and
        to the heap in use, which memory freed by earlier benchmarks does not
        hide (the resident figure holds only for a run of its own). */
    void instanceMemory (benchmark::State& state)
    {
        constexpr double sampleRate = 48000.0;
        constexpr int blockSize = 512;
        constexpr int extraInstances = 8;
        const auto audio = oneSecondOfAudio (sampleRate);

        for (auto _ : state)
        {
            std::vector<std::unique_ptr<PreparedPlugin>> plugins;
            plugins.push_back (std::make_unique<PreparedPlugin> (sampleRate, blockSize));
            plugins.back()->renderAll (audio);
            const auto withOne = residentBytes();
            const auto heapWithOne = heapBytesInUse();

            for (int i = 0; i < extraInstances; ++i)
            {
                plugins.push_back (std::make_unique<PreparedPlugin> (sampleRate, blockSize));
                plugins.back()->renderAll (audio);
            }

            state.counters["bytes_per_instance"] = (residentBytes() - withOne) / extraInstances;
            state.counters["heap_per_instance"] = (heapBytesInUse() - heapWithOne) / extraInstances;
        }
    }

    void bareCodecPerSecond (benchmark::State& state)
    {
        const auto sampleRate = (double) state.range (0);
        BareOpus opus (oneSecondOfAudio (sampleRate), sampleRate);
        int failed = 0;

        for (auto _ : state)
            failed += opus.run();

        state.counters["failed"] = failed;
    }

    /** Down to the internal rate and back up, as the plug-in does around its codec. */
    void resamplerRoundTrip (benchmark::State& state)
    {
        const auto sampleRate = (double) state.range (0);
        const auto blockSize = (int) state.range (1);
        const auto audio = oneSecondOfAudio (sampleRate);

        ReferenceWork reference (audio, sampleRate, blockSize);

        for (auto _ : state)
            reference.resamplerSeconds();
    }
} // namespace

// One iteration is one second of stereo audio.
BENCHMARK (wholePlugin)
    ->Name ("Engine/Plugin")
    ->ArgNames ({ "rate", "block", "redraws" })
    ->ArgsProduct ({ { 48000, 96000 }, { 64, 128, 512, 1024 }, { 0, 30, 60 } })
    ->Unit (benchmark::kMillisecond);
BENCHMARK (frameBlockColdCache)
    ->Name ("Engine/FrameBlockColdCache")
    ->ArgNames ({ "rate", "block", "redraws" })
    ->ArgsProduct ({ { 48000, 96000 }, { 64 }, { 0, 30 } })
    ->Iterations (5)
    ->Unit (benchmark::kMillisecond);
BENCHMARK (automatedBand)->Name ("Engine/AutomatedBand")->ArgNames ({ "rate", "block" })->Args ({ 48000, 64 })->Unit (benchmark::kMillisecond);
BENCHMARK (instanceMemory)->Name ("Engine/InstanceMemoryInProcess")->Iterations (1)->Repetitions (1)->Unit (benchmark::kMillisecond);
BENCHMARK (bareCodecPerSecond)->Name ("Engine/BareOpus")->ArgName ("rate")->Arg (48000)->Arg (96000)->Unit (benchmark::kMillisecond);
BENCHMARK (resamplerRoundTrip)->Name ("Engine/ResamplerRoundTrip")->ArgNames ({ "rate", "block" })->Args ({ 96000, 512 })->Unit (benchmark::kMillisecond);
