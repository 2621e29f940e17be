/*
 * Shows a combo box's menu asynchronously inside the nearest plugin editor, ticking the selected
 * item, and applies the chosen item when the menu returns. An empty menu is closed again at once
 * so the box stays usable. Return is refused so it goes to the parents.
 */
#include "gui/widgets/ComboBoxLargeItems.h"

#include <juce_audio_processors/juce_audio_processors.h>

namespace hvk
{
    namespace
    {
        bool hasChoosableItem (const juce::PopupMenu& menu)
        {
            // Looks at the top level of the menu only, without entering sub-menus.
            for (juce::PopupMenu::MenuItemIterator iterator (menu); iterator.next();)
                if (! iterator.getItem().isSeparator)
                    return true;

            return false;
        }
    } // namespace

    ComboBoxLargeItems::ComboBoxLargeItems (const juce::String& name)
        : juce::ComboBox (name) {}

    bool ComboBoxLargeItems::keyPressed (const juce::KeyPress& key)
    {
        if (key.isKeyCode (juce::KeyPress::returnKey))
            return false;

        return juce::ComboBox::keyPressed (key);
    }

    juce::PopupMenu::Options ComboBoxLargeItems::getPopupOptions()
    {
        // Falls back to the top-level component when the box is not inside an audio processor
        // editor.
        juce::Component* parent = findParentComponentOfClass<juce::AudioProcessorEditor>();

        if (parent == nullptr)
            parent = getTopLevelComponent();

        return juce::PopupMenu::Options()
            .withTargetComponent (this)
            .withTargetScreenArea (getScreenBounds())
            .withItemThatMustBeVisible (getSelectedId())
            .withMinimumWidth (getWidth())
            .withStandardItemHeight (getHeight() + 2)
            .withParentComponent (parent);
    }

    void ComboBoxLargeItems::showPopup()
    {
        auto& menu = *getRootMenu();
        menu.setLookAndFeel (&getLookAndFeel());

        // JUCE makes no window for an empty menu and never calls back, while
        // the box already counts its menu as open and would ignore every
        // later click: close it again at once.
        if (menu.getNumItems() == 0)
        {
            hidePopup();
            return;
        }

        // A menu made only of separators gets no ticks.
        if (hasChoosableItem (menu))
        {
            const auto selectedId = getSelectedId();

            for (juce::PopupMenu::MenuItemIterator iterator (menu, true); iterator.next();)
            {
                auto& item = iterator.getItem();

                // Items with ID 0, such as headers and sub-menu parents, keep their tick state.
                // Every other item, in sub-menus as well, is ticked only when its ID matches the
                // selection.
                if (item.itemID != 0)
                    item.isTicked = item.itemID == selectedId;
            }
        }

        menu.showMenuAsync (getPopupOptions(),
                            [box = juce::Component::SafePointer<ComboBoxLargeItems> (this)] (int result) {
                                // The box may have been deleted while the menu was open.
                                if (box == nullptr)
                                    return;

                                // Closed before selecting, so the box no longer counts its menu as
                                // open. A result of 0 means the menu was dismissed and selects
                                // nothing.
                                box->hidePopup();

                                if (result != 0)
                                    box->setSelectedId (result);
                            });
    }
} // namespace hvk
