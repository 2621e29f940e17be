#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

namespace hvk
{
    class BorderlessPopup;

    /** Posted to a pop-up as a component command message to close it. */
    constexpr int popupDismissCommand = 0x4f83ef4b;

    /** Hears that a pop-up closed. Pop-ups hold listeners weakly, so a
        listener may be deleted while its pop-up is open. */
    class BorderlessPopupListener
    {
    public:
        virtual ~BorderlessPopupListener() = default;

        /** Called on the message thread after `popup` left its modal state. */
        virtual void popupDismissed (BorderlessPopup& popup) = 0;

    private:
        JUCE_DECLARE_WEAK_REFERENCEABLE (BorderlessPopupListener)
    };

    /** A frameless component that carries one content component over an
        editor while it is modal: a click outside it, Escape or a dismiss
        command closes it. The content is not owned. Message thread only. */
    class BorderlessPopup : public juce::Component
    {
    public:
        explicit BorderlessPopup (juce::Component& contentToCarry);

        /** Centres the pop-up on the target area's centre, as large as the
            content but no larger than `available`, and pushes it inside
            `available`; both in the parent's coordinates and remembered for
            later size changes of the content. */
        void place (juce::Rectangle<int> target, juce::Rectangle<int> available);

        /** Leaves the modal state (result 0) and hides; first runs `onClosing`
            unless the user cancelled (Escape). Every way of closing comes here. */
        void dismiss (bool cancelled);

        /** Runs just before the pop-up leaves its modal state, unless it closes
            by Escape: a value box commits what was typed here, while it still
            exists (JUCE deletes a dismissed pop-up before a focus-loss commit
            posted by its text editor would arrive). */
        std::function<void()> onClosing;

        bool hitTest (int x, int y) override;
        void paint (juce::Graphics&) override {}
        bool keyPressed (const juce::KeyPress& key) override;
        void resized() override;
        void moved() override;
        void childBoundsChanged (juce::Component* child) override;
        void handleCommandMessage (int commandId) override;
        void inputAttemptWhenModal() override;

    private:
        juce::Component& content;
        juce::Rectangle<int> targetArea;
        juce::Rectangle<int> availableArea;

        JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (BorderlessPopup)
    };

    /** Where a pop-up of `contentSize` goes: centred on `target`'s centre,
        no larger than `available`, pushed inside `available`. */
    juce::Rectangle<int> placePopup (juce::Rectangle<int> target,
                                     juce::Rectangle<int> available,
                                     juce::Point<int> contentSize);
} // namespace hvk
