#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

namespace hvk
{
    class DisplayAxis;

    /** A small component on a graph display that sits at the pixel position
        of a value pair, one value per axis, draws one of 22 marker shapes
        there and, when it receives the mouse, lets the user drag the pair:
        Ctrl (or Cmd) for fine steps, Shift to keep to one axis once
        `axisLockEnabled`, Alt or Ctrl+right-click to jump to `defaultValue`.

        A dragged pair goes to `onValueChange` when set, else to the
        listener, else into `value` itself. Owners write `value` and the other
        fields directly and then call updatePosition() and repaint().

        The read-out shapes 5 and 6 are those of the mouse guides, whose
        handle ignores the mouse. Scheme colours come from the enclosing
        editor; a missing colour is transparent. Message thread only. */
    class GraphDragHandle : public juce::Component,
                            public juce::SettableTooltipClient
    {
    public:
        /** Receives all mouse activity of a handle; message thread. */
        class Listener
        {
        public:
            virtual ~Listener() = default;

            virtual void dragStarted (GraphDragHandle& handle) = 0;
            virtual void valueChanged (GraphDragHandle& handle, juce::Point<double> newValue) = 0;
            virtual void dragEnded (GraphDragHandle& handle, const juce::MouseEvent& event) = 0;
            virtual void doubleClicked (GraphDragHandle& handle, const juce::MouseEvent& event) = 0;
            virtual void rightClicked (GraphDragHandle& handle, const juce::MouseEvent& event) = 0;

            /** Called on every drag step and auto-repeat tick with the handle's
                raw centre in its parent's pixels, so the owner can scroll. */
            virtual void autoScroll (GraphDragHandle& handle, int x, int y, int borderSize, int maximumSpeed) = 0;

            virtual void entered (GraphDragHandle& handle, const juce::MouseEvent& event) = 0;
            virtual void exited (GraphDragHandle& handle, const juce::MouseEvent& event) = 0;
            virtual void moved (GraphDragHandle& handle, const juce::MouseEvent& event) = 0;
            virtual void wheelMoved (GraphDragHandle& handle, const juce::MouseEvent& event, const juce::MouseWheelDetails& wheel) = 0;
        };

        /** The marker shapes with a job of their own in the framework. */
        static constexpr int yReadoutShape = 5; ///< a vertical guide's read-out: dashed line at y and a box with |y|
        static constexpr int xReadoutShape = 6; ///< a horizontal guide's read-out: dashed line at x and a box with |x|

        /** The axes are not owned and must outlive the handle. `shape` is
            1 to 22; any other value draws nothing. */
        GraphDragHandle (const DisplayAxis& xAxis, const DisplayAxis& yAxis, int shape);

        void mouseMove (const juce::MouseEvent& event) override;
        void mouseEnter (const juce::MouseEvent& event) override;
        void mouseExit (const juce::MouseEvent& event) override;
        void mouseDown (const juce::MouseEvent& event) override;
        void mouseDrag (const juce::MouseEvent& event) override;
        void mouseUp (const juce::MouseEvent& event) override;
        void mouseDoubleClick (const juce::MouseEvent& event) override;
        void mouseWheelMove (const juce::MouseEvent& event, const juce::MouseWheelDetails& wheel) override;
        void paint (juce::Graphics& g) override;

        /** Keeps the marker on its value when the owner resizes the handle. */
        void resized() override;

        /** Places the handle over `value` (plus `offset`): its bounds follow
            from the shape, the centre and, for some shapes, the current
            bounds or `size`. A coordinate that is not finite leaves the
            bounds where they are along it. */
        virtual void updatePosition();

        /** Whether the label of shapes 4 and 19 goes to the left of the centre. */
        bool labelGoesLeft() const;

        /** The text of a read-out: the absolute value with two decimals below
            10, one below 100, none below 1000, and in thousands with two
            decimals and "k" from 1000 up ("1.23k"). With `withNoteName` the
            value is a frequency: "hz" follows, and for a frequency above 0 a
            second line with the nearest note at the current tuning and its
            deviation in cents ("a4 +0c"). */
        static juce::String readoutText (double value, bool withNoteName);

        std::function<void()> onMouseDown;                                ///< in place of the listener's dragStarted
        std::function<void (juce::Point<double> newValue)> onValueChange; ///< in place of the listener and of storing the pair
        std::function<void (const juce::MouseEvent&)> onDoubleClick;      ///< in place of the listener's doubleClicked

        const DisplayAxis* xAxis;
        const DisplayAxis* yAxis;

        juce::Point<double> value;      ///< the value pair shown (x, y)
        bool selected = false;          ///< drawn by shapes 11, 12, 15, 18 and 22
        bool moveX = true;              ///< dragging changes x
        bool moveY = true;              ///< dragging changes y
        juce::Point<float> pinPosition; ///< pixel taken for a coordinate that does not move, while `pinned`
        bool pinned = false;
        bool clampToAxes = true;                ///< place the marker at the value clamped into the axes' ranges
        bool inside = true;                     ///< the value pair lies inside both ranges (always, without clamping)
        juce::Point<float> centre;              ///< where the marker is drawn, in the parent's coordinates
        juce::Point<float> rawCentre;           ///< pixel of the unclamped value plus offset (or the pin)
        juce::Point<float> offset;              ///< displacement of the marker from the value's pixel
        float angle = 0.0f;                     ///< radians clockwise from 12 o'clock: shapes 13, 14, 21, 22
        float lengthTrim = 0.0f;                ///< pixels taken off the length of shapes 13, 14 and 21
        float outlineExtent = 0.0f;             ///< grows the outline of shape 22
        juce::Colour colour { 0xff000000 };     ///< the marker's colour
        juce::Colour colour2 { 0x00000000 };    ///< shape 22's inner colour; unused while transparent
        juce::String label;                     ///< text of shapes 4, 17, 18 and 19
        juce::Colour fillColour { 0xffffffff }; ///< disc fill of shapes 17 and 18
        int shape;
        Listener* listener = nullptr; ///< not owned

        juce::Point<int> lastMouse;   ///< last mouse position, parent's coordinates
        juce::Point<float> lastDelta; ///< last applied mouse movement
        bool hover = false;
        bool dragging = false;
        juce::Point<double> valueAtMouseDown;
        juce::Point<float> centreAtMouseDown;
        bool axisLockEnabled = false;       ///< Shift keeps a drag to the axis it set off along
        bool rightClickOnMouseDown = false; ///< report right-clicks at mouse-down, else at mouse-up
        int lockState = 0;                  ///< 0 free, 1 keeps y (horizontal drag), 2 keeps x (vertical drag)
        bool labelOnLeft = true;
        bool labelSideAuto = false;      ///< swap the label's side near the x axis's ends
        juce::Point<float> dragPosition; ///< the pixel the drag moves
        bool hasDefault = false;
        juce::Point<double> defaultValue; ///< the pair of the reset gesture, when `hasDefault`
        float size = 6.0f;                ///< bounds of shapes 2, 3, 7, 10 and 16, in pixels

    private:
        bool isResetGesture (const juce::ModifierKeys& mods) const noexcept;
        void deliver (juce::Point<double> newValue);

        juce::Colour schemeColour (const juce::String& colourId) const;

        void paintYReadout (juce::Graphics& g);
        void paintXReadout (juce::Graphics& g);
        void paintMarker (juce::Graphics& g, juce::Point<float> c);
        void paintLabelledTab (juce::Graphics& g, juce::Point<float> c, const juce::Path& tab);
        void paintThresholdFlag (juce::Graphics& g, juce::Point<float> c);
        void paintArrow (juce::Graphics& g, juce::Point<float> c);
        void paintCompound (juce::Graphics& g, juce::Point<float> c);

        JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (GraphDragHandle)
    };
} // namespace hvk
