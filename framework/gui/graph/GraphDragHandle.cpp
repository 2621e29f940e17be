#include "gui/graph/GraphDragHandle.h"

#include "gui/look/ColorIdentifiers.h"
#include "gui/graph/DisplayAxis.h"
#include "gui/look/FontHelpers.h"
#include "gui/look/PluginComponent.h"

#include "core/Tuning.h"
#include "core/ValueText.h"

#include <algorithm>
#include <cmath>

namespace hvk
{
    namespace
    {
        constexpr float dashLengths[] = { 2.8f, 1.4f };
        constexpr float dashedLineWidth = 0.5f;
        constexpr float boxCornerSize = 2.0f;

        /** Near the display's left edge a vertical guide's box goes to the right. */
        constexpr int leftEdgeZone = 32;

        /** A handle this high has room for a second line with the note. */
        constexpr int noteLineHeight = 20;

        bool isWithin (const DisplayAxis& axis, double v) noexcept
        {
            return axis.min <= v && v <= axis.max;
        }

        double clampInto (const DisplayAxis& axis, double v) noexcept
        {
            return v < axis.min ? axis.min : (v > axis.max ? axis.max : v);
        }

        /** The pixel rounded to the nearest whole one for the handle's bounds,
            or `current` when it is not finite. Far positions are held where
            the bounds' arithmetic cannot overflow. */
        int roundedPixel (float pixel, int current) noexcept
        {
            constexpr float farthest = static_cast<float> (1 << 24);

            if (! std::isfinite (pixel))
                return current;

            return static_cast<int> (std::clamp (pixel, -farthest, farthest) + 0.5f);
        }

        juce::String noteName (double frequency)
        {
            if (! (frequency > 0.0 && std::isfinite (frequency)))
                return {};

            const double note = 12.0 * (std::log2 (frequency) - log2TuningHz) + 69.0;
            const double nearest = std::round (note);
            const int cents = static_cast<int> (std::round ((note - nearest) * 100.0));

            return juce::String (midiNoteToName (static_cast<int> (std::clamp (nearest, -1000.0, 1000.0)), 4))
                 + " " + (cents < 0 ? "" : "+") + juce::String (cents) + "c";
        }

        float widestLineWidth (const juce::Font& font, const juce::String& text)
        {
            float widest = 0.0f;

            for (const auto& line : juce::StringArray::fromLines (text))
                widest = std::max (widest, font.getStringWidthFloat (line));

            return widest;
        }
    } // namespace

    GraphDragHandle::GraphDragHandle (const DisplayAxis& xAxisToUse, const DisplayAxis& yAxisToUse, Shape shapeToDraw)
        : xAxis (&xAxisToUse)
        , yAxis (&yAxisToUse)
        , shape (shapeToDraw)
    {
        updatePosition();
    }

    void GraphDragHandle::resized()
    {
        updatePosition();
    }

    void GraphDragHandle::updatePosition()
    {
        const juce::Point<float> rawPixel (xAxis->valueToPixel (value.x), yAxis->valueToPixel (value.y));
        auto shownPixel = rawPixel;

        if (clampToAxes)
        {
            inside = isWithin (*xAxis, value.x) && isWithin (*yAxis, value.y);
            shownPixel = { xAxis->valueToPixel (clampInto (*xAxis, value.x)),
                           yAxis->valueToPixel (clampInto (*yAxis, value.y)) };
        }
        else
        {
            inside = true;
        }

        centre = shownPixel + offset;
        rawCentre = rawPixel + offset;

        auto bounds = getBounds();

        if (shape == Shape::yReadout)
            bounds.setY (roundedPixel (centre.y, bounds.getCentreY()) - bounds.getHeight() / 2);
        else
            bounds.setX (roundedPixel (centre.x, bounds.getCentreX()) - bounds.getWidth() / 2);

        setBounds (bounds);
    }

