#include "gui/widgets/IconButtonVT.h"

namespace hvk
{
    IconButtonVT::IconButtonVT (const juce::String& buttonName)
        : juce::DrawableButton (buttonName, juce::DrawableButton::ImageOnButtonBackground)
    {
        setEdgeIndent (3);
        addListener (this);

        // It draws no focus: focused by a click or Tab, it would take the
        // next Return unseen. A click leaves the keys with the editor.
        setWantsKeyboardFocus (false);
    }

    IconButtonVT::~IconButtonVT()
    {
        removeListener (this);
    }

    void IconButtonVT::attachToProperty (juce::ValueTree tree, const juce::Identifier& propertyToFollow, juce::UndoManager* undoManager)
    {
        setClickingTogglesState (true);

        const auto follow = [this] (const juce::var& value) { setToggleState (static_cast<bool> (value), juce::dontSendNotification); };
        binding.attach (std::move (tree), propertyToFollow, undoManager, follow);
        follow (binding.get());
    }

    void IconButtonVT::buttonStateChanged (juce::Button* button)
    {
        if (button != this || ! binding.isAttached())
            return;

        // JUCE reports hover and press changes here too; those leave the
        // toggle as it is and must not add an undo step, even while the
        // property has never been written.
        const bool toggledOn = getToggleState();
        if (static_cast<bool> (binding.get()) != toggledOn)
            binding.set (toggledOn);
    }

    void IconButtonVT::paintButton (juce::Graphics& g, bool shouldDrawButtonAsHighlighted, bool shouldDrawButtonAsDown)
    {
        paintBackground (g, shouldDrawButtonAsHighlighted, shouldDrawButtonAsDown);
    }

    void IconButtonVT::paintBackground (juce::Graphics& g, bool shouldDrawButtonAsHighlighted, bool shouldDrawButtonAsDown)
    {
        const auto colourId = getToggleState() ? juce::TextButton::buttonOnColourId : juce::TextButton::buttonColourId;
        getLookAndFeel().drawButtonBackground (g, *this, findColour (colourId, false),
                                               shouldDrawButtonAsHighlighted, shouldDrawButtonAsDown);
    }

    juce::Rectangle<float> IconButtonVT::getImageBounds() const
    {
        const auto width = static_cast<float> (getWidth());
        auto height = static_cast<float> (getHeight());

        if (getStyle() == juce::DrawableButton::ImageStretched)
            return { 0.0f, 0.0f, width, height };

        if (getStyle() == juce::DrawableButton::ImageAboveTextLabel)
            height = std::max (0.0f, height - static_cast<float> (std::min (juce::roundToInt (height * 0.25f), 16)));

        const float inset = iconMargin + 3.0f;
        return { inset + iconOffset.first,
                 inset + iconOffset.second,
                 std::max (width - 2.0f * inset, 0.0f),
                 std::max (height - 2.0f * inset, 0.0f) };
    }
} // namespace hvk
