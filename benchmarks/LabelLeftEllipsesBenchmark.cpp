// The left-ellipsis label's paint for preset names of growing length, beside
// the cost of laying the name out once: a paint should cost little more.
#include "gui/look/EmbeddedTypefaces.h"
#include "gui/widgets/LabelLeftEllipses.h"
#include "gui/look/LookNFeel.h"

#include <benchmark/benchmark.h>

#include <juce_gui_basics/juce_gui_basics.h>

namespace
{
    /** A name of `length` characters made of words, as long preset names are. */
    juce::String makeName (int length)
    {
        const juce::String words = "Bright vocal air with a slow release and wide stereo ";
        juce::String name;

        while (name.length() < length)
            name += words;

        return name.substring (0, length);
    }

    /** The Book face directly, so no typeface lookup (and no desktop) is needed. */
    juce::Font bookFont()
    {
        static const hvk::EmbeddedTypefaces faces;
        return juce::Font (faces.get (hvk::EmbeddedTypefaces::Face::book)).withHeight (15.0f);
    }

    void LabelLeftEllipses_Paint (benchmark::State& state)
    {
        const juce::ScopedJuceInitialiser_GUI juce;
        hvk::LookNFeel lookAndFeel;

        hvk::LabelLeftEllipses label;
        label.setLookAndFeel (&lookAndFeel);
        label.setFont (bookFont());
        label.setText (makeName (static_cast<int> (state.range (0))), juce::dontSendNotification);
        label.setSize (200, 24);

        juce::Image image (juce::Image::ARGB, 200, 24, true);

        for (auto _ : state)
        {
            juce::Graphics g (image);
            label.paint (g);
            benchmark::ClobberMemory();
        }

        label.setLookAndFeel (nullptr);
    }

    void GlyphArrangement_OneLine (benchmark::State& state)
    {
        const juce::ScopedJuceInitialiser_GUI juce;
        const auto font = bookFont();
        const auto name = makeName (static_cast<int> (state.range (0)));

        for (auto _ : state)
        {
            juce::GlyphArrangement arrangement;
            arrangement.addLineOfText (font, name, 0.0f, 0.0f);
            benchmark::DoNotOptimize (arrangement.getNumGlyphs());
        }
    }
} // namespace

BENCHMARK (LabelLeftEllipses_Paint)->Arg (20)->Arg (500)->Arg (4000)->Unit (benchmark::kMicrosecond);
BENCHMARK (GlyphArrangement_OneLine)->Arg (20)->Arg (500)->Arg (4000)->Unit (benchmark::kMicrosecond);
