// The built plug-in, hosted as VST3 and as LV2, checked on rendered audio:
// the latency it reports, bypass, listen, master gain, the band equaliser and
// garbage input, each at host rates that run the codec directly and through
// the resamplers.
#include "host/HostedRender.h"
#include "host/PluginHost.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace
{
    using namespace quorlin::test;

    /** What a scenario sets after the prepare (normalised values). */
    struct Settings
    {
        bool bypass = false;
        bool listen = false;
        float gain = -1.0f;  // below 0: the default
        int raisedBand = -1; // band 0..10 set to its top (+24 dB), the others at their default (0 dB)
    };

    class PluginRenderTest : public ::testing::TestWithParam<PluginFormatKind>
    {
    protected:
        void SetUp() override
        {
            juce::String error;
            plugin = loadQuorlin (GetParam(), error);
            ASSERT_NE (plugin, nullptr) << error;
        }

        void TearDown() override
        {
            if (plugin != nullptr)
                plugin->releaseResources();
        }

        /** Prepares at a rate and block size and reports the latency. */
        int prepare (double sampleRate, int blockSize)
        {
            prepareHosted (*plugin, sampleRate, blockSize);
            return latencyAfterFirstBlock (*plugin, blockSize);
        }

        /** Sets a parameter (normalised), or to its default when `normalised` is below 0. */
        void set (int index, float normalised)
        {
            auto* param = ownParameter (*plugin, GetParam(), index);
            ASSERT_NE (param, nullptr) << "parameter " << index;
            param->setValue (normalised >= 0.0f ? normalised : param->getDefaultValue());
        }

        /** Prepares, sets every parameter a scenario touches, and renders
            `signal` in place. Returns the reported latency. */
        int render (double sampleRate, int blockSize, const Settings& settings, juce::AudioBuffer<float>& signal)
        {
            const auto latency = prepare (sampleRate, blockSize);

            auto* bypass = plugin->getBypassParameter();
            EXPECT_NE (bypass, nullptr);
            if (bypass != nullptr)
                bypass->setValue (settings.bypass ? 1.0f : 0.0f);

            set (listenParam, settings.listen ? 1.0f : 0.0f);
            set (gainParam, settings.gain);

            for (int band = 0; band < 11; ++band)
                set (firstBandParam + band, band == settings.raisedBand ? 1.0f : -1.0f);

            settle (*plugin, blockSize);
            renderInBlocks (*plugin, signal, blockSize);
            return latency;
        }

        /** Silence long enough for the latency, the 50 ms bypass and listen
            fades and the 2 ms gain glide to pass before the signal starts. */
        static int leadInFor (double sampleRate) { return (int) (0.45 * sampleRate); }

        std::unique_ptr<juce::AudioPluginInstance> plugin;
    };

    struct RateCase
    {
        double sampleRate;
        int blockSize;
    };

    std::string describe (const RateCase& c)
    {
        return std::to_string ((int) c.sampleRate) + " Hz, blocks of " + std::to_string (c.blockSize);
    }
} // namespace

TEST_P (PluginRenderTest, ReportsTheLatencyAndTailOfItsRateWhateverTheBlockSize)
{
    // At the internal rate (host rate halved while above 50 kHz): half the
    // 4096-tap FIR (2048), one codec frame (960) and the decoder's look-ahead
    // (120); scaled to the host rate and joined by the resampler pair's delay
    // (two half filter lengths of the quality-8 resamplers plus the 8-sample
    // FIFO head start: 160 + 160 + 8 at 2:1, 320 + 320 + 8 at 4:1).
    struct Expected
    {
        double sampleRate;
        int latency;
    };

    const Expected table[] = {
        { 44100.0, 3128 },
        { 48000.0, 3128 },
        { 88200.0, 2 * 3128 + 328 },
        { 96000.0, 2 * 3128 + 328 },
        { 192000.0, 4 * 3128 + 648 },
    };

    for (const auto& expected : table)
    {
        for (const auto blockSize : { 64, 512, 1024, 4096 })
        {
            SCOPED_TRACE (describe ({ expected.sampleRate, blockSize }));
            EXPECT_EQ (prepare (expected.sampleRate, blockSize), expected.latency);

            // JUCE's LV2 host has no tail to report.
            if (GetParam() == PluginFormatKind::vst3)
            {
                EXPECT_NEAR (plugin->getTailLengthSeconds(), 2.0 * expected.latency / expected.sampleRate, 1.0e-9);
            }
        }
    }
}

