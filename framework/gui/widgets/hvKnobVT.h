#pragma once

#include "gui/look/PluginComponent.h"
#include "gui/widgets/PropertyBinding.h"
#include "gui/widgets/hvKnob.h"

#include "core/ParameterRange.h"

namespace hvk
{
    /** A knob bound to one property of a data-tree node through a parameter
        range and an undo manager. The property holds the value in range
        units, the slider the normalised value; every user edit (drag, wheel,
        reset click, typed value) is written through the undo manager, and
        changes from elsewhere (host, undo, presets) move the knob without
        being written back.

        Alt-click, or Ctrl with a right click, writes the reset value; a
        double-click opens typed entry over the value text. Unattached, it is
        a plain knob. Message thread only. */
    class hvKnobVT : public hvKnob,
                     public juce::Slider::Listener,
                     public PluginComponent
    {
    public:
        explicit hvKnobVT (const juce::String& knobName);
        ~hvKnobVT() override;

        /** Binds the knob: takes the current value, unit, name (trailing ':'
            dropped), zero position, detents and reset value from the range
            and the tree. Attaching again replaces everything.
            @param range        not owned; must outlive the knob
            @param undoManager  not owned, may be null; must outlive the knob */
        void attachToProperty (juce::ValueTree tree, const juce::Identifier& property,
                               const ParameterRange* range, juce::UndoManager* undoManager);

        void mouseDown (const juce::MouseEvent& e) override;
        void mouseDoubleClick (const juce::MouseEvent& e) override;

        /** Called on the message thread when a typed value reaches `valueLabel`. */
        void labelTextChanged (juce::Label* label) override;

        void sliderDragStarted (juce::Slider*) override {}
        void sliderDragEnded (juce::Slider*) override {}

        /** Called on the message thread (sometimes asynchronously after a drag step). */
        void sliderValueChanged (juce::Slider* slider) override;

        /** The text a typed entry starts from for `value`: its name, else its
            value text when that reads back as the value, else the longer edit text. */
        juce::String initialEditText (float value) const;

        bool hasResetValue = false;
        double resetValue = 0.0; ///< range units; an owner may change it after attaching

    private:
        PropertyBinding binding;
        const ParameterRange* range = nullptr;

        /** Called on the thread that changes the tree: the message thread here. */
        void propertyChanged();

        float readProperty() const;
        void writeProperty (float value);
        float clampToRange (float value) const;

        JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (hvKnobVT)
    };
} // namespace hvk
