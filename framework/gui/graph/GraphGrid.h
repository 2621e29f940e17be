#pragma once

#include <juce_graphics/juce_graphics.h>

#include <vector>

namespace hvk
{
    class DisplayAxis;
    class DisplayAxisLogarithmic;

    /** One grid line: a filled rectangle in display coordinates. */
    struct GridLineRecord
    {
        float x = 0.0f;
        float y = 0.0f;
        float width = 0.0f;
        float height = 0.0f;
        juce::Colour colour;
    };

    /** One grid label: text drawn in its area, without ellipsis. */
    struct GridLabelRecord
    {
        juce::Rectangle<float> area;
        juce::String text;
        juce::Justification justification = juce::Justification::left;
        juce::Colour colour;
    };

    /** The grid lines and labels of a graph display, worked out before
        anything is drawn, so that the display can draw them in one pass into
        its cached grid image or straight onto the screen.

        Pure layout: it knows the display's size, its label column, the
        physical pixel scale it will be drawn at and the background that
        full-length lines fade toward, and nothing of components, colour
        schemes or fonts. Message thread.

        Line styles say where a line goes and where its label sits:
        0 tick at the left edge, label right-justified inside it;
        1 tick at the right edge, label beside it (not within 8 px of the
          axis's larger pixel end);
        2 tick at the top edge; 3 tick at the bottom edge;
        4, 6 full-height line (6 keeps clear of the label column on the left);
        5, 7 thin full-height line (7 keeps clear of the label columns);
        8, 10, 12 full-width line (10 and 12 start after the label column;
          12 sits on the exact pixel, the others half a pixel higher);
        9 thin full-width line without label;
        11 bottom tick with its label lower down;
        13 tick at the right edge with its label inside it.
        Full-length lines (4 to 10 and 12) take the colour faded 60 % toward
        the background; ticks and every label take the colour itself. */
    class GraphGrid
    {
    public:
        /** What the records are laid out against. */
        struct Frame
        {
            float width = 0.0f;       ///< the display's width in pixels
            float height = 0.0f;      ///< the display's height in pixels
            float labelWidth = 15.0f; ///< width of the label column beside a vertical axis
            float pixelScale = 1.0f;  ///< physical pixels per display pixel
            juce::Colour background;  ///< what full-length lines fade toward
        };

        /** Drops every record. */
        void clear();

        /** Adds one line at `value` on `axis` and, where the style has one and
            `label` is not empty, its label. Nothing is added for a value
            outside the axis's range, for a position within 1 pixel of the
            display's edges (or not finite), or for a style above 13.

            Positions are snapped to whole physical pixels at scales 1 and 2,
            so thin lines stay sharp. */
        void addGridLine (const DisplayAxis& axis, const juce::String& label, float tickLength,
                          int style, float value, juce::Colour colour);

        /** A decimal grid on a linear axis: major lines labelled with their
            absolute value (tick 11), minor lines between them (tick 3, or 6
            for the middle one of four). The major step is the smallest of 1,
            2, 5, 10, 20 and 50 units that spans at least 24 pixels of display
            height; an axis too dense even for 50 gets no grid. With
            `majorOnly` only the major lines are added, with tick length 0.
            The walk stops should a float step vanish in rounding far from 0. */
        void addLinearGrid (const DisplayAxis& axis, int style, bool majorOnly, juce::Colour colour);

        /** The frequency grid on a logarithmic axis in Hz: lines at the
            decade multiples (or at halves and tenths of them where the axis
            is wide enough), labelled as densely as the octaves per 100 pixels
            allow ("50", "500", "1k", "1.5k", "20k").

            @param fullGrid           full-height lines instead of bottom ticks
            @param avoidLabelColumn   full-height lines keep clear of the label column */
        void addFrequencyGrid (const DisplayAxisLogarithmic& axis, bool fullGrid, bool avoidLabelColumn, juce::Colour colour);

        /** One frequency line of the frequency grid, with or without its label. */
        void addFrequencyLine (const DisplayAxisLogarithmic& axis, float frequency, bool labelled,
                               bool fullGrid, bool avoidLabelColumn, juce::Colour colour);

        /** The label text of a frequency grid line: whole hertz below 1 kHz,
            else kilohertz with one decimal where it is not 0, and "k". */
        static juce::String frequencyLabel (float frequency);

        Frame frame;
        std::vector<GridLineRecord> lines;
        std::vector<GridLabelRecord> labels;

    private:
        float snapToPhysicalPixels (float pixel) const noexcept;
    };
} // namespace hvk
