/*
 * Keeps a read-out handle on a graph display at the value under the mouse pointer. Moves and drags
 * over the display or any of its children reach showValueUnderMouse. It moves the point into the
 * display's coordinates, applies the display's guide locks and has showValueAt turn it into axis
 * values, while enter and exit flip the inside flag. Each real change goes through recordChange,
 * which marks it pending and applies it at once unless the guide is deferred. apply copies inside
 * and lastValue into the handle, then repositions and repaints it.
 */
#include "gui/graph/GraphDisplayMouseGuide.h"

#include "gui/graph/GraphDisplay.h"

namespace hvk
{
    namespace
    {
        std::unique_ptr<GraphDragHandle> makeReadout (const DisplayAxis& axis, const DisplayAxis& fixedAxis, bool vertical)
        {
            // The followed axis fills the handle's y slot for a level and its x slot otherwise;
            // fixedAxis fills the other slot, along which the handle never moves.
            if (vertical)
            {
                auto handle = std::make_unique<GraphDragHandle> (fixedAxis, axis, GraphDragHandle::yReadoutShape);
                handle->moveX = false;
                handle->moveY = true;
                handle->setSize (17, 12);
                handle->offset = { 0.0f, 5.0f };
                return handle;
            }

            auto handle = std::make_unique<GraphDragHandle> (axis, fixedAxis, GraphDragHandle::xReadoutShape);
            handle->moveX = true;
            handle->moveY = false;
            handle->setSize (28, 16);
            handle->offset = { 13.0f, 0.0f };
            return handle;
        }
    } // namespace

    GraphDisplayMouseGuide::GraphDisplayMouseGuide (GraphDisplay& displayToFollow, const DisplayAxis& axis, bool vertical, bool isDeferred)
        : deferred (isDeferred)
        , display (&displayToFollow)
    {
        // Updated before the handle is made, since the handle's constructor already places itself
        // through both axes.
        fixedAxis.update();
        handle = makeReadout (axis, fixedAxis, vertical);

        // Added hidden; apply shows it only while the pointer is inside.
        displayToFollow.addChildComponent (*handle);
        // So the pointer over the handle still reaches the display beneath it.
        handle->setInterceptsMouseClicks (false, false);
        handle->colour = juce::Colour (0xffc8281e);
        displayToFollow.addMouseListener (this, true);
    }

    GraphDisplayMouseGuide::~GraphDisplayMouseGuide()
    {
        // The SafePointer is null when the display was destroyed first.
        if (display != nullptr)
            display->removeMouseListener (this);
    }

    void GraphDisplayMouseGuide::mouseMove (const juce::MouseEvent& event)
    {
        showValueUnderMouse (event);
    }

    void GraphDisplayMouseGuide::mouseDrag (const juce::MouseEvent& event)
    {
        showValueUnderMouse (event);
    }

    void GraphDisplayMouseGuide::mouseEnter (const juce::MouseEvent&)
    {
        // Only a flip of the flag records a change, so repeated enters leave nothing pending.
        if (inside)
            return;

        inside = true;
        recordChange();
    }

    void GraphDisplayMouseGuide::mouseExit (const juce::MouseEvent&)
    {
        if (! inside)
            return;

        inside = false;
        recordChange();
    }

    void GraphDisplayMouseGuide::showValueUnderMouse (const juce::MouseEvent& event)
    {
        if (display == nullptr)
            return;

        // The event may come from a child, so it is turned into the display's coordinates first.
        auto position = event.getEventRelativeTo (display.getComponent()).position;

        if (display->guideLockX)
            position.x = display->guideLockPosition.x;
        if (display->guideLockY)
            position.y = display->guideLockPosition.y;

        showValueAt (position);
    }

    void GraphDisplayMouseGuide::showValueAt (juce::Point<float> positionInDisplay)
    {
        // The handle's own axes are used, so for a vertical guide x is read through fixedAxis.
        const juce::Point<double> valueHere (handle->xAxis->pixelToValue (positionInDisplay.x),
                                             handle->yAxis->pixelToValue (positionInDisplay.y));

        if (valueHere == lastValue)
            return;

        lastValue = valueHere;
        recordChange();
    }

    void GraphDisplayMouseGuide::applyPendingChange()
    {
        if (pending)
            apply();
    }

    void GraphDisplayMouseGuide::recordChange()
    {
        pending = true;

        if (! deferred)
            apply();
    }

    void GraphDisplayMouseGuide::apply()
    {
        pending = false;
        handle->setVisible (inside);
        handle->value = lastValue;
        handle->updatePosition();
        handle->repaint();
    }
} // namespace hvk
