#include "dsp/SpectrumAnalyzer.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <thread>
#include <vector>

namespace
{
    constexpr double sampleRate = 48000.0;

    std::vector<float> sine (double frequencyHz, float amplitude, int length)
    {
        std::vector<float> v ((size_t) length);
        for (int i = 0; i < length; ++i)
            v[(size_t) i] = amplitude * (float) std::sin (2.0 * M_PI * frequencyHz * i / sampleRate);
        return v;
    }

    /** Pushes the signals in host-sized blocks. */
    void pushInBlocks (hvk::SpectrumAnalyzer& analyzer, const std::vector<float>& dry, const std::vector<float>& out, int block = 480)
    {
        for (size_t start = 0; start < dry.size(); start += (size_t) block)
        {
            const auto n = (int) std::min<size_t> ((size_t) block, dry.size() - start);
            analyzer.push (dry.data() + start, out.data() + start, n);
        }
    }

    std::vector<hvk::SpectrumPoint> displayCurve (hvk::SpectrumAnalyzer& analyzer)
    {
        std::vector<hvk::SpectrumPoint> curve;
        analyzer.computeDisplayCurve (curve, 12.0f, 20000.0f, 750);
        return curve;
    }

    class SpectrumAnalyzerTest : public ::testing::Test
    {
    protected:
        void SetUp() override { analyzer.setSampleRateAndRate (sampleRate, 30.0); }

        hvk::SpectrumAnalyzer analyzer;
    };
} // namespace

TEST_F (SpectrumAnalyzerTest, HopAndFallFollowTheRates)
{
    EXPECT_EQ (analyzer.getHop(), 1600);
    EXPECT_NEAR (analyzer.getFallRate(), 20.7f, 0.05f);

    analyzer.setSampleRateAndRate (sampleRate, 250.0);
    EXPECT_EQ (analyzer.getHop(), 192);

    analyzer.setSampleRateAndRate (sampleRate, 0.0);
    EXPECT_GE (analyzer.getHop(), 1);
}

TEST_F (SpectrumAnalyzerTest, ASineAddedToSilencePeaksAtItsFrequency)
{
    for (const auto frequency : { 100.0, 440.0, 1000.0, 3000.0, 9000.0 })
    {
        SCOPED_TRACE (frequency);
        analyzer.clear();

        const std::vector<float> dry ((size_t) sampleRate, 0.0f);
        pushInBlocks (analyzer, dry, sine (frequency, 0.5f, (int) sampleRate));

        ASSERT_TRUE (analyzer.takeNewResult());
        const auto curve = displayCurve (analyzer);
        ASSERT_FALSE (curve.empty());

        const auto peak = std::max_element (curve.begin(), curve.end(), [] (auto& a, auto& b) { return a.level < b.level; });
        EXPECT_NEAR (peak->frequency, frequency, frequency * 0.02);

        // Level units are 20 × log10 of the power: the windowed sine's bin lies
        // about 110 units above the silent dry signal's floor of -140.
        EXPECT_NEAR (peak->level, 110.0f, 8.0f);

        // Far from the sine the curve falls back (the window's side lobes are far below the peak).
        for (const auto& point : curve)
        {
            if (point.frequency < frequency / 2 || point.frequency > frequency * 2)
            {
                ASSERT_LT (point.level, peak->level * 0.5f) << point.frequency;
            }
        }
    }
}

TEST_F (SpectrumAnalyzerTest, DisplayCurveSpansTwelveHertzToTwentyKilohertz)
{
    const auto signal = sine (1000.0, 0.5f, 8192);
    pushInBlocks (analyzer, std::vector<float> (signal.size(), 0.0f), signal);
    ASSERT_TRUE (analyzer.takeNewResult());

    const auto curve = displayCurve (analyzer);
    EXPECT_GE (curve.size(), 748u);
    EXPECT_LE (curve.size(), 750u);
    EXPECT_NEAR (curve.front().frequency, 12.1, 0.05);
    EXPECT_NEAR (curve.back().frequency, 20000.0, 150.0);

    for (size_t i = 1; i < curve.size(); ++i)
    {
        ASSERT_GT (curve[i].frequency, curve[i - 1].frequency) << i;
        ASSERT_GE (curve[i].level, 0.0f) << i;
        ASSERT_EQ (curve[i].unused, 0u) << i;
    }
}

