/*
 * Converts audio between the host rate and an internal rate with two speex resampler states, one
 * for the down direction and one for the up direction. It falls back to plain copying when the
 * rates match, when either rate is unusable or when a state is missing. prepare must run before
 * any block. In each block, toInternal fills internalBuffer with internalCount samples, the caller
 * processes them, and toHost converts them back. The up output then passes through a ring FIFO
 * whose head start absorbs the count the up resampler yields, which varies from block to block.
 */
#include "processor/RateConverter.h"

#include <speex/speex_resampler.h>

#include <algorithm>
#include <cmath>

namespace
{
    /** Whole-number rate as the resampler takes it; halves round away from zero. */
    int roundRate (double rate) noexcept
    {
        return static_cast<int> (std::lround (rate));
    }

    bool isUsableRate (double rate) noexcept
    {
        return std::isfinite (rate) && rate >= 1.0 && rate < 2.0e9;
    }
} // namespace

void RateConverter::StateDeleter::operator() (SpeexResamplerState_* state) const noexcept
{
    speex_resampler_destroy (state);
}

RateConverter::StatePointer RateConverter::createState()
{
    int error = RESAMPLER_ERR_SUCCESS;
    // The 44100 to 44100 ratio only lets the state be created; prepare sets the real rates. If
    // creation fails, speex returns null and prepare then chooses copying.
    return StatePointer (speex_resampler_init_frac (maxChannels, 44100, 44100, 44100, 44100, quality, &error));
}

RateConverter::RateConverter()
    : states { createState(), createState() }
{
}

RateConverter::~RateConverter() = default;

double RateConverter::internalRateFor (double hostRate) noexcept
{
    // Non-finite or non-positive rates pass through unchanged, and prepare's usability check then
    // turns resampling off.
    if (! std::isfinite (hostRate) || hostRate <= 0.0)
        return hostRate;

    auto rate = hostRate;
    // Halving keeps the ratio a power of two. 96000 and 192000 both become 48000, 88200 becomes
    // 44100, and 48000 stays as it is.
    while (rate > 50000.0)
        rate *= 0.5;
    return rate;
}

void RateConverter::prepare (double hostRate, double internalRate, int blockSize)
{
    blockSize = std::max (1, blockSize);

    const auto ratesUsable = isUsableRate (hostRate) && isUsableRate (internalRate);
    jassert (ratesUsable);

    if (ratesUsable)
    {
        // Unusable rates leave the integers from the last prepare in place; resampling is off in
        // that case anyway.
        hostRateInt = roundRate (hostRate);
        internalRateInt = roundRate (internalRate);
    }

    // Without a working resampler state (creation failed) or with rates that
    // make no sense, copying keeps the audio path alive instead of crashing it.
    resampling = ratesUsable && hostRateInt != internalRateInt && states[0] != nullptr && states[1] != nullptr;

    if (! resampling)
    {
        latency = 0;
        // In copy mode internalBuffer holds one host block. avoidReallocating keeps the existing
        // memory when the size shrinks, so a repeated prepare does not allocate.
        internalBuffer.setSize (maxChannels, blockSize, true, false, true);
        internalCount = 0;
        return;
    }

    const auto host = static_cast<spx_uint32_t> (hostRateInt);
    const auto internal = static_cast<spx_uint32_t> (internalRateInt);
    speex_resampler_set_rate_frac (states[0].get(), host, internal, host, internal);
    speex_resampler_set_rate_frac (states[1].get(), internal, host, internal, host);
    // Resetting clears the filters' history, so each prepare starts from silence.
    speex_resampler_reset_mem (states[0].get());
    speex_resampler_reset_mem (states[1].get());

    // The down filter's delay at the host rate, the up filter's delay in host
    // samples, and the FIFO's head start.
    latency = speex_resampler_get_input_latency (states[0].get())
              + speex_resampler_get_output_latency (states[1].get())
              + fifoHeadStart;

    // This is the largest number of internal samples one host block can produce, plus one for
    // rounding. For example, a 96000 Hz host rate with a 48000 Hz internal rate and 512-sample
    // blocks gives 256 + 1 = 257.
    const auto internalCapacity = static_cast<int> (static_cast<long long> (internalRateInt) * blockSize / hostRateInt) + 1;
    internalBuffer.setSize (maxChannels, internalCapacity, false, false, true);
    // A block may yield up to a ratio's worth of samples more than it holds.
    upBuffer.setSize (maxChannels, blockSize + fifoLength, false, false, true);
    internalBuffer.clear();
    upBuffer.clear();
    internalCount = 0;
    resetFifo();
}

void RateConverter::resetFifo() noexcept
{
    for (auto& channel : fifo)
        std::fill (std::begin (channel), std::end (channel), 0.0f);

    fifoRead = 0;
    // Write starts fifoHeadStart slots ahead of read, so the first fifoHeadStart output samples
    // are zeros. This delay is counted in the reported latency.
    fifoWrite = fifoHeadStart;
}

