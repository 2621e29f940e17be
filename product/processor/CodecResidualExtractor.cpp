#include "processor/CodecResidualExtractor.h"

#include <opus_custom.h>

#include <algorithm>
#include <cmath>

/** Everything the audio path touches, in one block allocated at construction. */
struct CodecResidualExtractor::CodecState
{
    /** Rings of decoded samples; a power of two so positions wrap with a mask. */
    static constexpr int ringLength = 4096;
    static constexpr int ringMask = ringLength - 1;

    /** Samples per channel handled in one pass; longer blocks are split. */
    static constexpr int chunkLength = 1024;

    /** The frame being gathered, one row per channel. A mono stream is
        written to both rows so a later change to stereo finds sound in both. */
    float gatheredFrame[maxChannels][frameSize];

    /** Samples per channel gathered into the current frame. */
    int gathered;

    /** Interleaved frame handed to the encoder; the decoder writes into it too. */
    float codedFrame[maxChannels * frameSize];

    unsigned char packet[packetCapacity];

    /** Per channel, the input of the current chunk, delayed in place later. */
    float savedInput[maxChannels][chunkLength];

    /** Per sample of the current chunk, whether its decoded sample is genuine. */
    std::uint8_t savedValid[chunkLength];

    float decodedRings[maxChannels][ringLength];

    /** Per ring position, 1 when a decoded frame wrote it, 0 when that frame
        failed and the residual there has to be silent. */
    std::uint8_t ringValid[ringLength];

    int ringRead;
    int ringWrite;

    /** Bytes of the encoded frame in `packet` whose decode waits for the
        next chunk (0: none waits), and the channels it was coded with. */
    int pendingBytes;
    int pendingChannels;
};

void CodecResidualExtractor::ModeDeleter::operator() (OpusCustomMode* m) const noexcept
{
    opus_custom_mode_destroy (m);
}

void CodecResidualExtractor::EncoderDeleter::operator() (OpusCustomEncoder* e) const noexcept
{
    opus_custom_encoder_destroy (e);
}

void CodecResidualExtractor::DecoderDeleter::operator() (OpusCustomDecoder* d) const noexcept
{
    opus_custom_decoder_destroy (d);
}

CodecResidualExtractor::CodecResidualExtractor()
    : state (std::make_unique<CodecState>())
{
    resetState();
}

CodecResidualExtractor::~CodecResidualExtractor()
{
    destroyCoders();
}

bool CodecResidualExtractor::isReady() const noexcept
{
    return mode != nullptr && stereoEncoder != nullptr && stereoDecoder != nullptr
           && monoEncoder != nullptr && monoDecoder != nullptr;
}

int CodecResidualExtractor::samplesToFrameEnd() const noexcept
{
    return frameSize - state->gathered;
}

int CodecResidualExtractor::bitRatePerChannel (double resolutionValue) noexcept
{
    const auto clamped = juce::jlimit (0.0, 1.0, std::isfinite (resolutionValue) ? resolutionValue : 0.0);
    return static_cast<int> (std::lround (8000.0 * std::exp2 (4.0 * clamped)));
}

void CodecResidualExtractor::limitPacketBytesForTesting (int bytes) noexcept
{
    packetBytes = juce::jlimit (0, packetCapacity, bytes);
}

void CodecResidualExtractor::destroyCoders() noexcept
{
    stereoDecoder.reset();
    stereoEncoder.reset();
    monoDecoder.reset();
    monoEncoder.reset();
    mode.reset();
}

void CodecResidualExtractor::createCoders (int rate)
{
    destroyCoders();

    int error = OPUS_OK;
    mode.reset (opus_custom_mode_create (rate, frameSize, &error));

    // Without a mode there is nothing to make coders for; isReady() stays
    // false and process() yields silence instead of touching null coders.
    if (mode == nullptr)
        return;

    stereoEncoder.reset (opus_custom_encoder_create (mode.get(), 2, &error));
    stereoDecoder.reset (opus_custom_decoder_create (mode.get(), 2, &error));
    monoEncoder.reset (opus_custom_encoder_create (mode.get(), 1, &error));
    monoDecoder.reset (opus_custom_decoder_create (mode.get(), 1, &error));
}

