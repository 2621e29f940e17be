/*
 * Builds handle geometry as paths and draws handle discs. drawHandleDisc fills the disc, cuts its
 * ring from two addRoundedBox outlines and fills the label path from createHandleLabelPath.
 * createHandleOutline picks a rounded square, a circle or createHandleBar's curved bar by the
 * clamped shape.
 */
#include "gui/look/HandleShapes.h"

#include "core/ValueText.h"

#include <algorithm>
#include <cmath>

namespace hvk
{
    namespace
    {
        constexpr float pi = juce::MathConstants<float>::pi;

        /** The unit vector at `angle` (clockwise from 12 o'clock). */
        juce::Point<float> direction (float angle)
        {
            // Screen y grows downward, hence the minus: angle 0 gives (0, -1), which is up, and pi
            // / 2 gives (1, 0), which is right.
            return { std::sin (angle), -std::cos (angle) };
        }

        void addArc (juce::Path& path, juce::Point<float> centre, float radius, float from, float to, bool asNewSubPath)
        {
            path.addCentredArc (centre.x, centre.y, radius, radius, 0.0f, from, to, asNewSubPath);
        }

        /** Digits whose glyphs carry more ink on one side sit a little off the
            geometric centre to look centred. */
        juce::Point<float> labelNudge (const juce::String& label)
        {
            // Only a leading integer of 1, 4, 5 or 7 moves the label: "4" goes half a unit left,
            // and "7" goes half a unit right and a quarter down.
            switch (readLeadingInteger (label))
            {
                case 1:
                case 5: return { -0.25f, 0.0f };
                case 4: return { -0.5f, 0.0f };
                case 7: return { 0.5f, 0.25f };
                default: return {};
            }
        }

        juce::Path createHandleBar (juce::Point<float>& pivot, juce::Point<float> centre, float shape, float angle, float size)
        {
            // Worked example, shape 0 and size 1: q 0, gap 8.5, reach 1.7, endOffset 3.4,
            // endRadius 1.5, flatEndOffset 4.9. A shape near 2 brings gap to about 6 and reach to
            // 1.2.
            const float q = shape / 2.0f;
            const float gap = 8.5f - 2.5f * q;
            const float reach = 0.2f * gap;
            const float endOffset = 0.4f * gap;
            const float endRadius = size + (q + 1.0f) / 2.0f;
            const float flatEndOffset = endOffset + endRadius;

            // The pivot sits reach + 2 out along angle, 3.7 in the example. The bar is an arc of
            // radius reach about the pivot, spanning 45 degrees either side of the direction back
            // to the centre.
            pivot = centre + direction (angle) * (reach + 2.0f);

            const float back = angle + pi;
            const float firstSide = back - pi / 4.0f;
            const float secondSide = back + pi / 4.0f;
            const auto firstEnd = pivot + direction (firstSide) * reach;
            const auto secondEnd = pivot + direction (secondSide) * reach;

            juce::Path bar;

            // A round end is a half circle of endRadius, centred endOffset past the arc's end
            // along its tangent and turning from the inner edge to the outer. A flat end is a
            // straight cut where that half circle's tip would be.
            if (size > 0.0f)
            {
                addArc (bar, firstEnd + direction (firstSide - pi / 2.0f) * endOffset, endRadius, firstSide - pi, firstSide, true);
            }
            else
            {
                const auto end = firstEnd + direction (firstSide - pi / 2.0f) * flatEndOffset;
                bar.startNewSubPath (end - direction (firstSide) * endRadius);
                bar.lineTo (end + direction (firstSide) * endRadius);
            }

            addArc (bar, pivot, reach + endRadius, firstSide, secondSide, false);

            if (size > 0.0f)
            {
                addArc (bar, secondEnd + direction (secondSide + pi / 2.0f) * endOffset, endRadius, secondSide, secondSide + pi, false);
            }
            else
            {
                const auto end = secondEnd + direction (secondSide + pi / 2.0f) * flatEndOffset;
                bar.lineTo (end + direction (secondSide) * endRadius);
                bar.lineTo (end - direction (secondSide) * endRadius);
            }

            // The inner edge runs back at reach - endRadius, and a thicker bar closes at one point
            // instead. For example, size 2 gives endRadius 2.5 against reach 1.7, so the point
            // lies 0.8 beyond the pivot.
            if (reach > endRadius)
                addArc (bar, pivot, reach - endRadius, secondSide, firstSide, false);
            else
                bar.lineTo (pivot + direction (angle) * (endRadius - reach));

            bar.closeSubPath();
            return bar;
        }
    } // namespace

