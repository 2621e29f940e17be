/*
 * Builds the editor's icons as paths in their own units. Lines and arcs are stroked into filled
 * outlines, then makeFilledDrawable wraps each drawable icon as a fill with no stroke. The gear
 * comes back as a bare path with an even-odd hole, and the other icons as drawables the caller
 * owns.
 */
#include "gui/look/Icons.h"

#include <cmath>

namespace hvk
{
    namespace
    {
        constexpr float pi = juce::MathConstants<float>::pi;

        /** The point at `angle` (clockwise from 12 o'clock) on a circle. */
        juce::Point<float> pointOnCircle (juce::Point<float> centre, float radius, double angle)
        {
            // Screen y grows downward, so angle 0 is straight up from the centre.
            return { centre.x + radius * (float) std::sin (angle),
                     centre.y - radius * (float) std::cos (angle) };
        }

        void addArc (juce::Path& path, juce::Point<float> centre, float radius, float from, float to, bool asNewSubPath)
        {
            path.addCentredArc (centre.x, centre.y, radius, radius, 0.0f, from, to, asNewSubPath);
        }

        juce::Path strokeOutline (const juce::Path& path, float thickness)
        {
            // Beveled joints and rounded caps turn a line into the filled outline it would paint
            // at that thickness.
            juce::Path outline;
            juce::PathStrokeType (thickness, juce::PathStrokeType::beveled, juce::PathStrokeType::rounded)
                .createStrokedPath (outline, path);
            return outline;
        }

        std::unique_ptr<juce::DrawablePath> makeFilledDrawable (const juce::Path& path, juce::Colour colour)
        {
            auto drawable = std::make_unique<juce::DrawablePath>();
            drawable->setPath (path);
            drawable->setFill (colour);
            drawable->setStrokeFill (juce::Colours::transparentBlack);
            drawable->setStrokeThickness (0.0f);
            return drawable;
        }
    } // namespace

    juce::Path createGearPath()
    {
        constexpr int teeth = 7;
        constexpr float rootRadius = 7.0f;
        constexpr float tipRadius = 10.0f;
        // Each tooth has four corners: roots at ±16.357 degrees and tips at ±9.357 degrees about
        // the tooth's axis. That leaves about 18.7 degrees of root circle between teeth, out of
        // each 51.43-degree pitch.
        constexpr double rootHalfWidth = 16.357 * juce::MathConstants<double>::pi / 180.0;
        constexpr double tipHalfWidth = 9.357 * juce::MathConstants<double>::pi / 180.0;

        const juce::Point<float> centre;
        juce::Path outline;

        for (int tooth = 0; tooth < teeth; ++tooth)
        {
            const double toothAngle = tooth * 2.0 * juce::MathConstants<double>::pi / teeth;
            const juce::Point<float> corners[] = {
                pointOnCircle (centre, rootRadius, toothAngle - rootHalfWidth),
                pointOnCircle (centre, tipRadius, toothAngle - tipHalfWidth),
                pointOnCircle (centre, tipRadius, toothAngle + tipHalfWidth),
                pointOnCircle (centre, rootRadius, toothAngle + rootHalfWidth),
            };

            for (auto corner : corners)
            {
                // Only the first corner of tooth 0 starts the subpath. Every later corner of all
                // seven teeth joins by a line, and closing returns to the start.
                if (tooth == 0 && corner == corners[0])
                    outline.startNewSubPath (corner);
                else
                    outline.lineTo (corner);
            }
        }

        outline.closeSubPath();

        auto gear = outline.createPathWithRoundedCorners (0.4f);
        gear.addEllipse (-4.0f, -4.0f, 8.0f, 8.0f);
        gear.setUsingNonZeroWinding (false); // the centre circle is a hole
        return gear;
    }

    std::unique_ptr<juce::DrawablePath> createCloseIcon (juce::Colour colour)
    {
        juce::Path cross;
        // Two 4-thick segments cross at (10, 10), and rounding by 1.5 softens their square ends.
        cross.addLineSegment ({ 0.0f, 0.0f, 20.0f, 20.0f }, 4.0f);
        cross.addLineSegment ({ 0.0f, 20.0f, 20.0f, 0.0f }, 4.0f);
        return makeFilledDrawable (cross.createPathWithRoundedCorners (1.5f), colour);
    }

