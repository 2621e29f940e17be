/*
 * Binds a knob to one ValueTree property through a ParameterRange: the tree holds the plain value,
 * and the slider holds the normalised position. Slider changes go out through sliderValueChanged,
 * tree changes come back through propertyChanged, and typed text arrives through labelTextChanged.
 * Each of these does nothing until attachToProperty has set range. Reset clicks write the range's
 * reset value straight into the property.
 */
#include "gui/widgets/hvKnobVT.h"

#include "gui/widgets/PopupValueEditor.h"
#include "gui/widgets/TypedValue.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <cmath>

namespace hvk
{
    hvKnobVT::hvKnobVT (const juce::String& knobName)
        : hvKnob (knobName)
    {
        // The knob listens to itself, so every slider change, drags and wheel turns included,
        // reaches sliderValueChanged.
        addListener (this);
    }

    hvKnobVT::~hvKnobVT()
    {
        removeListener (this);
    }

    void hvKnobVT::attachToProperty (juce::ValueTree newTree, const juce::Identifier& newProperty,
                                     const ParameterRange* newRange, juce::UndoManager* newUndoManager)
    {
        jassert (newRange != nullptr);
        range = newRange;
        binding.attach (std::move (newTree), newProperty, newUndoManager, [this] (const juce::var&) { propertyChanged(); });

        // Starts with the unit for value 0; for frequency ranges, propertyChanged replaces it with
        // the unit for the actual value.
        unitText = range->getUnit (0.0f);
        repaint();

        // Pulls the current tree value into the slider and label right away.
        propertyChanged();

        // Drops trailing colons from the component name: "Gain:" becomes "Gain".
        nameText = getName().trimCharactersAtEnd (":");

        // The value arc starts from 0 only when the range contains 0; otherwise zeroPosition keeps
        // its earlier value.
        if (range->getLowerBound() <= 0.0f && range->getUpperBound() >= 0.0f)
            zeroPosition = range->toNormalised (0.0f);

        detents.clear();
        // Rebuilt from the range's grid points, converted to normalised positions with their
        // levels kept.
        for (const auto& point : range->gridPoints)
            detents.push_back ({ range->toNormalised (point.value), point.level });

        hasResetValue = true;
        resetValue = clampToRange (range->resetValue);

        repaint();
    }

    //==============================================================================
    float hvKnobVT::clampToRange (float value) const
    {
        return juce::jlimit (range->getLowerBound(), range->getUpperBound(), value);
    }

    float hvKnobVT::readProperty() const
    {
        // Missing or non-numeric values read as 0.
        return static_cast<float> (static_cast<double> (binding.get()));
    }

    void hvKnobVT::writeProperty (float value)
    {
        binding.set (static_cast<double> (value));
    }

    void hvKnobVT::mouseDown (const juce::MouseEvent& e)
    {
        // Alt-click, or a right-click with Ctrl or Command, counts as a reset click. The base
        // mouseDown is then skipped, so no drag starts.
        const bool resetClick = e.mods.isAltDown() || (e.mods.isRightButtonDown() && (e.mods.isCtrlDown() || e.mods.isCommandDown()));

        if (resetClick && hasResetValue)
        {
            // Writes the plain reset value into the property directly, not through the slider.
            if (range != nullptr)
                writeProperty (clampToRange (static_cast<float> (resetValue)));
            return;
        }

        hvKnob::mouseDown (e);
    }

    juce::String hvKnobVT::initialEditText (float value) const
    {
        const float position = range->toNormalised (value);
        // A value name wins when its normalised position lies within 0.001 of the value's
        // position.
        for (const auto& name : range->valueNames)
            if (std::abs (name.normalised - position) < 0.001f)
                return name.text;

        const auto text = range->valueToText (value);
        // If the display text reads back more than 1e-5 away from the value, the edit form is
        // offered instead, so accepting the pop-up unchanged keeps the value.
        if (std::abs (range->textToValue (text) - value) > 1.0e-5f)
            return range->valueToEditText (value);

        return text;
    }

    void hvKnobVT::mouseDoubleClick (const juce::MouseEvent& e)
    {
        if (range == nullptr)
        {
            hvKnob::mouseDoubleClick (e);
            return;
        }

        if (! isEnabled())
            return;

        auto* editor = findParentComponentOfClass<juce::AudioProcessorEditor>();
        if (editor == nullptr)
            return;

        // The pop-up covers the value label rather than the whole knob, and it starts from the
        // edit text of the value the property holds.
        PopupValueEditor::launch (nameText + " " + range->getUnit (0.0f), initialEditText (readProperty()),
                                  editor->getLocalArea (&valueLabel, valueLabel.getLocalBounds()),
                                  *editor, this, &valueLabel);
        // Clears the hover highlight once the pop-up is open.
        mouseExit (e);
    }

    void hvKnobVT::labelTextChanged (juce::Label* label)
    {
        if (label != &valueLabel || range == nullptr)
            return;

        // Text that reads as no number at all writes nothing; the label goes
        // back to the value it had.
        if (const auto typed = parseTypedValue (*range, valueLabel.getText()))
        {
            writeProperty (*typed);
            // Shows the range's own text for the clamped value, so "-inf" typed into a gain shows
            // the text of its bottom.
            valueLabel.setText (range->valueToText (*typed), juce::dontSendNotification);
        }
        else
        {
            // Restores the last text that propertyChanged showed.
            valueLabel.setText (valueText, juce::dontSendNotification);
        }
    }

    void hvKnobVT::sliderValueChanged (juce::Slider* slider)
    {
        if (slider != this || range == nullptr)
            return;

        // Converts the normalised position back to a plain value before writing it.
        writeProperty (range->fromNormalised (static_cast<float> (getValue())));
    }

    void hvKnobVT::propertyChanged()
    {
        if (range == nullptr)
            return;

        const float value = readProperty();

        if (range->isFrequency())
        {
            // Frequency ranges choose their unit from the current value, so it is refreshed on
            // each change.
            unitText = range->getUnit (value);
            repaint();
        }

        const float position = range->toNormalised (value);
        // The slider moves only for a finite position that differs by more than 1e-4, and without
        // notification, so a value read from the tree is not written straight back through
        // sliderValueChanged.
        if (std::isfinite (position) && std::abs (getValue() - position) > 1.0e-4)
            setValue (position, juce::dontSendNotification);

        // Kept so that labelTextChanged can restore it after unreadable input.
        valueText = range->valueToText (value);
        valueLabel.setText (valueText, juce::dontSendNotification);
    }
} // namespace hvk
