// The product editor as a user meets it: opening (createEditor up to the
// first complete paint of the scaled editor) and one full repaint, at the GUI
// scales 100 % and 200 %. Painting goes into an image, as a window's backing
// store would receive it; no window is needed.
//
// Aims on this kind of machine: opening well under 150 ms, a full repaint
// well under 8 ms at 200 %.
#include "editor/QuorlinGUI.h"
#include "processor/QuorlinAudioProcessor.h"

#include "core/Identifiers.h"

#include <benchmark/benchmark.h>

#include <memory>

namespace
{
    /** JUCE's GUI machinery, started once and left running until the
        process ends: shutting it down among the other static destructors
        would pull the message manager from under objects still in them. */
    void startJuceGui()
    {
        static const auto* juce = new juce::ScopedJuceInitialiser_GUI();
        juce::ignoreUnused (juce);
    }

    void setScale (QuorlinAudioProcessor& processor, int percent)
    {
        processor.globalParamsTree.setProperty (hvk::id::guiscale, percent, nullptr);
    }

    /** Paints the whole editor, children included, as its window would. */
    void paintWhole (juce::Component& editor, juce::Image& image)
    {
        juce::Graphics g (image);
        editor.paintEntireComponent (g, true);
    }

    void BM_EditorOpening (benchmark::State& state)
    {
        startJuceGui();
        QuorlinAudioProcessor processor;
        setScale (processor, static_cast<int> (state.range (0)));

        for (auto _ : state)
        {
            std::unique_ptr<juce::AudioProcessorEditor> editor (processor.createEditor());
            juce::Image image (juce::Image::ARGB, editor->getWidth(), editor->getHeight(), true);
            paintWhole (*editor, image);
            benchmark::DoNotOptimize (image.getPixelAt (0, 0));

            state.PauseTiming();
            editor.reset();
            state.ResumeTiming();
        }
    }

    void BM_EditorFullRepaint (benchmark::State& state)
    {
        startJuceGui();
        QuorlinAudioProcessor processor;
        setScale (processor, static_cast<int> (state.range (0)));

        std::unique_ptr<juce::AudioProcessorEditor> editor (processor.createEditor());
        juce::Image image (juce::Image::ARGB, editor->getWidth(), editor->getHeight(), true);
        paintWhole (*editor, image);

        for (auto _ : state)
        {
            paintWhole (*editor, image);
            benchmark::DoNotOptimize (image.getPixelAt (0, 0));
        }

        state.counters["pixels"] = static_cast<double> (image.getWidth() * image.getHeight());
    }
} // namespace

BENCHMARK (BM_EditorOpening)->Arg (100)->Arg (200)->Unit (benchmark::kMillisecond);
BENCHMARK (BM_EditorFullRepaint)->Arg (100)->Arg (200)->Unit (benchmark::kMillisecond);
