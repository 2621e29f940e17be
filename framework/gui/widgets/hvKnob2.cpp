/*
 * Draws the bound knob at any size, taking the dial's centre, radius and tick lengths from the
 * component's smaller side. The unit and value label are left out when the knob is too small.
 */
#include "gui/widgets/hvKnob2.h"

#include "gui/look/ColorIdentifiers.h"
#include "gui/look/FontHelpers.h"

namespace hvk
{
    void hvKnob2::paint (juce::Graphics& g)
    {
        const auto textColour = updateTextColour();
        const float w = static_cast<float> (getWidth());
        const float side = static_cast<float> (std::min (getWidth(), getHeight())) - 6.0f;
        const juce::Point<float> centre (w * 0.5f, side * 0.5f);
        // For 50 by 50: side 44, centre (25, 22), radius 18.5, and ticks running from 17.5 out to
        // 22.1.
        const float radius = (side - 7.0f) * 0.5f;

        paintDial (g, { centre, radius, radius - 1.0f, radius + 3.6f, radius + 3.0f, 0.0f },
                   schemeColour (colorid::widgetrail, colorid::backgroundbottom));

        if (side <= 24.0f)
            return;

        auto unitArea = juce::Rectangle<float> (side, side).withCentre (centre).getSmallestIntegerContainer();
        // Lifts the unit's box by 2 px when the side exceeds 36, otherwise by 1 px.
        unitArea.setBottom (unitArea.getBottom() - (side > 36.0f ? 2 : 1));

        g.setColour (textColour);
        g.setFont (fontRegular13());
        g.drawText (unitText, unitArea, juce::Justification::centred, false);
    }

    void hvKnob2::resized()
    {
        hvKnob::resized();
        valueLabel.setVisible (std::min (getWidth(), getHeight()) >= 31);
    }
} // namespace hvk
