// What the frequency view costs the message thread: one paint with a full
// 750-point spectrum at 100 % and 200 % scale (JUCE's software renderer), and
// one second of editor frames at redraw rates of 30 and 60 per second, each
// frame taking in a new analyzer blob and painting the view.
//
// busy_percent is the share of the message thread those frames take; the goal
// is a paint well under 4 ms at 200 %, so that 60 frames a second leave the
// message thread mostly idle.
#include "editor/FrequencyView.h"
#include "processor/QuorlinAudioProcessor.h"
#include "processor/QuorlinIdentifiers.h"

#include "core/Identifiers.h"
#include "dsp/SpectrumPoint.h"
#include "gui/look/ColorScheme.h"
#include "gui/editor/PluginEditor.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <cmath>
#include <memory>
#include <vector>

namespace
{
    constexpr int spectrumPoints = 750;

    class BenchmarkEditor : public hvk::PluginEditor
    {
    public:
        explicit BenchmarkEditor (hvk::PluginProcessor& processorToEdit)
            : hvk::PluginEditor (processorToEdit)
        {
            setSize (600, 250);
        }
    };

    /** The view in an editor on the real processor, in the shipped bright
        scheme, with two bands raised and one lowered. */
    struct ViewBench
    {
        ViewBench()
        {
            editor.colorScheme = std::make_unique<hvk::ColorScheme> (juce::File (QUORLIN_SOURCE_DIR).getChildFile ("resources").getChildFile ("ColorSchemes"));
            editor.colorScheme->loadScheme ("Bright");

            view = std::make_unique<FrequencyView> (editor);
            editor.addAndMakeVisible (*view);
            view->setBounds (75, 28, 525, 222);

            auto eq = processor.pluginData.getChildWithName (hvk::id::eq);
            eq.setProperty (QuorlinIdentifiers::gain125, 6.0, nullptr);
            eq.setProperty (QuorlinIdentifiers::gain1k, 12.0, nullptr);
            eq.setProperty (QuorlinIdentifiers::gain8k, -18.0, nullptr);

            publishFrame (0);

            // Steady state: the first frames of a process also pay for growing
            // its heap (glibc hands the pages back after each small frame until
            // a larger allocation has been freed once), which a host that has
            // run for a while has long left behind.
            for (const float scale : { 1.0f, 2.0f })
            {
                auto image = makeImage (scale);
                paint (image, scale);
            }
        }

        /** A new analyzer frame, as the processor's timer publishes one; the
            frames are made beforehand, so only the view's share is timed. */
        void publishFrame (int frame)
        {
            const auto& points = frames[static_cast<size_t> (frame) % frames.size()];
            auto analyzer = processor.pluginData.getChildWithName (QuorlinIdentifiers::analyzer);
            analyzer.getOrCreateChildWithName (QuorlinIdentifiers::analyzerresult, nullptr)
                .setProperty (hvk::id::vd, juce::var (points.data(), points.size() * sizeof (hvk::SpectrumPoint)), nullptr);
            analyzer.setProperty (hvk::id::timestamp, frame, nullptr);
        }

        static std::vector<std::vector<hvk::SpectrumPoint>> makeFrames()
        {
            std::vector<std::vector<hvk::SpectrumPoint>> made (8, std::vector<hvk::SpectrumPoint> (spectrumPoints));

            for (size_t frame = 0; frame < made.size(); ++frame)
                for (int k = 0; k < spectrumPoints; ++k)
                {
                    const double position = static_cast<double> (k) / (spectrumPoints - 1);
                    const double wobble = std::sin (position * 40.0 + static_cast<double> (frame) * 0.3);
                    made[frame][static_cast<size_t> (k)] = { 10.0 * std::pow (2200.0, position),
                                                             static_cast<float> (18.0 * std::exp (-3.0 * position) + 4.0 * wobble * wobble), 0u };
                }

            return made;
        }

        void paint (juce::Image& image, float scale)
        {
            juce::Graphics g (image);
            g.addTransform (juce::AffineTransform::scale (scale));
            view->paintEntireComponent (g, true);
        }

        juce::Image makeImage (float scale) const
        {
            return { juce::Image::ARGB, juce::roundToInt (525.0f * scale), juce::roundToInt (222.0f * scale), true };
        }

        juce::ScopedJuceInitialiser_GUI juce;
        QuorlinAudioProcessor processor;
        BenchmarkEditor editor { processor };
        std::unique_ptr<FrequencyView> view;
        const std::vector<std::vector<hvk::SpectrumPoint>> frames = makeFrames();
    };

    ViewBench& bench()
    {
        static ViewBench instance;
        return instance;
    }

    void FrequencyViewPaint (benchmark::State& state)
    {
        auto& b = bench();
        const float scale = static_cast<float> (state.range (0)) / 100.0f;
        auto image = b.makeImage (scale);

        for (auto _ : state)
        {
            b.paint (image, scale);
            benchmark::DoNotOptimize (image.getPixelData());
        }
    }

    void FrequencyViewFramesPerSecond (benchmark::State& state)
    {
        auto& b = bench();
        const float scale = static_cast<float> (state.range (0)) / 100.0f;
        const int rate = static_cast<int> (state.range (1));
        auto image = b.makeImage (scale);
        int frame = 0;
        double seconds = 0.0;

        for (auto _ : state)
        {
            const auto start = std::chrono::steady_clock::now();

            for (int i = 0; i < rate; ++i)
            {
                b.publishFrame (++frame);
                b.paint (image, scale);
            }

            seconds += std::chrono::duration<double> (std::chrono::steady_clock::now() - start).count();
        }

        // Each iteration is one second of frames.
        state.counters["busy_percent"] = 100.0 * seconds / static_cast<double> (state.iterations());
    }
} // namespace

BENCHMARK (FrequencyViewPaint)->ArgName ("scale_percent")->Arg (100)->Arg (200)->Unit (benchmark::kMillisecond);
BENCHMARK (FrequencyViewFramesPerSecond)
    ->ArgNames ({ "scale_percent", "rate" })
    ->Args ({ 100, 30 })
    ->Args ({ 100, 60 })
    ->Args ({ 200, 30 })
    ->Args ({ 200, 60 })
    ->Unit (benchmark::kMillisecond);
