// The whole plug-in against the bare work it is built around: CPU time per
// second of stereo audio through QuorlinAudioProcessor's block processing at
// 48 and 96 kHz and several host block sizes, next to libopus custom-mode
// encode + decode of the same audio at the same bit-rate and, at 96 kHz, the
// resampler round trip that carries the audio to the codec's rate and back,
// all measured in the same run.
//
// Counters of the plug-in benchmarks (the two ratios are medians over the
// iterations, one second of audio each):
//   vs_opus      CPU time of the plug-in / CPU time of the bare codec coding
//                what the plug-in's codec codes (at 96 kHz: the audio
//                converted to 48 kHz)
//   vs_reference CPU time of the plug-in / CPU time of the bare codec plus the
//                resampler round trip (the same as vs_opus at 48 kHz)
//   worst_block  the slowest single block's wall time / the block's duration
//                (wall time: on a busy machine preemption shows up here)
//   worst_cpu    the same with the thread's CPU time, which leaves out the
//                time the thread was not running
#include "processor/CodecResidualExtractor.h"
#include "processor/QuorlinAudioProcessor.h"
#include "processor/RateConverter.h"

#include <opus_custom.h>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <ctime>
#include <memory>
#include <random>
#include <vector>

namespace
{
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

    /** The middle value (0 for none): each ratio compares two measurements
        taken one right after the other, and the median of those pairs shrugs
        off the seconds in which the machine was busy with something else. */
    double median (std::vector<double> values)
    {
        if (values.empty())
            return 0.0;

        const auto middle = values.begin() + (std::ptrdiff_t) (values.size() / 2);
        std::nth_element (values.begin(), middle, values.end());
        return *middle;
    }

    double threadCpuSeconds()
    {
        timespec now{};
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
            {
                const auto bytes = opus_custom_encode_float (encoder, interleaved.data() + 2 * f * frameSize, frameSize, packet.data(), (int) packet.size());
                if (bytes <= 0 || opus_custom_decode_float (decoder, packet.data(), bytes, decoded.data(), frameSize) != frameSize)
                    ++failed;
            }
            benchmark::DoNotOptimize (decoded.data());
            return failed;
        }

    private:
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
            : audio (hostAudio),
              blockSize (hostBlockSize),
              hostRate (hostSampleRate),
              internalRate (RateConverter::internalRateFor (hostSampleRate)),
              converting (internalRate != hostSampleRate),
              block (2, hostBlockSize)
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

    void wholePlugin (benchmark::State& state)
    {
        const auto sampleRate = (double) state.range (0);
        const auto blockSize = (int) state.range (1);
        const auto audio = oneSecondOfAudio (sampleRate);

        // The processor's settings and timer need JUCE's message machinery,
        // with this thread as the message thread.
        const juce::ScopedJuceInitialiser_GUI juceInitialiser;
        QuorlinAudioProcessor processor;
        processor.setPlayConfigDetails (2, 2, sampleRate, blockSize);
        processor.prepareToPlay (sampleRate, blockSize);

        juce::AudioBuffer<float> block (2, blockSize);
        juce::MidiBuffer midi;

        // One untimed second first, so that first touches of memory and the
        // filling of every delay line do not count as the worst block.
        for (int start = 0; start + blockSize <= audio.getNumSamples(); start += blockSize)
        {
            for (int c = 0; c < 2; ++c)
                block.copyFrom (c, 0, audio, c, start, blockSize);
            processor.processBlock (block, midi);
        }

        // The reference work runs on the same second after each timed one, so
        // both see the same machine load.
        ReferenceWork reference (audio, sampleRate, blockSize);
        std::vector<double> opusRatios;
        std::vector<double> referenceRatios;

        const auto blockSeconds = blockSize / sampleRate;
        double worstBlock = 0.0;
        double worstBlockCpu = 0.0;
        double cpuSeconds = 0.0;
        int64_t secondsOfAudio = 0;

        for (auto _ : state)
        {
            const auto cpuStart = threadCpuSeconds();

            for (int start = 0; start + blockSize <= audio.getNumSamples(); start += blockSize)
            {
                for (int c = 0; c < 2; ++c)
                    block.copyFrom (c, 0, audio, c, start, blockSize);

                const auto blockStart = std::chrono::steady_clock::now();
                const auto blockCpuStart = threadCpuSeconds();
                processor.processBlock (block, midi);
                worstBlockCpu = std::max (worstBlockCpu, threadCpuSeconds() - blockCpuStart);
                const auto elapsed = std::chrono::duration<double> (std::chrono::steady_clock::now() - blockStart).count();
                worstBlock = std::max (worstBlock, elapsed);
            }

            const auto pluginSeconds = threadCpuSeconds() - cpuStart;
            cpuSeconds += pluginSeconds;
            ++secondsOfAudio;
            benchmark::DoNotOptimize (block.getReadPointer (0));

            state.PauseTiming();
            const auto codecSeconds = reference.codecSeconds();
            const auto resamplerSeconds = reference.resamplerSeconds();
            opusRatios.push_back (pluginSeconds / codecSeconds);
            referenceRatios.push_back (pluginSeconds / (codecSeconds + resamplerSeconds));
            state.ResumeTiming();
        }

        const auto perSecond = cpuSeconds / (double) std::max<int64_t> (1, secondsOfAudio);
        state.counters["cpu_per_audio_s"] = perSecond;
        state.counters["vs_opus"] = median (opusRatios);
        state.counters["vs_reference"] = median (referenceRatios);
        state.counters["worst_block"] = worstBlock / blockSeconds;
        state.counters["worst_cpu"] = worstBlockCpu / blockSeconds;
        state.counters["latency"] = processor.getLatencySamples();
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
    ->ArgNames ({"rate", "block"})
    ->ArgsProduct ({{48000, 96000}, {64, 128, 512, 1024}})
    ->Unit (benchmark::kMillisecond);
BENCHMARK (bareCodecPerSecond)->Name ("Engine/BareOpus")->ArgName ("rate")->Arg (48000)->Arg (96000)->Unit (benchmark::kMillisecond);
BENCHMARK (resamplerRoundTrip)->Name ("Engine/ResamplerRoundTrip")->ArgNames ({"rate", "block"})->Args ({96000, 512})->Unit (benchmark::kMillisecond);