TEST_P (PluginRenderTest, BypassGivesTheInputDelayedByTheLatencyBitExact)
{
    // The host's own bypass (VST3: the plug-in's Bypass; LV2: the "enabled"
    // port), at block sizes around the largest piece the plug-in processes
    // (1024), past which it cuts the host's blocks. Switched off, the
    // processing runs at every size.
    const RateCase cases[] = { { 48000.0, 1 }, { 48000.0, 64 }, { 48000.0, 1024 }, { 48000.0, 1025 }, { 48000.0, 2048 }, { 48000.0, 8192 }, { 96000.0, 100 } };

    for (const auto bypass : { true, false })
    {
        for (const auto& c : cases)
        {
            SCOPED_TRACE (describe (c) + (bypass ? ", bypassed" : ", processing"));
            const auto leadIn = leadInFor (c.sampleRate);
            const auto input = makeNoise (leadIn, (int) c.sampleRate / 2);
            auto output = input;

            Settings settings;
            settings.bypass = bypass;
            settings.raisedBand = 3;
            const auto latency = render (c.sampleRate, c.blockSize, settings, output);
            ASSERT_GT (latency, 0);

            // The lead-in holds the wait for the latency and the crossfade.
            double worst = 0.0;
            for (int ch = 0; ch < 2; ++ch)
                for (int t = leadIn; t < output.getNumSamples(); ++t)
                    worst = std::max (worst, std::abs ((double) output.getSample (ch, t) - input.getSample (ch, t - latency)));

            if (bypass)
                EXPECT_EQ (worst, 0.0) << "largest difference from the delayed input";
            else
                EXPECT_GT (worst, 0.05) << "the processing must run";
        }
    }
}

TEST_P (PluginRenderTest, OutputWithoutListenMinusOutputWithListenIsTheDelayedInput)
{
    for (const auto& c : { RateCase { 48000.0, 512 }, RateCase { 44100.0, 1000 }, RateCase { 96000.0, 64 }, RateCase { 192000.0, 1024 } })
    {
        SCOPED_TRACE (describe (c));
        const auto leadIn = leadInFor (c.sampleRate);
        const auto input = makeNoise (leadIn, (int) c.sampleRate / 2);

        auto mix = input;
        auto listen = input;
        Settings settings;
        settings.raisedBand = 6;
        const auto latency = render (c.sampleRate, c.blockSize, settings, mix);
        settings.listen = true;
        EXPECT_EQ (render (c.sampleRate, c.blockSize, settings, listen), latency);

        double worst = 0.0, listenEnergy = 0.0;
        for (int ch = 0; ch < 2; ++ch)
            for (int t = leadIn; t < mix.getNumSamples(); ++t)
            {
                const auto difference = (double) mix.getSample (ch, t) - listen.getSample (ch, t);
                worst = std::max (worst, std::abs (difference - input.getSample (ch, t - latency)));
                listenEnergy += (double) listen.getSample (ch, t) * listen.getSample (ch, t);
            }

        EXPECT_LT (worst, 1.0e-6);
        EXPECT_GT (listenEnergy, 0.0) << "listen mode must output the masked part";
    }
}

