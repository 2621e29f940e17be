// The codec path against the bare codec it wraps: the same stereo audio, the
// same bit-rate, one frame (960 samples per channel) per iteration. What the
// path adds (gathering, interleaving, the decoded ring, the input delay and
// the subtraction) should cost little next to coding itself.
#include "processor/CodecResidualExtractor.h"

#include <opus_custom.h>

#include <benchmark/benchmark.h>

#include <cmath>
#include <memory>
#include <random>
#include <vector>

namespace
{
    // The frame length comes from the extractor, so the bare codec below codes exactly the frames
    // the path codes.
    constexpr int frameSize = CodecResidualExtractor::frameSize;
    constexpr int numFrames = 50;
    constexpr double sampleRate = 48000.0;
    constexpr float resolutionPercent = 75.0f;

    /** numFrames frames of tones and noise, [channel][sample]. */
    std::vector<std::vector<float>> benchmarkSignal()
    {
        // Both benchmarks call this with the same fixed seed, so they code identical audio on
        // every run.
        std::mt19937 random (7);
        std::uniform_real_distribution<float> noise (-0.05f, 0.05f);
        std::vector<std::vector<float>> signal (2, std::vector<float> (numFrames * frameSize));

        for (int c = 0; c < 2; ++c)
            for (int i = 0; i < numFrames * frameSize; ++i)
            {
                const auto t = i / sampleRate;
                // Each channel gets its own tone (220 Hz on channel 0, 330 Hz on channel 1), a
                // shared 1250 Hz tone and noise of ±0.05, so the peak stays under 0.55.
                signal[(size_t) c][(size_t) i] = (float) (0.3 * std::sin (6.283185307 * (220.0 + 110.0 * c) * t)
                                                          + 0.2 * std::sin (6.283185307 * 1250.0 * t))
                                                 + noise (random);
            }

        return signal;
    }

    void codecPath (benchmark::State& state)
    {
        // Everything before the loop is setup and is not timed.
        const auto signal = benchmarkSignal();
        CodecResidualExtractor codec;
        codec.prepare (sampleRate);
        codec.setResolution (resolutionPercent);
        juce::AudioBuffer<float> block (2, frameSize);
        int frame = 0;

        for (auto _ : state)
        {
            // The copy into the block sits inside the timed loop, so it counts in the path's cost.
            for (int c = 0; c < 2; ++c)
                std::copy_n (signal[(size_t) c].begin() + frame * frameSize, frameSize, block.getWritePointer (c));

            codec.process (block, frameSize);
            benchmark::DoNotOptimize (block.getReadPointer (0));
            // After frame 49 the index wraps to 0, so any number of iterations replays the 50
            // frames.
            frame = (frame + 1) % numFrames;
        }

        // Items are samples per channel, so both benchmarks report comparable throughput.
        state.SetItemsProcessed (state.iterations() * frameSize);
        state.counters["failed"] = codec.getFailedFrameCount();
    }

    void bareCodec (benchmark::State& state)
    {
        const auto signal = benchmarkSignal();
        std::vector<float> interleaved (2 * numFrames * frameSize);
        // Interleaving happens once, outside timing, in the L0 R0 L1 R1 order the codec expects
        // (index 2*i+c).
        for (int i = 0; i < numFrames * frameSize; ++i)
            for (int c = 0; c < 2; ++c)
                interleaved[(size_t) (2 * i + c)] = signal[(size_t) c][(size_t) i];

        int error = OPUS_OK;
        // Declared before encoder and decoder, the mode is destroyed after them.
        std::unique_ptr<OpusCustomMode, decltype (&opus_custom_mode_destroy)> mode (
            opus_custom_mode_create ((int) sampleRate, frameSize, &error), opus_custom_mode_destroy);
        std::unique_ptr<OpusCustomEncoder, decltype (&opus_custom_encoder_destroy)> encoder (
            opus_custom_encoder_create (mode.get(), 2, &error), opus_custom_encoder_destroy);
        std::unique_ptr<OpusCustomDecoder, decltype (&opus_custom_decoder_destroy)> decoder (
            opus_custom_decoder_create (mode.get(), 2, &error), opus_custom_decoder_destroy);

        // The stereo bit-rate is twice the extractor's per-channel rate at the same resolution.
        const auto bitRate = 2 * CodecResidualExtractor::bitRatePerChannel (resolutionPercent * 0.01);
        opus_custom_encoder_ctl (encoder.get(), OPUS_SET_BITRATE (bitRate));

        std::vector<unsigned char> packet (CodecResidualExtractor::packetCapacity);
        std::vector<float> decoded (2 * frameSize);
        int frame = 0;
        int failed = 0;

        for (auto _ : state)
        {
            // The offset doubles because each interleaved frame holds two channels.
            const auto bytes = opus_custom_encode_float (encoder.get(), interleaved.data() + 2 * frame * frameSize, frameSize,
                                                         packet.data(), (int) packet.size());
            // An encode that yields no bytes counts as a failure and skips the decode; a decode
            // counts as failed unless it returns a full frame.
            if (bytes <= 0 || opus_custom_decode_float (decoder.get(), packet.data(), bytes, decoded.data(), frameSize) != frameSize)
                ++failed;

            benchmark::DoNotOptimize (decoded.data());
            frame = (frame + 1) % numFrames;
        }

        state.SetItemsProcessed (state.iterations() * frameSize);
        state.counters["failed"] = failed;
    }
} // namespace

BENCHMARK (codecPath)->Name ("Codec/ResidualExtractor");
BENCHMARK (bareCodec)->Name ("Codec/BareEncodeDecode");
