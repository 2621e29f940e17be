/*
 * Places a frameless modal pop-up centred on a target area and kept inside an available area,
 * re-placing it when its content changes size. Escape, a click outside, or a posted dismiss
 * command all lead to dismiss. Only Escape counts as cancelling, so it alone skips `onClosing`.
 */
#include "gui/widgets/BorderlessPopup.h"

namespace hvk
{
    juce::Rectangle<int> placePopup (juce::Rectangle<int> target,
                                     juce::Rectangle<int> available,
                                     juce::Point<int> contentSize)
    {
        const auto placeAlong = [] (int targetStart, int targetLength, int availableStart, int availableLength, int contentLength) {
            const int centred = targetStart + targetLength / 2 - contentLength / 2;
            // Keeps the start inside the available span. For a target at x 100 with width 40,
            // content 60 wide and an available span of 0 to 200: centred is 100 + 20 - 30 = 90,
            // and the limits are 0 and 140, so x is 90. Content wider than the span gets a zero
            // range and starts at the span's start.
            return juce::jlimit (availableStart, availableStart + std::max (availableLength - contentLength, 0), centred);
        };

        return { placeAlong (target.getX(), target.getWidth(), available.getX(), available.getWidth(), contentSize.x),
                 placeAlong (target.getY(), target.getHeight(), available.getY(), available.getHeight(), contentSize.y),
                 std::min (available.getWidth(), contentSize.x),
                 std::min (available.getHeight(), contentSize.y) };
    }

    BorderlessPopup::BorderlessPopup (juce::Component& contentToCarry)
        : content (contentToCarry)
    {
    }

    void BorderlessPopup::place (juce::Rectangle<int> target, juce::Rectangle<int> available)
    {
        targetArea = target;
        availableArea = available;
        setBounds (placePopup (target, available, { content.getWidth(), content.getHeight() }));
    }

    void BorderlessPopup::dismiss (bool cancelled)
    {
        if (onClosing && ! cancelled)
            onClosing();

        exitModalState (0);
        setVisible (false);
    }

    bool BorderlessPopup::hitTest (int, int)
    {
        // The whole pop-up area takes clicks, even where the content does not cover it.
        return true;
    }

    bool BorderlessPopup::keyPressed (const juce::KeyPress& key)
    {
        if (key.getKeyCode() != juce::KeyPress::escapeKey)
            return false;

        dismiss (true);
        return true;
    }

    void BorderlessPopup::resized()
    {
        content.setTopLeftPosition (0, 0);
        repaint();
    }

    void BorderlessPopup::moved()
    {
        repaint();
    }

    void BorderlessPopup::childBoundsChanged (juce::Component*)
    {
        // Re-placed from the stored areas when the content resizes, keeping it centred and inside.
        place (targetArea, availableArea);
    }

    void BorderlessPopup::handleCommandMessage (int commandId)
    {
        if (commandId == popupDismissCommand)
            dismiss (false);
    }

    void BorderlessPopup::inputAttemptWhenModal()
    {
        // A click outside closes the pop-up as accepted, so `onClosing` runs.
        dismiss (false);
    }
} // namespace hvk