int RateConverter::toInternal (const juce::AudioBuffer<float>& host, int numSamples) noexcept
{
    const auto numChannels = std::min (host.getNumChannels(), maxChannels);
    jassert (numSamples >= 0 && numSamples <= host.getNumSamples());
    numSamples = juce::jlimit (0, host.getNumSamples(), numSamples);

    if (! resampling)
    {
        jassert (numSamples <= internalBuffer.getNumSamples());
        // Copy mode passes samples one to one; the min keeps a block longer than the prepared size
        // from overrunning internalBuffer.
        internalCount = std::min (numSamples, internalBuffer.getNumSamples());

        for (int c = 0; c < numChannels; ++c)
            internalBuffer.copyFrom (c, 0, host, c, 0, internalCount);

        return internalCount;
    }

    internalCount = 0;

    for (int c = 0; c < numChannels; ++c)
    {
        auto inLength = static_cast<spx_uint32_t> (numSamples);
        auto outLength = static_cast<spx_uint32_t> (internalBuffer.getNumSamples());
        speex_resampler_process_float (states[0].get(), static_cast<spx_uint32_t> (c),
                                       host.getReadPointer (c), &inLength,
                                       internalBuffer.getWritePointer (c), &outLength);

        // A block longer than the prepared size would not fit; the unconsumed
        // rest would be lost.
        jassert (inLength == static_cast<spx_uint32_t> (numSamples));

        // Every channel is fed the same number of samples, so channel 0's output count stands for
        // all of them. The state keeps a separate history for each channel index.
        if (c == 0)
            internalCount = static_cast<int> (outLength);
    }

    return internalCount;
}

void RateConverter::toHost (juce::AudioBuffer<float>& out, int numSamples) noexcept
{
    const auto numChannels = std::min (out.getNumChannels(), maxChannels);
    jassert (numSamples >= 0 && numSamples <= out.getNumSamples());
    numSamples = juce::jlimit (0, out.getNumSamples(), numSamples);

    if (resampling)
        upConvertToHost (out, numChannels, numSamples);
    else
        copyToHost (out, numChannels, numSamples);
}

void RateConverter::copyToHost (juce::AudioBuffer<float>& out, int numChannels, int numSamples) noexcept
{
    // In copy mode, a request longer than internalBuffer is padded with silence after the copied
    // samples.
    const auto available = std::min (numSamples, internalBuffer.getNumSamples());

    for (int c = 0; c < numChannels; ++c)
    {
        out.copyFrom (c, 0, internalBuffer, c, 0, available);

        if (available < numSamples)
            out.clear (c, available, numSamples - available);
    }
}

void RateConverter::upConvertToHost (juce::AudioBuffer<float>& out, int numChannels, int numSamples) noexcept
{
    int produced = 0;

    for (int c = 0; c < numChannels; ++c)
    {
        // Every internal sample of the block goes through the up resampler. Because of the
        // fractional ratio, the number it outputs varies from block to block.
        auto inLength = static_cast<spx_uint32_t> (internalCount);
        auto outLength = static_cast<spx_uint32_t> (upBuffer.getNumSamples());
        speex_resampler_process_float (states[1].get(), static_cast<spx_uint32_t> (c),
                                       internalBuffer.getReadPointer (c), &inLength,
                                       upBuffer.getWritePointer (c), &outLength);

        if (c == 0)
            produced = static_cast<int> (outLength);
    }

    // Each output sample leaves the FIFO as a fresh one enters, so the FIFO
    // only ever holds the head start plus the jitter between blocks.
    const auto passed = std::min (produced, numSamples);

    for (int c = 0; c < numChannels; ++c)
    {
        const auto* up = upBuffer.getReadPointer (c);
        auto* dest = out.getWritePointer (c);
        auto* ring = fifo[c];
        auto read = fifoRead;
        auto write = fifoWrite;

        for (int i = 0; i < passed; ++i)
        {
            dest[i] = ring[read];
            ring[write] = up[i];
            read = (read + 1) & fifoMask;
            write = (write + 1) & fifoMask;
        }

        // When fewer samples were produced than requested, the rest of the output comes from
        // samples the FIFO already holds.
        for (int i = passed; i < numSamples; ++i)
        {
            dest[i] = ring[read];
            read = (read + 1) & fifoMask;
        }

        // Output beyond what this block needs stays in the FIFO for later blocks.
        for (int i = passed; i < produced; ++i)
        {
            ring[write] = up[i];
            write = (write + 1) & fifoMask;
        }
    }

    // Both channels move the positions alike; advance them once.
    fifoRead = (fifoRead + numSamples) & fifoMask;
    fifoWrite = (fifoWrite + produced) & fifoMask;
}
