#pragma once

// Axes and mouse events for the graph display tests.
#include "gui/graph/DisplayAxisLinear.h"

#include <juce_gui_basics/juce_gui_basics.h>

namespace quorlin::test
{
    inline hvk::DisplayAxisLinear makeLinearAxis (double min, double max, float pixelStart, float pixelEnd)
    {
        hvk::DisplayAxisLinear axis;
        axis.min = min;
        axis.max = max;
        axis.pixelStart = pixelStart;
        axis.pixelEnd = pixelEnd;
        axis.update();
        return axis;
    }

    /** A plain mouse event (no button, no modifier) at a position in the
        component's coordinates, as JUCE hands it to the component's listeners. */
    inline juce::MouseEvent mouseEventAt (juce::Component& component, juce::Point<float> position)
    {
        const auto now = juce::Time::getCurrentTime();
        return { juce::Desktop::getInstance().getMainMouseSource(), position, {}, juce::MouseInputSource::defaultPressure, juce::MouseInputSource::defaultOrientation, juce::MouseInputSource::defaultRotation, juce::MouseInputSource::defaultTiltX, juce::MouseInputSource::defaultTiltY, &component, &component, now, position, now, 0, false };
    }
} // namespace quorlin::test
