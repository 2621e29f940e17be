/* Codes a fixed test signal through libopus's custom mode as the plug-in
   does (960-sample frames, mono and stereo, several bit-rates and mode
   rates) and writes every packet and every decoded sample to stdout, so
   that two builds of the library can be compared byte for byte.

   Build: cc -O2 opus-probe.c -I<prefix>/include/opus <prefix>/lib/libopus.a -lm */
#include <opus_custom.h>

#include <math.h>
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>

enum
{
    frameSize = 960,
    packetCapacity = 8192,
    seconds = 6
};

static uint32_t noiseState = 12345u;

static float nextNoise (void)
{
    noiseState = noiseState * 1664525u + 1013904223u;
    return (float) ((noiseState >> 8) & 0xffff) / 65536.0f - 0.5f;
}

/* Tones, a sweep, noise and a loud burst: the kinds of frames the coder treats differently. */
static float testSample (int channel, long t, int rate)
{
    const double time = (double) t / rate;
    const double sweep = sin (2.0 * M_PI * (50.0 + 4000.0 * time) * time);
    const double tone = sin (2.0 * M_PI * (220.0 + 110.0 * channel) * time);
    const double burst = (t / (rate / 4)) % 7 == 3 ? 0.9 : 0.0;
    return (float) (0.3 * tone + 0.2 * sweep + burst * nextNoise() + 0.05 * nextNoise());
}

static int codeStream (int rate, int channels, int bitRate)
{
    int error = OPUS_OK;
    OpusCustomMode* mode = opus_custom_mode_create (rate, frameSize, &error);
    OpusCustomEncoder* encoder = mode ? opus_custom_encoder_create (mode, channels, &error) : NULL;
    OpusCustomDecoder* decoder = mode ? opus_custom_decoder_create (mode, channels, &error) : NULL;

    if (encoder == NULL || decoder == NULL)
        return 1;

    opus_custom_encoder_ctl (encoder, OPUS_SET_BITRATE (bitRate));

    float frame[2 * frameSize];
    unsigned char packet[packetCapacity];
    const long frames = (long) seconds * rate / frameSize;

    for (long f = 0; f < frames; ++f)
    {
        for (int i = 0; i < frameSize; ++i)
            for (int c = 0; c < channels; ++c)
                frame[i * channels + c] = testSample (c, f * frameSize + i, rate);

        const int bytes = opus_custom_encode_float (encoder, frame, frameSize, packet, packetCapacity);
        fwrite (&bytes, sizeof bytes, 1, stdout);
        if (bytes <= 0)
            continue;

        fwrite (packet, 1, (size_t) bytes, stdout);
        const int decoded = opus_custom_decode_float (decoder, packet, bytes, frame, frameSize);
        fwrite (&decoded, sizeof decoded, 1, stdout);
        fwrite (frame, sizeof (float), (size_t) (frameSize * channels), stdout);
    }

    opus_custom_decoder_destroy (decoder);
    opus_custom_encoder_destroy (encoder);
    opus_custom_mode_destroy (mode);
    return 0;
}

int main (void)
{
    const int rates[] = { 44100, 48000, 96000 };
    const int bitRatesPerChannel[] = { 8000, 32000, 64000, 128000 };

    for (size_t r = 0; r < sizeof rates / sizeof rates[0]; ++r)
        for (int channels = 1; channels <= 2; ++channels)
            for (size_t b = 0; b < sizeof bitRatesPerChannel / sizeof bitRatesPerChannel[0]; ++b)
                if (codeStream (rates[r], channels, channels * bitRatesPerChannel[b]) != 0)
                {
                    fprintf (stderr, "no coder at %d Hz, %d channels\n", rates[r], channels);
                    return 1;
                }

    return 0;
}