    // Traces the box clockwise on screen from the top of its left edge, with one cubic per corner
    // whose control points lie k of the corner size in from the corner.
    void addRoundedBox (juce::Path& path, float x, float y, float width, float height,
                        float cornerWidth, float cornerHeight)
    {
        // Control points at this fraction of the corner size from the corner
        // follow a circle more closely than JUCE's 0.45.
        constexpr float k = 0.44808495f;
        const float right = x + width;
        const float bottom = y + height;

        path.startNewSubPath (x, y + cornerHeight);
        path.cubicTo (x, y + k * cornerHeight, x + k * cornerWidth, y, x + cornerWidth, y);
        path.lineTo (right - cornerWidth, y);
        path.cubicTo (right - k * cornerWidth, y, right, y + k * cornerHeight, right, y + cornerHeight);
        path.lineTo (right, bottom - cornerHeight);
        path.cubicTo (right, bottom - k * cornerHeight, right - k * cornerWidth, bottom, right - cornerWidth, bottom);
        path.lineTo (x + cornerWidth, bottom);
        path.cubicTo (x + k * cornerWidth, bottom, x, bottom - k * cornerHeight, x, bottom - cornerHeight);
        path.closeSubPath();
    }

    void drawHandleDisc (juce::Graphics& g, const juce::String& label, juce::Colour fillColour,
                         juce::Point<float> centre, float radius, float lineThickness)
    {
        // The saved state puts g's colour back, so the ring and label use the caller's colour.
        if (fillColour.getAlpha() > 0)
        {
            juce::Graphics::ScopedSaveState keepColour (g);
            g.setColour (fillColour);
            g.fillRoundedRectangle (centre.x - radius, centre.y - radius, 2.0f * radius, 2.0f * radius, radius);
        }

        // The ring is the area between two boxes half a line outside and
        // inside the disc's edge. A line wider than the disc leaves no inner
        // box: its size and corners stop at 0 rather than turning inside out.
        const float halfLine = lineThickness / 2.0f;
        const float outerRadius = std::max (0.0f, radius + halfLine);
        const float innerRadius = std::max (0.0f, radius - halfLine);

        juce::Path ring;
        addRoundedBox (ring, centre.x - radius - halfLine, centre.y - radius - halfLine,
                       2.0f * outerRadius, 2.0f * outerRadius, outerRadius, outerRadius);
        addRoundedBox (ring, centre.x - radius + halfLine, centre.y - radius + halfLine,
                       2.0f * innerRadius, 2.0f * innerRadius, innerRadius, innerRadius);
        // Both boxes run the same way, so the non-zero rule would fill the inner one too; even-odd
        // keeps only the band between them.
        ring.setUsingNonZeroWinding (false);
        g.fillPath (ring);

        if (radius > 2.0f)
            g.fillPath (createHandleLabelPath (label, centre, radius));
    }

    juce::Path createHandleLabelPath (const juce::String& label, juce::Point<float> centre, float radius)
    {
        // One character gets 1.7 × radius and more get 1.5 ×: radius 6 gives 10.2 for "3" and 9
        // for "12". The limit keeps the height positive.
        const float height = juce::jlimit (0.1f, 10000.0f, radius * (label.length() < 2 ? 1.7f : 1.5f));
        const juce::Font font (juce::Font::getDefaultSansSerifFontName(), "Regular", height);

        juce::GlyphArrangement glyphs;
        glyphs.addFittedText (font, label, 0.0f, 0.0f, 32.0f, 32.0f, juce::Justification::left, 1, 0.0f);

        juce::Path text;
        for (int i = 0; i < glyphs.getNumGlyphs(); ++i)
            glyphs.getGlyph (i).createPath (text);

        const auto target = centre + labelNudge (label);
        const auto middle = text.getBounds().getCentre();
        text.applyTransform (juce::AffineTransform::translation (target.x - middle.x, target.y - middle.y));
        return text;
    }

    juce::Path createHandleOutline (juce::Point<float>& pivot, juce::Point<float> centre,
                                    float shape, float angle, float size)
    {
        pivot = centre;
        const float limitedShape = juce::jlimit (0.0f, 3.0f, shape);

        if (limitedShape >= 3.0f)
        {
            // The square stays centred on centre: size 1 gives side 7 and corner 1.5, and size 2
            // gives side 9 and corner 2.5.
            const float side = std::max (0.0f, 2.0f * (size - 1.0f) + 7.0f);
            juce::Path square;
            square.addRoundedRectangle (centre.x - 3.5f - (size - 1.0f), centre.y - 3.5f - (size - 1.0f),
                                        side, side, size + 0.5f);
            return square;
        }

        if (limitedShape >= 2.0f)
        {
            juce::Path circle;
            // A full turn of radius size + 3, which is 4 at size 1; the pivot stays at the centre.
            addArc (circle, centre, size + 3.0f, 2.0f * pi, 0.0f, true);
            return circle;
        }

        return createHandleBar (pivot, centre, limitedShape, angle, size);
    }
} // namespace hvk
