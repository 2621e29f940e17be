#pragma once

#include "core/DelayLine.h"

#include <juce_audio_basics/juce_audio_basics.h>

#include <array>
#include <atomic>
#include <cstdint>
#include <memory>

struct OpusCustomMode;
struct OpusCustomEncoder;
struct OpusCustomDecoder;

/** Finds the part of the signal that a perceptual codec treats as masked.

    The signal (at the internal rate) runs through the codec's encoder and
    decoder in 960-sample frames; every frame is encoded as soon as it is
    complete and decoded before its first sample is due: at once when the
    frame ends inside a block, at the start of the next block when it ends
    with one (so small blocks share the frame's work between two). The decoded signal is subtracted from the input delayed by exactly
    the codec's own delay (one frame plus the decoder's look-ahead); the
    difference, the residual, is what the codec throws away. A higher resolution
    means a higher bit-rate and so less residual.

    prepare() and process() run on the render thread (or the thread that
    prepares the processor while no block runs); setResolution() may be called
    from any thread at any time: it only stores the request, and the render
    thread hands it to the encoders before the next frame, so no thread but the
    render thread ever calls into a coder it uses. */
class CodecResidualExtractor
{
public:
    /** Samples per channel in one codec frame. */
    static constexpr int frameSize = 960;

    /** Channels the extractor carries at most. */
    static constexpr int maxChannels = 2;

    /** Lowest and highest rate (Hz) for which the codec's mode is made;
        lower internal rates run through the mode made for the lowest. */
    static constexpr int minModeRate = 44100;
    static constexpr int maxModeRate = 96000;

    /** Bytes one encoded frame may take: the codec's largest packet. */
    static constexpr int packetCapacity = 1275;

    /** Allocates the buffers; the coders are made by the first prepare(),
        until which process() yields silence. Resolution starts at 0.5. */
    CodecResidualExtractor();
    ~CodecResidualExtractor();

    /** Makes the codec for a rate (Hz) when the rate differs from the last
        prepare, then clears every ring, the frame being gathered, the coders'
        histories and the input delays, so the output restarts with latency
        samples of silence. Allocates only when the rate changes. A rate that is
        not positive and finite is refused and changes nothing. */
    void prepare (double sampleRate);

    /** Sets the resolution from the `resolution` parameter (percent, 0..100;
        clamped). Any thread; the encoders take the new bit-rate before their
        next frame. Returns false, changing nothing, for a value that is not a
        finite number. */
    bool setResolution (float percent) noexcept;

    /** Replaces the first numSamples samples of each channel (1 or 2) of
        `internal` by the residual: the input delayed by getLatency() minus the
        decoded signal. Render thread; never allocates. */
    void process (juce::AudioBuffer<float>& internal, int numSamples) noexcept;

    /** The same on raw channel pointers (1 or 2 channels). */
    void process (float* const* channels, int numChannels, int numSamples) noexcept;

    /** True when the last process() call completed and encoded a frame: the
        block that carries the codec's heaviest work. Render thread. */
    bool completedFrame() const noexcept { return frameCompleted; }

    /** Samples per channel still to come before the current frame is complete (1..frameSize). */
    int samplesToFrameEnd() const noexcept;

    /** Delay of the decoded signal (and of the residual) behind the input, in
        samples at the prepared rate: one frame plus the decoder's look-ahead. */
    int getLatency() const noexcept { return latency; }

    /** The decoder's look-ahead in samples, as the codec reports it. */
    int getLookahead() const noexcept { return lookahead; }

    /** Current resolution, 0..1. Any thread. */
    double getResolution() const noexcept { return resolution.load (std::memory_order_relaxed); }

    /** Rate of the last prepare (Hz); 0 before the first. */
    double getSampleRate() const noexcept { return sampleRate; }

    /** Rate (Hz) for which the codec's mode was made. */
    int getModeRate() const noexcept { return modeRate; }

    /** True when the mode and all four coders exist. */
    bool isReady() const noexcept;

    /** Frames whose encode or decode failed since the last prepare (their
        residual is silent). Any thread. */
    int getFailedFrameCount() const noexcept { return failedFrames.load (std::memory_order_relaxed); }

    /** Bit-rate per channel in bits per second for a resolution 0..1:
        8 kbit/s at 0, doubling every quarter, 128 kbit/s at 1. */
    static int bitRatePerChannel (double resolution) noexcept;

    /** Only for tests: limits the bytes an encoded frame may take, to provoke
        failed encodes (fewer than 2 bytes make every encode fail). */
    void limitPacketBytesForTesting (int bytes) noexcept;

private:
    struct ModeDeleter
    {
        void operator() (OpusCustomMode*) const noexcept;
    };
    struct EncoderDeleter
    {
        void operator() (OpusCustomEncoder*) const noexcept;
    };
    struct DecoderDeleter
    {
        void operator() (OpusCustomDecoder*) const noexcept;
    };

    /** Buffers of the audio path, allocated once. */
    struct CodecState;

    void createCoders (int rate);
    void destroyCoders() noexcept;
    void resetState() noexcept;
    void applyBitRates() noexcept;
    void takePendingBitRate() noexcept;
    void processChunk (float* const* channels, int numChannels, int numSamples) noexcept;
    void encodeFrame (int numChannels) noexcept;
    void decodeFrame() noexcept;

    std::atomic<double> resolution { 0.5 };
    std::atomic<bool> bitRatePending { false };
    double sampleRate = 0.0;
    int modeRate = 0;
    int latency = 0;
    int lookahead = 0;
    int packetBytes = packetCapacity;
    bool frameCompleted = false;
    std::atomic<int> failedFrames { 0 };

    // Declared before the coders so that they are destroyed after them.
    std::unique_ptr<OpusCustomMode, ModeDeleter> mode;
    std::unique_ptr<OpusCustomEncoder, EncoderDeleter> stereoEncoder;
    std::unique_ptr<OpusCustomDecoder, DecoderDeleter> stereoDecoder;
    std::unique_ptr<OpusCustomEncoder, EncoderDeleter> monoEncoder;
    std::unique_ptr<OpusCustomDecoder, DecoderDeleter> monoDecoder;

    std::unique_ptr<CodecState> state;
    std::array<hvk::DelayLine<float>, maxChannels> inputDelays;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (CodecResidualExtractor)
};
