#pragma once

#include "gui/graph/DisplayAxisLinear.h"
#include "gui/graph/DisplayAxisLogarithmic.h"
#include "gui/graph/GraphDisplay.h"

namespace hvk
{
    /** A graph display over frequency: a logarithmic frequency axis along the
        width (30 Hz to 21 kHz) and two decibel axes up the height, a level
        axis (-40..40 dB, labelled on the right) and a meter axis (-80..0 dB,
        labelled on the left), with the frequency grid along the bottom.

        Subclasses change the axes' ranges, replace paintGrid() and draw their
        curves over paintGraph(). Message thread only. */
    class FreqDisplay : public GraphDisplay
    {
    public:
        /** 400 by 200 pixels, opaque, x along frequency and y along level. */
        FreqDisplay();

        void paint (juce::Graphics& g) override;

        /** Stretches the frequency axis over the width and the two decibel
            axes up the height. */
        void resized() override;

        /** The meter scale on the left, the level scale on the right and the
            frequency grid. */
        void paintGrid (juce::Graphics& g) override;

        /** Adds the frequency grid lines and labels in rulerColour, as dense
            as the frequency axis's octaves per 100 pixels allow. */
        void drawFrequencyGrid (juce::Graphics& g);

        /** Adds one frequency line in rulerColour, with its label ("50",
            "1.5k") when `labelled`. */
        void drawFrequencyLine (juce::Graphics& g, float frequency, bool labelled);

        DisplayAxisLinear levelAxis;          ///< dB, bottom to top
        DisplayAxisLinear meterAxis;          ///< dB, bottom to top
        DisplayAxisLogarithmic frequencyAxis; ///< Hz, left to right

        /** Full-height frequency lines and a full-width level grid instead of
            ticks along the edges. */
        bool fullGrid = false;

        /** Full-height frequency lines keep clear of the left label column. */
        bool gridAvoidsLabelColumn = true;

    private:
        JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (FreqDisplay)
    };
} // namespace hvk