TEST_P (PluginRenderTest, MasterGainAtItsBottomGivesTheDelayedDrySignal)
{
    for (const auto& c : { RateCase { 48000.0, 256 }, RateCase { 96000.0, 512 } })
    {
        SCOPED_TRACE (describe (c));
        const auto leadIn = leadInFor (c.sampleRate);
        const auto input = makeNoise (leadIn, (int) c.sampleRate / 2);
        auto output = input;

        Settings settings;
        settings.gain = 0.0f; // -140 dB
        settings.raisedBand = 10;
        const auto latency = render (c.sampleRate, c.blockSize, settings, output);

        double worst = 0.0;
        for (int ch = 0; ch < 2; ++ch)
            for (int t = leadIn; t < output.getNumSamples(); ++t)
                worst = std::max (worst, std::abs ((double) output.getSample (ch, t) - input.getSample (ch, t - latency)));

        EXPECT_LT (worst, 1.0e-6);
    }
}

TEST_P (PluginRenderTest, ListeningWithARaisedBandShowsThatBandRaised)
{
    // The codec's residual is the same in both renders; only the equaliser
    // differs, so the ratio of band powers is its response.
    constexpr int band1k = 6;

    for (const auto& c : { RateCase { 48000.0, 512 }, RateCase { 96000.0, 512 } })
    {
        SCOPED_TRACE (describe (c));
        const auto leadIn = leadInFor (c.sampleRate);
        const auto input = makeNoise (leadIn, (int) c.sampleRate);

        auto flat = input;
        auto raised = input;
        Settings settings;
        settings.listen = true;
        render (c.sampleRate, c.blockSize, settings, flat);
        settings.raisedBand = band1k;
        render (c.sampleRate, c.blockSize, settings, raised);

        const auto gainDb = [&] (double lowHz, double highHz) {
            double ratio = 0.0;
            for (int ch = 0; ch < 2; ++ch)
                ratio += bandPower (raised, ch, leadIn, c.sampleRate, lowHz, highHz) / bandPower (flat, ch, leadIn, c.sampleRate, lowHz, highHz);
            return 10.0 * std::log10 (ratio / 2.0);
        };

        EXPECT_NEAR (gainDb (950.0, 1050.0), 24.0, 2.0);
        EXPECT_NEAR (gainDb (150.0, 250.0), 0.0, 1.0);
        EXPECT_NEAR (gainDb (5000.0, 7000.0), 0.0, 1.0);
    }
}

TEST_P (PluginRenderTest, NonFiniteInputNeverGivesNonFiniteOutput)
{
    const float garbage[] = { std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::infinity(),
                              -std::numeric_limits<float>::infinity(), 1.0e30f, std::numeric_limits<float>::denorm_min() };

    for (const auto listen : { false, true })
    {
        for (const auto& c : { RateCase { 48000.0, 512 }, RateCase { 96000.0, 100 } })
        {
            SCOPED_TRACE (describe (c) + (listen ? ", listening" : ""));
            auto signal = makeNoise (0, (int) c.sampleRate);

            // Bursts and single bad samples over the whole stream.
            for (int t = 0; t < signal.getNumSamples(); t += 997)
                for (int k = 0; k < (t % 3 == 0 ? 64 : 1) && t + k < signal.getNumSamples(); ++k)
                    signal.setSample ((t / 997) % 2, t + k, garbage[(size_t) (t + k) % 5]);

            Settings settings;
            settings.listen = listen;
            settings.raisedBand = 0;
            settings.gain = 1.0f;
            render (c.sampleRate, c.blockSize, settings, signal);

            int bad = 0;
            for (int ch = 0; ch < 2; ++ch)
                for (int t = 0; t < signal.getNumSamples(); ++t)
                    bad += std::isfinite (signal.getSample (ch, t)) && std::abs (signal.getSample (ch, t)) <= 1000.0f ? 0 : 1;

            EXPECT_EQ (bad, 0);
        }
    }
}

INSTANTIATE_TEST_SUITE_P (Formats, PluginRenderTest,
                          ::testing::Values (PluginFormatKind::vst3, PluginFormatKind::lv2),
                          [] (const auto& testInfo) { return formatName (testInfo.param); });
