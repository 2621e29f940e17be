#pragma once

#include "gui/graph/DisplayAxisLinear.h"
#include "gui/graph/GraphDragHandle.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>

namespace hvk
{
    class GraphDisplay;

    /** Shows, while the mouse is over a graph display, the value of one axis
        under the pointer: a dashed line at the value's pixel and a box with
        the value, drawn by a read-out handle on the display.

        It listens to the mouse on the display and all its children. A
        deferred guide only records changes; its owner applies them with
        applyPendingChange() once per frame, so a burst of mouse moves costs
        one repaint. While the display's guideLockX (guideLockY) is set, the
        guide reads the display's guideLockPosition's x (y) instead of the
        mouse's.

        Its owner destroys it with the display, in either order: a guide
        whose display has gone has nothing left to unregister from. Message
        thread only. */
    class GraphDisplayMouseGuide : public juce::MouseListener
    {
    public:
        /** @param axis      the axis read out; not owned, must outlive the guide
            @param vertical  true for a level along the height (the read-out
                             sits at the display's side), false for a value
                             along the width (at its bottom) */
        GraphDisplayMouseGuide (GraphDisplay& display, const DisplayAxis& axis, bool vertical, bool deferred);

        /** Stops listening to the display and its children; the handle leaves the display. */
        ~GraphDisplayMouseGuide() override;

        void mouseMove (const juce::MouseEvent& event) override;
        void mouseEnter (const juce::MouseEvent& event) override;
        void mouseExit (const juce::MouseEvent& event) override;
        void mouseDrag (const juce::MouseEvent& event) override;

        /** Shows the values under a point in the display's coordinates; a
            point whose values are those shown already changes nothing. */
        void showValueAt (juce::Point<float> positionInDisplay);

        /** Applies a recorded change to the read-out (visibility, value,
            position); nothing when none waits. */
        void applyPendingChange();

        bool isPending() const noexcept { return pending; }
        bool isInside() const noexcept { return inside; }

        /** The value pair last recorded; (-1, -1) before the first. */
        juce::Point<double> getLastValue() const noexcept { return lastValue; }

        GraphDragHandle& getHandle() noexcept { return *handle; }

    private:
        void showValueUnderMouse (const juce::MouseEvent& event);
        void recordChange();
        void apply();

        bool deferred;
        bool pending = false;
        juce::Point<double> lastValue { -1.0, -1.0 };
        bool inside = false;
        juce::Component::SafePointer<GraphDisplay> display;

        /** Stands in for the axis the guide does not follow. */
        DisplayAxisLinear fixedAxis;

        std::unique_ptr<GraphDragHandle> handle;

        JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (GraphDisplayMouseGuide)
    };
} // namespace hvk
