// The plug-in must link the project's own libopus: the system build aborts the
// process on the first custom-mode frame decoded at 44.1 kHz. This round trip
// fails (or crashes) if the build ever slips back to it.
#include <opus_custom.h>

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <vector>

TEST (OpusCustomMode, RoundTripsAFrameAt44100Hz)
{
    constexpr int sampleRate = 44100;
    constexpr int frameSize = 960;
    constexpr int channels = 2;

    int error = OPUS_OK;
    std::unique_ptr<OpusCustomMode, decltype (&opus_custom_mode_destroy)> mode (
        opus_custom_mode_create (sampleRate, frameSize, &error), opus_custom_mode_destroy);
    ASSERT_EQ (error, OPUS_OK);
    ASSERT_NE (mode, nullptr);

    std::unique_ptr<OpusCustomEncoder, decltype (&opus_custom_encoder_destroy)> encoder (
        opus_custom_encoder_create (mode.get(), channels, &error), opus_custom_encoder_destroy);
    ASSERT_EQ (error, OPUS_OK);
    std::unique_ptr<OpusCustomDecoder, decltype (&opus_custom_decoder_destroy)> decoder (
        opus_custom_decoder_create (mode.get(), channels, &error), opus_custom_decoder_destroy);
    ASSERT_EQ (error, OPUS_OK);

    ASSERT_EQ (opus_custom_encoder_ctl (encoder.get(), OPUS_SET_BITRATE (128000)), OPUS_OK);

    std::vector<float> input (frameSize * channels);
    for (int i = 0; i < frameSize; ++i)
        for (int c = 0; c < channels; ++c)
            input[(size_t) (i * channels + c)] = 0.5f * std::sin (2.0f * 3.14159265f * 1000.0f * (float) i / sampleRate);

    std::vector<unsigned char> packet (1275);
    std::vector<float> output (frameSize * channels);

    // A few frames, so the decoder's look-ahead has passed and real audio comes back.
    float outputEnergy = 0.0f;
    for (int frame = 0; frame < 4; ++frame)
    {
        const auto bytes = opus_custom_encode_float (encoder.get(), input.data(), frameSize, packet.data(), (int) packet.size());
        ASSERT_GT (bytes, 0);

        const auto samples = opus_custom_decode_float (decoder.get(), packet.data(), bytes, output.data(), frameSize);
        ASSERT_EQ (samples, frameSize);

        outputEnergy = 0.0f;
        for (auto s : output)
            outputEnergy += s * s;
    }

    EXPECT_GT (outputEnergy, 0.1f * frameSize);
}
