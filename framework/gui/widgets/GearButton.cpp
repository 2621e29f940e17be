/*
 * Draws a gear over the shared button background and turns it by elapsed time, not by frame count.
 * Each animationTick() reads the clock and advances phase while the button or hoverTarget is
 * hovered, or lets an unfinished turn run out otherwise. paintButton() then maps phase through the
 * eased gearAngle() into a rotation.
 */
#include "gui/widgets/GearButton.h"

#include "gui/look/ColorIdentifiers.h"
#include "gui/look/Icons.h"

#include <cmath>

namespace hvk
{
    namespace
    {
        /** Rotation (radians) at a phase of the turn: slow start, fast finish,
            a seventh of a full turn (one tooth) at phase 1. */
        float gearAngle (float phase)
        {
            // Example: phase 0.5 gives 0.5^2.44 ≈ 0.184 of the tooth angle, about 0.165 rad; phase
            // 1 gives the full 0.8976 rad.
            return std::pow (phase, 2.44f) * 0.8975979f;
        }
    } // namespace

    GearButton::GearButton (const juce::String& buttonName, Clock clockToUse)
        : IconButtonVT (buttonName), gearPath (createGearPath()), clock (std::move (clockToUse))
    {
        if (! clock)
            clock = [] { return juce::Time::getMillisecondCounterHiRes() * 0.001; };

        // Starting from the current reading makes the first tick's elapsed time the time since
        // construction, not the clock's whole value.
        lastTickSeconds = clock();
    }

    void GearButton::paintButton (juce::Graphics& g, bool shouldDrawButtonAsHighlighted, bool shouldDrawButtonAsDown)
    {
        paintBackground (g, shouldDrawButtonAsHighlighted, shouldDrawButtonAsDown);

        auto colour = juce::Colour (getColor (colorid::buttoncontent.getText()));
        if (! isEnabled())
            colour = colour.withAlpha (static_cast<juce::uint8> (std::min (255, juce::roundToInt (colour.getAlpha() * 0.4f))));

        const auto fit = gearPath.getTransformToScaleToFit (getImageBounds(), true);
        g.setColour (colour);
        // The rotation acts in the path's own coordinates before the fit, and the fit comes from
        // the unrotated path, so the gear's scale stays fixed while it turns.
        g.fillPath (gearPath, juce::AffineTransform::rotation (gearAngle (phase)).followedBy (fit));
    }

    bool GearButton::isHovered()
    {
        if (! isEnabled())
            return false;

        if (isOver() || isDown())
            return true;

        auto* target = hoverTarget.get();
        return target != nullptr && target->isMouseOver (true);
    }

    void GearButton::animationTick()
    {
        const auto now = clock();
        const auto elapsed = static_cast<float> (now - lastTickSeconds);
        lastTickSeconds = now;

        if (isHovered())
        {
            phase += elapsed;
            if (phase >= 1.0f)
                phase = std::fmod (phase, 1.0f);
        }
        else
        {
            // A resting gear that is not hovered neither advances nor repaints.
            if (phase == 0.0f)
                return;

            phase += elapsed;
            if (phase >= 1.0f)
                phase = 0.0f;
        }

        repaint();
    }
} // namespace hvk
