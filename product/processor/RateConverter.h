#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

#include <array>
#include <memory>

struct SpeexResamplerState_;

/** Carries each block from the host rate to the internal rate at which the
    codec and the equaliser run, and back again.

    One two-channel resampler state converts down, another up. The number of
    samples the up-conversion yields per block jitters by a sample or so, so a
    small FIFO with a head start of `fifoHeadStart` samples sits between it and
    the output: every block returns exactly as many samples as the host gave.
    At equal (rounded) rates nothing is resampled and the converter only copies.

    Built and prepared on the thread that prepares the processor; toInternal()
    and toHost() run on the render thread and never allocate. */
class RateConverter
{
public:
    /** The resampler quality both directions use (0..10). */
    static constexpr int quality = 8;

    /** Samples of silence the FIFO holds after a prepare at different rates. */
    static constexpr int fifoHeadStart = 8;

    /** Channels the converter carries at most. */
    static constexpr int maxChannels = 2;

    /** Creates both resampler states (44.1 kHz both ways, so idle). Allocates. */
    RateConverter();
    ~RateConverter();

    /** The rate the codec runs at for a host rate (Hz): the host rate halved
        while it is above 50 kHz, so rates up to 50 kHz pass unchanged.
        A rate that is not a positive finite number is returned as it is. */
    static double internalRateFor (double hostRate) noexcept;

    /** Configures the conversion and clears every resampler memory and the FIFO.
        Rates in Hz are rounded to whole numbers first; a rate that is not
        positive and finite is refused and the converter then only copies.
        blockSize is the largest block (host samples) that toInternal() and
        toHost() will be given. Allocates when the rates or the block size
        change; with both unchanged it only clears, and is then safe on the
        render thread (the engine's reset at the end of a fade into bypass). */
    void prepare (double hostRate, double internalRate, int blockSize);

    /** Converts the first numSamples samples of each channel of `host`
        (1 or 2 channels) into the internal buffer and returns how many
        internal samples that gave (also getInternalCount()). Render thread. */
    int toInternal (const juce::AudioBuffer<float>& host, int numSamples) noexcept;

    /** Converts the internal buffer (getInternalCount() samples per channel,
        usually processed in place since toInternal()) back to the host rate and
        writes exactly numSamples samples into each channel of `out`
        (1 or 2 channels). Render thread. */
    void toHost (juce::AudioBuffer<float>& out, int numSamples) noexcept;

    /** The block at the internal rate: always 2 channels, of which the first
        getInternalCount() samples are valid. Owned by the converter. */
    juce::AudioBuffer<float>& getInternalBuffer() noexcept { return internalBuffer; }

    /** Samples per channel that the last toInternal() produced. */
    int getInternalCount() const noexcept { return internalCount; }

    /** Delay that the round trip adds, in host samples; 0 at equal rates. */
    int getLatency() const noexcept { return latency; }

    /** True when the last prepare found different rates, so samples are resampled. */
    bool isResampling() const noexcept { return resampling; }

    int getHostRate() const noexcept { return hostRateInt; }
    int getInternalRate() const noexcept { return internalRateInt; }

private:
    struct StateDeleter
    {
        void operator() (SpeexResamplerState_* state) const noexcept;
    };

    using StatePointer = std::unique_ptr<SpeexResamplerState_, StateDeleter>;

    /** The FIFO's fill swings by up to the rate ratio when the host sends very
        short blocks (one internal sample yields ratio host samples at once), so
        it has room for ratios far above any host rate in use. */
    static constexpr int fifoLength = 256;
    static constexpr int fifoMask = fifoLength - 1;

    static StatePointer createState();
    void resetFifo() noexcept;
    void copyToHost (juce::AudioBuffer<float>& out, int numChannels, int numSamples) noexcept;
    void upConvertToHost (juce::AudioBuffer<float>& out, int numChannels, int numSamples) noexcept;

    std::array<StatePointer, 2> states; // [0] host to internal, [1] internal to host
    int hostRateInt = 44100;
    int internalRateInt = 44100;
    int latency = 0;
    int internalCount = 0;
    bool resampling = false;
    juce::AudioBuffer<float> internalBuffer;
    juce::AudioBuffer<float> upBuffer;
    float fifo[maxChannels][fifoLength] = {};
    int fifoRead = 0;
    int fifoWrite = fifoHeadStart;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (RateConverter)
};
