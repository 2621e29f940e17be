#pragma once

// A component shown in a real window on the test display, with mouse events
// sent through the window's peer as the windowing system would send them.
// Needed for everything that hit-tests, focuses or dispatches mouse events.
#include <juce_gui_basics/juce_gui_basics.h>

namespace quorlin::test
{
    class RealWindow
    {
    public:
        RealWindow() = default;
        ~RealWindow();

        /** Puts `component` on the desktop as its own window, in front. */
        void show (juce::Component& component);

        /** Left button pressed or released at `position` (in `component`'s coordinates). */
        void pressMouse (juce::Component& component, juce::Point<int> position);
        void releaseMouse (juce::Component& component, juce::Point<int> position);
        void click (juce::Component& component, juce::Point<int> position);

        /** One wheel notch at `position` (in `component`'s coordinates). */
        void wheel (juce::Component& component, juce::Point<int> position);

    private:
        void sendMouse (juce::Component& component, juce::Point<int> position, juce::ModifierKeys buttons);

        juce::Component::SafePointer<juce::Component> shown;
    };
} // namespace quorlin::test