    std::unique_ptr<juce::DrawablePath> createPowerIcon (juce::Colour colour)
    {
        const juce::Point<float> centre (10.0f, 10.0f);

        juce::Path ring;
        // Clockwise from 45 to 315 degrees leaves a 90-degree gap centred at the top, where the
        // stem runs from (10, 3) down to the centre.
        addArc (ring, centre, 6.0f, pi / 4.0f, 7.0f * pi / 4.0f, true);

        juce::Path stem;
        stem.startNewSubPath (10.0f, 3.0f);
        stem.lineTo (centre);

        auto icon = strokeOutline (ring, 2.0f);
        icon.addPath (strokeOutline (stem, 2.0f));
        return makeFilledDrawable (icon, colour);
    }

    std::unique_ptr<juce::DrawablePath> createListenIcon (juce::Colour colour)
    {
        const juce::Point<float> centre (8.0f, 10.0f);

        juce::Path soundArcs;
        // Both arcs span 45 to 135 degrees, centred on 3 o'clock about (8, 10), at radii 7.2 and
        // 4.8.
        addArc (soundArcs, centre, 7.2f, pi / 4.0f, 3.0f * pi / 4.0f, true);
        addArc (soundArcs, centre, 4.8f, pi / 4.0f, 3.0f * pi / 4.0f, true);

        juce::Path body;
        // The speaker is a box from x 3.6 to 6.8 and a cone widening to the full 4.4 to 15.6
        // height at x = 10.
        body.startNewSubPath (10.0f, 4.4f);
        body.lineTo (10.0f, 15.6f);
        body.lineTo (6.8f, 12.4f);
        body.lineTo (3.6f, 12.4f);
        body.lineTo (3.6f, 7.6f);
        body.lineTo (6.8f, 7.6f);
        body.closeSubPath();

        auto icon = strokeOutline (soundArcs, 1.2f);
        icon.addPath (body.createPathWithRoundedCorners (0.4f));
        return makeFilledDrawable (icon, colour);
    }

    std::unique_ptr<juce::DrawablePath> createUndoIcon (bool mirrored, juce::Colour colour)
    {
        const juce::Point<float> turnCentre (23.0f, 20.0f);
        constexpr float turnRadius = 8.0f;

        juce::Path arrow;
        arrow.startNewSubPath (15.0f, 28.0f);
        arrow.lineTo (20.0f, 28.0f);

        // The turn through the right side, bottom to top, in the same steps as
        // JUCE's arcs take; the line to its top closes the last step exactly.
        for (double angle = juce::MathConstants<double>::pi; angle > 0.0; angle -= 0.05)
            arrow.lineTo (pointOnCircle (turnCentre, turnRadius, angle));

        // The turn starts at angle pi, (23, 28), just past the line's end at (20, 28). Its 63
        // steps of 0.05 end about 0.04 short of angle 0, whose point is (23, 12).
        arrow.lineTo (23.0f, 12.0f);
        arrow.lineTo (5.0f, 12.0f);

        // Tilted 45 degrees anticlockwise about (20, 20); the mirror applied after that maps x to
        // 40 - x.
        arrow.applyTransform (juce::AffineTransform::rotation (-pi / 4.0f, 20.0f, 20.0f));

        if (mirrored)
            arrow.applyTransform (juce::AffineTransform (-1.0f, 0.0f, 40.0f, 0.0f, 1.0f, 0.0f));

        // An equilateral head 14 wide at the end of the line, none at its start.
        constexpr float headWidth = 14.0f;
        // The head length is the height of an equilateral triangle 14 wide, about 12.12.
        const float headLength = headWidth * std::sqrt (3.0f) / 2.0f;

        juce::Path icon;
        juce::PathStrokeType (3.0f, juce::PathStrokeType::mitered, juce::PathStrokeType::rounded)
            .createStrokeWithArrowheads (icon, arrow, 0.0f, 0.0f, headWidth, headLength);
        return makeFilledDrawable (icon, colour);
    }
} // namespace hvk
