#pragma once

#include "gui/PluginEditor.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>
#include <vector>

/** Plain JUCE stand-ins for the widgets that are not part of the build yet:
    they carry the members the product editor uses and draw little.
    Message thread only. */
namespace quorlin::standin
{
    /** The preset bar's place: its name label shows the program name. */
    class PresetSection : public juce::Component
    {
    public:
        explicit PresetSection (hvk::PluginEditor& editor)
        {
            nameLabel->setColour (juce::Label::textColourId, juce::Colour (editor.getColor ("presettext")));
            nameLabel->setJustificationType (juce::Justification::centred);
            addAndMakeVisible (*nameLabel);
            setSize (280, 20);
        }

        void resized() override { nameLabel->setBounds (20, 0, juce::jmax (0, getWidth() - 60), getHeight()); }

        std::unique_ptr<juce::Label> nameLabel = std::make_unique<juce::Label> ("preset name", "Preset Name");
    };

    /** The frequency view's place: band points in view pixels, no drawing. */
    class FrequencyView : public juce::Component
    {
    public:
        explicit FrequencyView (hvk::PluginEditor&) { setSize (400, 200); }

        void flushMouseGuides() {}

        bool borderLeft = true, borderRight = true, borderTop = true, borderBottom = true;
        std::vector<juce::Point<float>> bandPoints;
    };
} // namespace quorlin::standin
