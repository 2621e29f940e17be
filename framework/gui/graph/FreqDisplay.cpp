/*
 * Frequency display: the constructor gives the three axes their value ranges, resized() gives them
 * their pixel spans, and paintGrid() passes each axis to the grid helpers. Those helpers only add
 * records to the inherited grid, which paintGraph() draws later.
 */
#include "gui/graph/FreqDisplay.h"

namespace hvk
{
    namespace
    {
        // Both helpers write the fields first and call update() afterwards, because the axes
        // convert with cached factors that only update() refreshes.
        void setRange (DisplayAxis& axis, double min, double max)
        {
            axis.min = min;
            axis.max = max;
            axis.update();
        }

        void setPixels (DisplayAxis& axis, float pixelStart, float pixelEnd)
        {
            axis.pixelStart = pixelStart;
            axis.pixelEnd = pixelEnd;
            axis.update();
        }
    } // namespace

    FreqDisplay::FreqDisplay()
    {
        setSize (400, 200);
        setRange (levelAxis, -40.0, 40.0);
        setRange (meterAxis, -80.0, 0.0);
        setRange (frequencyAxis, 30.0, 21000.0);
        setOpaque (true);
        // The principal axes point at members of this display, so they live exactly as long as it
        // does.
        xAxis = &frequencyAxis;
        yAxis = &levelAxis;
    }

    void FreqDisplay::paint (juce::Graphics& g)
    {
        paintGraph (g);
    }

    void FreqDisplay::resized()
    {
        const auto width = static_cast<float> (getWidth());
        const auto height = static_cast<float> (getHeight());

        // The decibel axes start at the bottom edge and end at 0, so higher levels draw higher;
        // frequency rises left to right.
        setPixels (levelAxis, height, 0.0f);
        setPixels (meterAxis, height, 0.0f);
        setPixels (frequencyAxis, 0.0f, width);
    }

    void FreqDisplay::paintGrid (juce::Graphics& g)
    {
        // The meter axis always gets style 0; the level axis gets style 10 with only major lines
        // under fullGrid, else style 1 with all lines.
        drawLinearGrid (g, meterAxis, 0, false);

        if (fullGrid)
            drawLinearGrid (g, levelAxis, 10, true);
        else
            drawLinearGrid (g, levelAxis, 1, false);

        drawFrequencyGrid (g);
    }

    void FreqDisplay::drawFrequencyGrid (juce::Graphics& g)
    {
        prepareGridFrame (g);
        grid.addFrequencyGrid (frequencyAxis, fullGrid, gridAvoidsLabelColumn, rulerColour);
    }

    void FreqDisplay::drawFrequencyLine (juce::Graphics& g, float frequency, bool labelled)
    {
        prepareGridFrame (g);
        grid.addFrequencyLine (frequencyAxis, frequency, labelled, fullGrid, gridAvoidsLabelColumn, rulerColour);
    }
} // namespace hvk
