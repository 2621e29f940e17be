#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

namespace hvk
{
    /** A translucent cover laid over a whole editor while an overlay is shown
        above it: it darkens everything below, takes every click itself so no
        control below receives one, and reports a click on itself through
        onClick (typically to close the overlay). Message thread only. */
    class GUIBlocker : public juce::Component
    {
    public:
        GUIBlocker() = default;

        /** Called once per click, on release of the button. The callback may
            delete the blocker. */
        void mouseUp (const juce::MouseEvent&) override;

        /** Black at about a quarter opacity over the whole blocker. */
        void paint (juce::Graphics& g) override;

        /** Empty until the owner sets it. */
        std::function<void()> onClick;

    private:
        JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (GUIBlocker)
    };
} // namespace hvk