    juce::String GraphDragHandle::readoutText (double v, bool withNoteName)
    {
        const double magnitude = std::abs (v);
        juce::String text;

        if (magnitude < 10.0)
            text = juce::String (magnitude, 2);
        else if (magnitude < 100.0)
            text = juce::String (magnitude, 1);
        else if (magnitude < 1000.0)
            text = juce::String (juce::roundToInt (magnitude));
        else
            text = juce::String (magnitude * 0.001, 2) + "k";

        if (! withNoteName)
            return text;

        const auto note = noteName (magnitude);
        return text + "hz" + (note.isEmpty() ? juce::String() : "\n" + note);
    }

    void GraphDragHandle::paint (juce::Graphics& g)
    {
        if (shape == Shape::yReadout)
            paintYReadout (g);
        else
            paintXReadout (g);
    }

    void GraphDragHandle::paintYReadout (juce::Graphics& g)
    {
        const float lowerPixelEnd = std::min (yAxis->pixelStart, yAxis->pixelEnd);
        const float upperPixelEnd = std::max (yAxis->pixelStart, yAxis->pixelEnd);

        if (! (lowerPixelEnd <= rawCentre.y && rawCentre.y <= upperPixelEnd))
            return;

        const auto font = fontRegular10();
        const auto text = readoutText (value.y, false);
        const float textWidth = widestLineWidth (font, text);
        const float w = static_cast<float> (getWidth());
        const float h = static_cast<float> (getHeight());
        const bool boxOnTheRight = getX() < leftEdgeZone;
        const juce::Rectangle<float> box (boxOnTheRight ? w - textWidth : 0.0f, 2.0f, textWidth, std::max (h - 4.0f, 0.0f));
        const auto foreground = schemeColour (colorid::mouseguideforeground.getText());

        const float lineY = centre.y - static_cast<float> (getY()) - offset.y;
        g.setColour (foreground);
        g.drawDashedLine ({ 0.0f, lineY, w, lineY }, dashLengths, juce::numElementsInArray (dashLengths), dashedLineWidth);

        // At the axis's end the box would hang over the display's edge.
        if (! (rawCentre.y < upperPixelEnd - 2.0f))
            return;

        g.setColour (schemeColour (colorid::mouseguidebackground.getText()));
        g.fillRoundedRectangle (box, boxCornerSize);

        g.setColour (foreground);
        g.setFont (font);
        if (boxOnTheRight)
            g.drawText (text, box.translated (-1.0f, 0.0f), juce::Justification::centredRight, false);
        else
            g.drawText (text, box.translated (1.0f, 0.0f), juce::Justification::centredLeft, false);
    }

    void GraphDragHandle::paintXReadout (juce::Graphics& g)
    {
        const bool withNoteName = getHeight() >= noteLineHeight;
        const auto font = fontRegular10();
        const auto text = readoutText (value.x, withNoteName);
        const float textWidth = widestLineWidth (font, text);
        const float h = static_cast<float> (getHeight());
        const juce::Rectangle<float> box (3.0f, 0.0f, textWidth, withNoteName ? h : 8.0f);

        g.setColour (schemeColour (colorid::mouseguidebackground.getText()));
        g.fillRoundedRectangle ({ 2.0f, 0.0f, textWidth + 2.0f, box.getHeight() }, boxCornerSize);

        const auto foreground = schemeColour (colorid::mouseguideforeground.getText());
        const float lineX = centre.x - static_cast<float> (getX()) - offset.x;
        g.setColour (foreground);
        g.drawDashedLine ({ lineX, 0.0f, lineX, h }, dashLengths, juce::numElementsInArray (dashLengths), dashedLineWidth);

        g.setFont (font);
        if (withNoteName)
            g.drawFittedText (text, box.getSmallestIntegerContainer(), juce::Justification::bottomLeft, 2);
        else
            g.drawText (text, box, juce::Justification::centredLeft, true);
    }

    juce::Colour GraphDragHandle::schemeColour (const juce::String& colourId) const
    {
        return juce::Colour (findColor (this, colourId));
    }
} // namespace hvk
