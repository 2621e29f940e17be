#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace hvk
{
    /** A combo box whose menu has items 2 pixels taller than the box, ticks
        the selected item (in sub-menus too) and opens inside the editor that
        holds the box, drawn by the box's look-and-feel.

        A box with an empty menu shows nothing and stays ready for the next
        click. Message thread only. */
    class ComboBoxLargeItems : public juce::ComboBox
    {
    public:
        explicit ComboBoxLargeItems (const juce::String& name = {});

        /** Called by juce::ComboBox on a click, after it marked its menu active.
            The choice arrives asynchronously and selects that item; a
            dismissed menu selects nothing. */
        void showPopup() override;

        /** The box draws no focus, so Return, which would open the list of a
            box the user cannot see focused, is left to the parents. The arrow
            keys keep stepping through the items. */
        bool keyPressed (const juce::KeyPress& key) override;

    private:
        /** The menu's options for this box: the box's screen area, the
            selected item kept visible, at least the box's width, items the
            box's height + 2 high, shown inside the nearest editor (else the
            box's top-level component). */
        juce::PopupMenu::Options getPopupOptions();

        JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ComboBoxLargeItems)
    };
} // namespace hvk
