// The band equaliser and the spectrum analyzer as the processor runs them on
// the render thread. Each iteration handles one second of 48 kHz stereo audio
// in 512-sample host blocks, so the time per iteration is the CPU time per
// second of audio.
#include "dsp/EqualizerController.h"
#include "processor/AnalyzerController.h"

#include <benchmark/benchmark.h>

#include <random>

namespace
{
    constexpr int sampleRate = 48000;
    constexpr int hostBlock = 512;

    juce::AudioBuffer<float> randomStereo (int length, unsigned seed)
    {
        std::mt19937 rng (seed);
        std::uniform_real_distribution<float> dist (-1.0f, 1.0f);
        juce::AudioBuffer<float> buffer (2, length);
        for (int c = 0; c < 2; ++c)
            for (int i = 0; i < length; ++i)
                buffer.setSample (c, i, dist (rng));
        return buffer;
    }

    /** Filtering only (design excluded), or a redesign before every block as
        under continuous band automation (design included). */
    void Equalizer_OneSecondStereo (benchmark::State& state)
    {
        const auto redesignEveryBlock = state.range (0) != 0;
        auto audio = randomStereo (sampleRate, 1);

        hvk::EqualizerController eq;
        eq.prepare ((int) state.range (0), sampleRate);
        int designs = 0;

        for (auto _ : state)
        {
            for (int start = 0; start < sampleRate; start += hostBlock)
            {
                const auto n = std::min (hostBlock, sampleRate - start);

                if (redesignEveryBlock)
                    eq.setBandGain (6, (float) (designs++ % 24));

                eq.redesignIfDirty();
                eq.process (0, audio.getWritePointer (0, start), n);
                eq.process (1, audio.getWritePointer (1, start), n);
            }

            benchmark::ClobberMemory();
        }

        if (redesignEveryBlock)
            state.counters["designsPerSecond"] = (sampleRate + hostBlock - 1) / hostBlock;
    }

    /** One design alone: the curve, the inverse FFT and the convolver's re-transform. */
    void Equalizer_Redesign (benchmark::State& state)
    {
        hvk::EqualizerController eq;
        eq.prepare ((int) state.range (0), sampleRate);
        int designs = 0;

        for (auto _ : state)
        {
            eq.setBandGain (6, (float) (designs++ % 24));
            eq.redesign();
            benchmark::DoNotOptimize (eq.getImpulseResponse());
        }
    }

    /** The render side of the analyzer (stereo averaging, rings, one FFT pair
        per hop) at a redraw rate, plus, when asked, the message side: one
        display curve per redraw. */
    void Analyzer_OneSecondStereo (benchmark::State& state)
    {
        const auto redrawRate = (float) state.range (0);
        const auto withDisplayCurve = state.range (1) != 0;
        const auto dry = randomStereo (sampleRate, 2);
        const auto mix = randomStereo (sampleRate, 3);

        AnalyzerController controller;
        controller.prepare (sampleRate, redrawRate);
        controller.followEditors (1);
        const auto samplesPerRedraw = sampleRate / redrawRate;
        double nextRedraw = samplesPerRedraw;

        juce::AudioBuffer<float> dryBlock (2, hostBlock), mixBlock (2, hostBlock);

        for (auto _ : state)
        {
            for (int start = 0; start < sampleRate; start += hostBlock)
            {
                const auto n = std::min (hostBlock, sampleRate - start);
                const juce::AudioBuffer<float> dryView (const_cast<float* const*> (dry.getArrayOfReadPointers()), 2, start, n);
                const juce::AudioBuffer<float> mixView (const_cast<float* const*> (mix.getArrayOfReadPointers()), 2, start, n);
                controller.feed (dryView, mixView, n);

                if (withDisplayCurve && start + n >= nextRedraw)
                {
                    nextRedraw += samplesPerRedraw;
                    if (controller.getAnalyzer()->analyzer.takeNewResult())
                        controller.getAnalyzer()->updateCurve();
                }
            }

            nextRedraw -= sampleRate;
            benchmark::ClobberMemory();
        }
    }
} // namespace

BENCHMARK (Equalizer_OneSecondStereo)->ArgName ("designEveryBlock")->Arg (0)->Arg (1)->Unit (benchmark::kMillisecond);
BENCHMARK (Equalizer_Redesign)->ArgName ("block")->Arg (64)->Arg (512)->Unit (benchmark::kMicrosecond);
BENCHMARK (Analyzer_OneSecondStereo)->ArgNames ({ "redrawRate", "displayCurve" })->ArgsProduct ({ { 30, 250 }, { 0, 1 } })->Unit (benchmark::kMillisecond);
