#pragma once

#include "gui/look/PluginComponent.h"
#include "gui/widgets/PropertyBinding.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <utility>

namespace hvk
{
    /** The editor's icon button: a drawable icon over the look-and-feel's
        button background, optionally bound as a toggle to a boolean property
        of a data-tree node.

        The owner gives it its icon (setImages), colours, tool-tip and
        `iconMargin`. Once bound, the button keeps no state of its own: a click
        writes the property through the undo manager, and the toggle follows
        the property (undo, presets, the host) without writing back.
        Message thread only. */
    class IconButtonVT : public juce::DrawableButton,
                         public PluginComponent,
                         public juce::Button::Listener
    {
    public:
        explicit IconButtonVT (const juce::String& buttonName);
        ~IconButtonVT() override;

        /** Binds the toggle state to `property` of `tree`: clicking then
            toggles, and each toggle is written through `undoManager` (not
            owned, may be null; must outlive the button). The toggle takes the
            property's current value at once. */
        void attachToProperty (juce::ValueTree tree, const juce::Identifier& property, juce::UndoManager* undoManager);

        void paintButton (juce::Graphics& g, bool shouldDrawButtonAsHighlighted, bool shouldDrawButtonAsDown) override;

        /** The button inset by 3 + `iconMargin` on every side, moved by `iconOffset`. */
        juce::Rectangle<float> getImageBounds() const override;

        /** Called on message thread by this button itself: writes a changed toggle state. */
        void buttonStateChanged (juce::Button* button) override;
        void buttonClicked (juce::Button*) override {}

        /** Extra inset of the icon on every side, in pixels. */
        float iconMargin = 0.0f;

        /** Shift of the icon in pixels (x, y). */
        std::pair<float, float> iconOffset { 0.0f, 0.0f };

    protected:
        /** The background every icon button draws under its icon. */
        void paintBackground (juce::Graphics& g, bool shouldDrawButtonAsHighlighted, bool shouldDrawButtonAsDown);

        PropertyBinding binding;

    private:
        JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (IconButtonVT)
    };
} // namespace hvk
