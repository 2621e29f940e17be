#pragma once

#include "gui/widgets/IconButtonVT.h"

#include <functional>

namespace hvk
{
    /** An icon button that draws a gear itself and turns it while the mouse
        is over the button or over a linked component (`hoverTarget`): an
        eased seventh of a turn each second, again and again; after the mouse
        leaves, the turn under way runs out and the gear rests.

        The owner calls animationTick() once per editor frame. Message thread
        only. */
    class GearButton : public IconButtonVT
    {
    public:
        /** Time in seconds on a steady clock. */
        using Clock = std::function<double()>;

        /** @param clock  the animation's time source; JUCE's high-resolution
                          counter when empty (tests pass their own). */
        explicit GearButton (const juce::String& buttonName, Clock clock = {});

        void paintButton (juce::Graphics& g, bool shouldDrawButtonAsHighlighted, bool shouldDrawButtonAsDown) override;

        /** One animation step: advances the turn by the time since the last step. */
        void animationTick();

        /** Whether the gear counts as hovered now: everything up to the
            editor is enabled, and the mouse is over this button or over the
            linked component (which may be gone: then it is not). */
        bool isHovered();

        /** Progress of the current turn, 0 (resting) to below 1. */
        float getPhase() const noexcept { return phase; }

        /** A component whose hover turns the gear too; may be deleted first. */
        juce::WeakReference<juce::Component> hoverTarget;

    private:
        juce::Path gearPath;
        float phase = 0.0f;
        Clock clock;
        double lastTickSeconds = 0.0;

        JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (GearButton)
    };
} // namespace hvk
