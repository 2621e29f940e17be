#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace hvk
{
    class DisplayAxis;

    /** A small component on a graph display that sits at the pixel position
        of a value pair, one value per axis, and draws a marker there.

        The markers here are the read-outs of mouse guides: a dashed line
        across the handle at the value's pixel and a box with the value's
        text. Such a handle ignores the mouse (its guide listens to the
        display instead), so it holds no drag state.

        Owners write `value` and the other fields directly and then call
        updatePosition(). Colours come from the enclosing editor's colour
        scheme; a missing colour is transparent. Message thread only. */
    class GraphDragHandle : public juce::Component
    {
    public:
        enum class Shape
        {
            /** A vertical guide's read-out: a horizontal dashed line at the y
                value and, beside it, a box with |y|. The box sits at the
                handle's right end near the display's left edge, else at its
                left end. Nothing is drawn while the value's pixel lies
                outside the y axis, and no box within 2 pixels of the axis's
                larger pixel end. */
            yReadout,

            /** A horizontal guide's read-out: a vertical dashed line at the x
                value and a box with |x| at the top; a handle at least 20
                pixels high adds "hz" and the nearest note name. */
            xReadout
        };

        /** The axes are not owned and must outlive the handle. */
        GraphDragHandle (const DisplayAxis& xAxis, const DisplayAxis& yAxis, Shape shape);

        void paint (juce::Graphics& g) override;

        /** Keeps the marker on its value when the owner resizes the handle. */
        void resized() override;

        /** Places the handle over `value`: on the read-out's own axis it moves
            so that its middle lies at the value's pixel (plus `offset`); along
            the other axis it stays where its owner put it. */
        void updatePosition();

        /** The text of a read-out: the absolute value with two decimals below
            10, one below 100, none below 1000, and in thousands with two
            decimals and "k" from 1000 up ("1.23k"). With `withNoteName` the
            value is a frequency: "hz" follows, and for a frequency above 0 a
            second line with the nearest note at the current tuning and its
            deviation in cents ("a4 +0c"). */
        static juce::String readoutText (double value, bool withNoteName);

        const DisplayAxis* xAxis;
        const DisplayAxis* yAxis;

        juce::Point<double> value;          ///< the value pair shown (x, y)
        bool clampToAxes = true;            ///< place the marker at the value clamped into the axes' ranges
        bool inside = true;                 ///< the value pair lies inside both ranges (always, without clamping)
        juce::Point<float> centre;          ///< where the marker is drawn, in the parent's coordinates
        juce::Point<float> rawCentre;       ///< pixel of the unclamped value plus offset
        juce::Point<float> offset;          ///< displacement of the marker from the value's pixel
        Shape shape;

    private:
        juce::Colour schemeColour (const juce::String& colourId) const;

        void paintYReadout (juce::Graphics& g);
        void paintXReadout (juce::Graphics& g);

        JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (GraphDragHandle)
    };
} // namespace hvk
