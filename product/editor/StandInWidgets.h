#pragma once

#include "core/DataTree.h"
#include "core/ParameterRange.h"
#include "gui/Icons.h"
#include "gui/PluginComponent.h"
#include "gui/PluginEditor.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <utility>
#include <vector>

/** Plain JUCE stand-ins for framework widgets that are not part of the build
    yet: they carry the members the product editor uses, bind to the tree the
    same way (through the processor's undo manager, following it back without
    writing) and draw simply. Message thread only. */
namespace quorlin::standin
{
    /** A drawable button that can be bound as a toggle to a boolean property. */
    class IconButtonVT : public juce::DrawableButton
    {
    public:
        explicit IconButtonVT (const juce::String& name)
            : juce::DrawableButton (name, juce::DrawableButton::ImageOnButtonBackground)
        {
        }

        void attachToProperty (const juce::ValueTree& tree, const juce::Identifier& propertyId, juce::UndoManager* undo)
        {
            setClickingTogglesState (true);
            dataTree = hvk::DataTree (tree, undo);
            property = propertyId;
            dataTree.watchProperty (property, [this] (const juce::var& value) {
                setToggleState (static_cast<bool> (value), juce::dontSendNotification);
            });
            onStateChange = [this] {
                if (dataTree.tree.isValid() && static_cast<bool> (dataTree.tree[property]) != getToggleState())
                    dataTree.tree.setProperty (property, getToggleState(), dataTree.undoManager);
            };
        }

        float iconMargin = 0.0f;
        hvk::DataTree dataTree { nullptr };
        juce::Identifier property;
    };

    /** The settings gear: an icon button that does not turn. */
    class GearButton : public IconButtonVT
    {
    public:
        using IconButtonVT::IconButtonVT;

        void paintButton (juce::Graphics& g, bool, bool) override
        {
            auto gear = hvk::createGearPath();
            const auto area = getLocalBounds().toFloat().reduced (3.0f + iconMargin);
            g.setColour (juce::Colour (hvk::findColor (this, "buttoncontent")));
            g.fillPath (gear, gear.getTransformToScaleToFit (area, true));
        }

        void animationTick() {}

        juce::WeakReference<juce::Component> hoverTarget;
    };

    /** A rotary slider over 0..1 bound to a property in range units. */
    class Knob : public juce::Slider
    {
    public:
        explicit Knob (const juce::String& name) : juce::Slider (name)
        {
            setSliderStyle (juce::Slider::RotaryHorizontalVerticalDrag);
            setTextBoxStyle (juce::Slider::NoTextBox, false, 80, 20);
            setRange (0.0, 1.0, 0.0);
        }

        ~Knob() override { tree.removeListener (&follower); }

        void attachToProperty (const juce::ValueTree& treeToUse, const juce::Identifier& propertyId,
                               hvk::ParameterRange* rangeToUse, juce::UndoManager* undo)
        {
            tree.removeListener (&follower);
            tree = treeToUse;
            property = propertyId;
            range = rangeToUse;
            undoManager = undo;
            hasResetValue = true;
            resetValue = 0.0;
            follow();
            tree.addListener (&follower);
        }

        void valueChanged() override
        {
            if (range != nullptr && tree.isValid() && ! following)
                tree.setProperty (property, static_cast<double> (range->fromNormalised (static_cast<float> (getValue()))), undoManager);
        }

        bool hasResetValue = false;
        double resetValue = 0.0;
        juce::ValueTree tree;
        juce::Identifier property;
        hvk::ParameterRange* range = nullptr;
        juce::UndoManager* undoManager = nullptr;

    private:
        struct Follower : juce::ValueTree::Listener
        {
            explicit Follower (Knob& k) : knob (k) {}
            void valueTreePropertyChanged (juce::ValueTree&, const juce::Identifier& id) override
            {
                if (id == knob.property)
                    knob.follow();
            }
            Knob& knob;
        };

        void follow()
        {
            if (range == nullptr)
                return;

            const juce::ScopedValueSetter<bool> quiet (following, true);
            setValue (range->toNormalised (static_cast<float> (static_cast<double> (tree[property]))), juce::dontSendNotification);
        }

        Follower follower { *this };
        bool following = false;
    };

    using ComboBoxLargeItems = juce::ComboBox;

    /** The preset bar's place: its name label shows the program name. */
    class PresetSection : public juce::Component
    {
    public:
        explicit PresetSection (hvk::PluginEditor&)
        {
            nameLabel.setJustificationType (juce::Justification::centred);
            addAndMakeVisible (nameLabel);
            setSize (280, 20);
        }

        void resized() override { nameLabel.setBounds (20, 0, juce::jmax (0, getWidth() - 60), getHeight()); }

        juce::Label nameLabel { "preset name", "Preset Name" };
    };

    /** The frequency view's place: band points in view pixels, no drawing. */
    class FrequencyView : public juce::Component
    {
    public:
        explicit FrequencyView (hvk::PluginEditor&) { setSize (400, 200); }

        void flushMouseGuides() {}

        bool borderLeft = true, borderRight = true, borderTop = true, borderBottom = true;
        std::vector<std::pair<float, float>> bandPoints;
    };
} // namespace quorlin::standin