TEST_F (SpectrumAnalyzerTest, ASilentResultIsHandedOverOnce)
{
    // The result of a clear is always offered, so a new prepare shows at once.
    EXPECT_TRUE (analyzer.takeNewResult());
    EXPECT_FALSE (analyzer.takeNewResult());

    // Identical signals add nothing: the first all-zero analysis is offered, the next ones are not.
    const auto signal = sine (700.0, 0.3f, 1600);
    pushInBlocks (analyzer, signal, signal);
    EXPECT_TRUE (analyzer.takeNewResult());

    for (int i = 0; i < analyzer.getNumBins(); ++i)
        ASSERT_EQ (analyzer.getTakenResult()[i], 0.0f) << i;

    pushInBlocks (analyzer, signal, signal);
    pushInBlocks (analyzer, signal, signal);
    EXPECT_FALSE (analyzer.takeNewResult());

    // A difference is offered again, and its fall back to silence too.
    std::vector<float> silence (signal.size(), 0.0f);
    pushInBlocks (analyzer, silence, signal);
    EXPECT_TRUE (analyzer.takeNewResult());
}

TEST_F (SpectrumAnalyzerTest, ResultFallsSlowlyAfterTheDifferenceStops)
{
    const auto signal = sine (1000.0, 0.5f, 16000);
    const std::vector<float> silence (signal.size(), 0.0f);
    pushInBlocks (analyzer, silence, signal);

    const auto bin = (int) std::lround (1000.0 / sampleRate * analyzer.getFFTSize());
    const auto before = analyzer.getResult()[bin];

    // One second of identical signals: the level falls at the fall rate, not at
    // once (a little less, since the old difference takes a frame to leave the rings).
    const auto quiet = sine (1000.0, 0.5f, (int) sampleRate);
    pushInBlocks (analyzer, quiet, quiet);

    const auto fullFall = analyzer.getFallRate() * (float) (30 * analyzer.getHop() / sampleRate);
    EXPECT_GT (analyzer.getResult()[bin], before - fullFall - 0.01f);
    EXPECT_LT (analyzer.getResult()[bin], before - fullFall * 0.6f);
}

TEST_F (SpectrumAnalyzerTest, TheReaderAlwaysSeesAWholeResult)
{
    // The render side keeps analysing while the reader holds an older result.
    const auto loud = sine (1000.0, 0.5f, 1600);
    const std::vector<float> silence (loud.size(), 0.0f);

    pushInBlocks (analyzer, silence, loud);
    ASSERT_TRUE (analyzer.takeNewResult());
    const std::vector<float> taken (analyzer.getTakenResult(), analyzer.getTakenResult() + analyzer.getNumBins());

    for (int i = 0; i < 5; ++i)
        pushInBlocks (analyzer, silence, sine (3000.0, 0.5f, 1600));

    for (int i = 0; i < analyzer.getNumBins(); ++i)
        ASSERT_EQ (analyzer.getTakenResult()[i], taken[(size_t) i]) << i;

    ASSERT_TRUE (analyzer.takeNewResult());
    for (int i = 0; i < analyzer.getNumBins(); ++i)
        ASSERT_EQ (analyzer.getTakenResult()[i], analyzer.getResult()[i]) << i;
}

TEST_F (SpectrumAnalyzerTest, AReaderOnAnotherThreadNeverSeesTwoResultsMixed)
{
    // Each analysis sees one fresh frame (hop = fftSize) holding a sine of
    // either 1 kHz or 5 kHz, and the fall forgets the previous frame at once:
    // every whole result shows exactly one of the two peaks.
    const auto n = analyzer.getFFTSize();
    analyzer.setFallSpeed (1.0e6f);
    analyzer.setSampleRateAndRate (sampleRate, sampleRate / n);
    ASSERT_EQ (analyzer.getHop(), n);

    const std::vector<float> silence ((size_t) n, 0.0f);
    const auto low = sine (1000.0, 0.5f, n);
    const auto high = sine (5000.0, 0.5f, n);

    std::atomic<bool> running { true };
    int resultsChecked = 0;
    int mixedResults = 0;

    std::thread reader ([&] {
        std::vector<hvk::SpectrumPoint> curve;
        curve.reserve (1000);

        const auto peakNear = [&] (double hz) {
            float largest = 0.0f;
            for (const auto& point : curve)
                if (std::abs (point.frequency - hz) < hz * 0.03)
                    largest = std::max (largest, point.level);
            return largest > 50.0f;
        };

        while (running.load())
        {
            if (! analyzer.takeNewResult())
            {
                std::this_thread::sleep_for (std::chrono::microseconds (100));
                continue;
            }

            analyzer.computeDisplayCurve (curve, 12.0f, 20000.0f, 750);
            const auto lowPeak = peakNear (1000.0);
            const auto highPeak = peakNear (5000.0);

            if (lowPeak || highPeak)
            {
                ++resultsChecked;
                if (lowPeak == highPeak)
                    ++mixedResults;
            }
        }
    });

    for (int frame = 0; frame < 1500; ++frame)
        analyzer.push (silence.data(), (frame % 2 == 0 ? low : high).data(), n);

    running.store (false);
    reader.join();

    EXPECT_GT (resultsChecked, 10);
    EXPECT_EQ (mixedResults, 0);
}