void CodecResidualExtractor::prepare (double newSampleRate)
{
    jassert (std::isfinite (newSampleRate) && newSampleRate > 0.0);
    if (! std::isfinite (newSampleRate) || newSampleRate <= 0.0)
        return;

    if (newSampleRate != sampleRate)
    {
        sampleRate = newSampleRate;
        modeRate = juce::jlimit (minModeRate, maxModeRate, static_cast<int> (std::min (sampleRate + 0.5, 1.0e9)));
        createCoders (modeRate);
    }

    resetState();

    lookahead = 0;

    if (isReady())
    {
        opus_custom_encoder_ctl (stereoEncoder.get(), OPUS_RESET_STATE);
        opus_custom_decoder_ctl (stereoDecoder.get(), OPUS_RESET_STATE);
        opus_custom_encoder_ctl (monoEncoder.get(), OPUS_RESET_STATE);
        opus_custom_decoder_ctl (monoDecoder.get(), OPUS_RESET_STATE);

        bitRatePending.store (false, std::memory_order_relaxed);
        applyBitRates();

        opus_int32 reported = 0;
        if (opus_custom_decoder_ctl (stereoDecoder.get(), OPUS_GET_LOOKAHEAD (&reported)) == OPUS_OK && reported >= 0)
            lookahead = static_cast<int> (reported);
    }

    latency = lookahead + frameSize;

    for (auto& delay : inputDelays)
    {
        delay.setDelay (latency);
        delay.restart();
    }

    failedFrames.store (0, std::memory_order_relaxed);
}

void CodecResidualExtractor::resetState() noexcept
{
    auto& s = *state;
    std::fill (&s.gatheredFrame[0][0], &s.gatheredFrame[0][0] + maxChannels * frameSize, 0.0f);
    std::fill (&s.decodedRings[0][0], &s.decodedRings[0][0] + maxChannels * CodecState::ringLength, 0.0f);
    std::fill (std::begin (s.ringValid), std::end (s.ringValid), std::uint8_t (1));
    s.gathered = 0;
    s.ringRead = 0;
    s.pendingBytes = 0;
    s.pendingChannels = 0;
    frameCompleted = false;

    // The reader trails the writer by one frame: a frame is decoded only once
    // it is complete, so its samples must not be due before then.
    s.ringWrite = frameSize;
}

bool CodecResidualExtractor::setResolution (float percent) noexcept
{
    if (! std::isfinite (percent))
        return false;

    const auto value = juce::jlimit (0.0f, 100.0f, percent) * 0.01f;
    resolution.store (static_cast<double> (value), std::memory_order_relaxed);
    bitRatePending.store (true, std::memory_order_release);
    return true;
}

void CodecResidualExtractor::applyBitRates() noexcept
{
    const auto perChannel = bitRatePerChannel (resolution.load (std::memory_order_relaxed));
    opus_custom_encoder_ctl (stereoEncoder.get(), OPUS_SET_BITRATE (2 * perChannel));
    opus_custom_encoder_ctl (monoEncoder.get(), OPUS_SET_BITRATE (perChannel));
}

void CodecResidualExtractor::takePendingBitRate() noexcept
{
    if (bitRatePending.exchange (false, std::memory_order_acquire))
        applyBitRates();
}

void CodecResidualExtractor::process (juce::AudioBuffer<float>& internal, int numSamples) noexcept
{
    jassert (numSamples >= 0 && numSamples <= internal.getNumSamples());
    process (internal.getArrayOfWritePointers(), internal.getNumChannels(),
             juce::jlimit (0, internal.getNumSamples(), numSamples));
}

void CodecResidualExtractor::process (float* const* channels, int numChannels, int numSamples) noexcept
{
    jassert (numChannels >= 0 && numChannels <= maxChannels);

    for (int c = maxChannels; c < numChannels; ++c)
        juce::FloatVectorOperations::clear (channels[c], numSamples);

    numChannels = std::min (numChannels, maxChannels);

    if (numChannels <= 0 || numSamples <= 0)
        return;

    if (! isReady())
    {
        for (int c = 0; c < numChannels; ++c)
            juce::FloatVectorOperations::clear (channels[c], numSamples);
        return;
    }

    frameCompleted = false;
    float* chunk[maxChannels] = {};

    for (int start = 0; start < numSamples; start += CodecState::chunkLength)
    {
        for (int c = 0; c < numChannels; ++c)
            chunk[c] = channels[c] + start;

        processChunk (chunk, numChannels, std::min (CodecState::chunkLength, numSamples - start));
    }
}

