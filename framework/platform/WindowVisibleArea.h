#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace hvk::platform
{
    /** The part of a component that the windows around its own window leave
        on screen, in the component's coordinates: its local bounds cut by
        every enclosing window up to (not including) the desktop's root.

        A host may embed the plug-in's window in a window of its own that
        stays smaller than the plug-in's (jalv.qt5 resizes the embedding
        widget but not the window holding it): the plug-in's window then
        reports the full size while only this part shows.

        The local bounds where the component is not on the desktop or the
        window system cannot tell; empty where nothing of it shows. Asks the
        X server a few questions each call. Message thread. */
    juce::Rectangle<int> windowVisibleArea (const juce::Component& component);
} // namespace hvk::platform