void CodecResidualExtractor::processChunk (float* const* channels, int numChannels, int numSamples) noexcept
{
    auto& s = *state;

    // A frame that ended with the previous chunk is due from this chunk's first sample on.
    if (s.pendingBytes != 0)
        decodeFrame();

    for (int c = 0; c < numChannels; ++c)
        std::copy (channels[c], channels[c] + numSamples, s.savedInput[c]);

    // Each pass runs up to the end of the current frame, so a completed frame
    // is coded before any sample of the next one is gathered.
    for (int start = 0; start < numSamples;)
    {
        const auto count = std::min (numSamples - start, frameSize - s.gathered);

        for (int c = 0; c < numChannels; ++c)
            std::copy (s.savedInput[c] + start, s.savedInput[c] + start + count, s.gatheredFrame[c] + s.gathered);

        if (numChannels == 1)
            std::copy (s.savedInput[0] + start, s.savedInput[0] + start + count, s.gatheredFrame[1] + s.gathered);

        // The decoded samples due now, in runs up to the ring's end.
        for (int i = start; i < start + count;)
        {
            const auto read = s.ringRead;
            const auto run = std::min (start + count - i, CodecState::ringLength - read);

            for (int c = 0; c < numChannels; ++c)
                std::copy (s.decodedRings[c] + read, s.decodedRings[c] + read + run, channels[c] + i);

            std::copy (s.ringValid + read, s.ringValid + read + run, s.savedValid + i);
            s.ringRead = (read + run) & CodecState::ringMask;
            i += run;
        }
        s.gathered += count;
        start += count;

        if (s.gathered == frameSize)
        {
            encodeFrame (numChannels);
            s.gathered = 0;
            frameCompleted = true;

            // A frame that ends with the chunk is not heard before the next
            // one: its decode waits for it, which halves the frame block's work.
            if (start < numSamples)
                decodeFrame();
        }
    }

    for (int c = 0; c < numChannels; ++c)
    {
        inputDelays[static_cast<size_t> (c)].process (s.savedInput[c], numSamples);

        for (int i = 0; i < numSamples; ++i)
            channels[c][i] = s.savedValid[i] != 0 ? s.savedInput[c][i] - channels[c][i] : 0.0f;
    }
}

void CodecResidualExtractor::encodeFrame (int numChannels) noexcept
{
    auto& s = *state;
    const auto stereo = numChannels == 2;
    auto* encoder = stereo ? stereoEncoder.get() : monoEncoder.get();

    takePendingBitRate();

    if (stereo)
    {
        for (int j = 0; j < frameSize; ++j)
        {
            s.codedFrame[2 * j] = s.gatheredFrame[0][j];
            s.codedFrame[2 * j + 1] = s.gatheredFrame[1][j];
        }
    }
    else
    {
        std::copy (s.gatheredFrame[0], s.gatheredFrame[0] + frameSize, s.codedFrame);
    }

    const auto bytes = opus_custom_encode_float (encoder, s.codedFrame, frameSize, s.packet, packetBytes);

    // A failed encode still goes through decodeFrame, which writes its silence.
    s.pendingBytes = bytes > 0 ? bytes : -1;
    s.pendingChannels = numChannels;
}

void CodecResidualExtractor::decodeFrame() noexcept
{
    auto& s = *state;
    const auto stereo = s.pendingChannels == 2;
    auto* decoder = stereo ? stereoDecoder.get() : monoDecoder.get();
    const auto bytes = s.pendingBytes;
    s.pendingBytes = 0;

    const auto decoded = bytes > 0 ? opus_custom_decode_float (decoder, s.packet, bytes, s.codedFrame, frameSize)
                                   : bytes;
    const auto ok = decoded == frameSize;

    // The ring advances by a whole frame even when coding failed, so the
    // decoded signal can never slip against the delayed input; a failed
    // frame's positions are marked so its residual comes out silent.
    auto write = s.ringWrite;

    for (int j = 0; j < frameSize; ++j)
    {
        const auto left = ok ? s.codedFrame[stereo ? 2 * j : j] : 0.0f;
        const auto right = ok && stereo ? s.codedFrame[2 * j + 1] : left;
        s.decodedRings[0][write] = left;
        s.decodedRings[1][write] = right;
        s.ringValid[write] = ok ? 1 : 0;
        write = (write + 1) & CodecState::ringMask;
    }

    s.ringWrite = write;

    if (! ok)
        failedFrames.fetch_add (1, std::memory_order_relaxed);
}
