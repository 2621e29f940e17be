/*
 * Works out a graph display's grid lines and labels as plain records against `frame`, without
 * drawing anything. addGridLine does all the placement: it checks the value against the axis's
 * range, turns it into a pixel through the axis, snaps that pixel and then, by style, records a
 * rectangle and a label area. addLinearGrid and addFrequencyGrid only choose values, tick lengths
 * and which lines get labels. Those values then reach addGridLine, directly or through
 * addFrequencyLine. Records pile up until clear(), and `frame` must be set before any line is
 * added.
 */
#include "gui/graph/GraphGrid.h"

#include "gui/graph/DisplayAxis.h"
#include "gui/graph/DisplayAxisLogarithmic.h"

#include <algorithm>
#include <cmath>

namespace hvk
{
    namespace
    {
        // Height of every label area, whatever the style.
        constexpr float labelHeight = 10.0f;
        // Width of the label area beside a vertical line (styles 2 to 7 and 11).
        constexpr float bottomLabelWidth = 32.0f;

        /** The lines of one decimal grid step: labelled majors, plain minors between. */
        struct LinearStep
        {
            float major;
            float minor;
            int minorsPerMajor;
        };

        /** Units within 24 pixels to the step that fits them; none above 50. */
        const LinearStep* findLinearStep (double unitsPer24Pixels)
        {
            struct Choice
            {
                double largestUnits;
                LinearStep step;
            };

            // Searched in order, so the smallest step whose largestUnits is at least the density
            // wins.
            static constexpr Choice choices[] = {
                { 1.0, { 1.0f, 0.5f, 2 } },
                { 2.0, { 2.0f, 0.5f, 4 } },
                { 5.0, { 5.0f, 1.0f, 5 } },
                { 10.0, { 10.0f, 5.0f, 2 } },
                { 20.0, { 20.0f, 5.0f, 4 } },
                { 50.0, { 50.0f, 10.0f, 5 } },
            };

            // The pointer returned points into static storage, so it stays valid after the call.
            for (const auto& choice : choices)
                if (unitsPer24Pixels <= choice.largestUnits)
                    return &choice.step;

            return nullptr; // also for NaN
        }

        bool runsAcrossTheWidth (int style) noexcept
        {
            // These styles place the value along x (vertical lines, or ticks at the top or
            // bottom), so their position is checked against the width.
            return (style >= 2 && style <= 7) || style == 11;
        }
    } // namespace

    void GraphGrid::clear()
    {
        lines.clear();
        labels.clear();
    }

    // At scale 2, for example, 12.7 becomes floor(25.4) / 2 = 12.5; any other scale leaves the
    // position as it is.
    float GraphGrid::snapToPhysicalPixels (float pixel) const noexcept
    {
        if (frame.pixelScale == 1.0f)
            return std::floor (pixel);

        if (frame.pixelScale == 2.0f)
            return std::floor (2.0f * pixel) / 2.0f;

        return pixel;
    }

    void GraphGrid::addGridLine (const DisplayAxis& axis, const juce::String& label, float tickLength,
                                 int style, float value, juce::Colour colour)
    {
        // Written as a negated comparison so that a NaN value is turned away too.
        if (! (axis.min <= value && value <= axis.max))
            return;

        const float p = snapToPhysicalPixels (axis.valueToPixel (value));
        const float extent = runsAcrossTheWidth (style) ? frame.width : frame.height;

        // Also turns away positions that are not finite.
        if (! (1.0f < p && p < extent - 1.0f) || style < 0 || style > 13)
            return;

        const float W = frame.width;
        const float H = frame.height;
        const float LW = frame.labelWidth;
        const float T = tickLength;
        // Styles 1, 8, 10 and 12 drop any line within 8 pixels of this end, so its label cannot
        // run past the axis.
        const float largerAxisEnd = std::max (axis.pixelStart, axis.pixelEnd);
        // Full-length lines use this colour; ticks and labels keep `colour`.
        const auto faded = colour.interpolatedWith (frame.background, 0.6f);

        juce::Rectangle<float> labelArea;
        auto justification = juce::Justification::left;

        const auto addLine = [this] (float x, float y, float width, float height, juce::Colour lineColour) { lines.push_back ({ x, y, width, height, lineColour }); };

        switch (style)
        {
            case 0:
                // A tick 0.375 pixels thick running T pixels in from the left edge, with its label
                // just below it.
                addLine (0.0f, p, T, 0.375f, colour);
                labelArea = { 0.0f, p + 0.5f, LW, labelHeight };
                justification = juce::Justification::right;
                break;

            case 1:
                if (! (p < largerAxisEnd - 8.0f))
                    return;
                addLine (W - T, p, T, 0.375f, colour);
                labelArea = { W - LW, p + 0.5f, LW, labelHeight };
                break;

            case 2:
                addLine (p, 0.0f, 0.375f, T, colour);
                labelArea = { p + 1.0f, 5.0f, bottomLabelWidth, labelHeight };
                break;

            case 3:
                addLine (p, H - T, 0.375f, T, colour);
                labelArea = { p + 2.0f, H - 14.0f, bottomLabelWidth, labelHeight };
                break;

            case 4:
            case 6:
            {
                // Style 6 also has to clear the left label column plus 2 pixels.
                const float leftLimit = style == 4 ? 0.0f : LW + 2.0f;
                if (! (leftLimit < p && p < W - LW))
                    return;
                // Runs down from the top and stops T pixels short of the bottom, which leaves room
                // for the labels there.
                addLine (p, 0.0f, 0.75f, H - T, faded);
                labelArea = { p + 2.0f, H - 10.0f, bottomLabelWidth, labelHeight };
                break;
            }

            case 5:
            case 7:
                if (style == 7 && ! (LW + 2.0f < p && p < W - LW))
                    return;
                addLine (p, 0.0f, 0.4f, H - T, faded);
                labelArea = { p + 2.0f, H - 10.0f, bottomLabelWidth, labelHeight };
                break;

            case 8:
            case 10:
            case 12:
            {
                if (! (p < largerAxisEnd - 8.0f))
                    return;
                const float x0 = style == 8 ? 0.0f : LW + 2.0f;
                // Every style here except 12 is drawn half a pixel higher and floored, so p = 40
                // draws at y 39.
                const float y = style == 12 ? p : std::floor (p - 0.5f);
                // Stops T pixels short of the right edge.
                addLine (x0, y, W - T - x0, 0.75f, faded);
                labelArea = { W - LW - 2.0f, p + 0.5f, LW, labelHeight };
                justification = juce::Justification::right;
                break;
            }

            case 9:
                // Returns before the label step, so style 9 never shows a label, even when one is
                // given.
                addLine (0.0f, p - 0.1f, W - T, 0.4f, faded);
                return;

            case 11:
                addLine (p, H - T, 0.375f, T, colour);
                labelArea = { p + 2.0f, H - 10.0f, bottomLabelWidth, labelHeight };
                break;

            case 13:
                addLine (W - T, p, T, 0.375f, colour);
                labelArea = { W - LW - 0.5f, p + 0.5f, LW, labelHeight };
                justification = juce::Justification::right;
                break;

            default:
                return;
        }

        // With an empty label only the line is recorded.
        if (label.isNotEmpty())
            labels.push_back ({ labelArea, label, justification, colour });
    }

    void GraphGrid::addLinearGrid (const DisplayAxis& axis, int style, bool majorOnly, juce::Colour colour)
    {
        // The density is measured against the frame's height, not against the axis's pixel span.
        // With a range of -24 to 24 and a height of 200, this gives 24 × 48 / 200 = 5.76, which
        // picks the step of 10 with minor lines at 5.
        const double unitsPer24Pixels = 24.0 * (axis.max - axis.min) / frame.height;
        const auto* step = findLinearStep (unitsPer24Pixels);

        if (step == nullptr)
            return;

        const float largerAxisEnd = std::max (axis.pixelStart, axis.pixelEnd);
        int countdown = 0;

        // Starts at the largest multiple of the major step at or below min: for min -24 that is
        // -30. Values below min are then dropped by addGridLine's range check. Because countdown
        // starts at 0, this first value is always treated as a major line.
        for (float v = static_cast<float> (std::floor (axis.min / step->major) * step->major);
             static_cast<double> (v) < axis.max;
             v += step->minor)
        {
            if (countdown == 0)
            {
                // Uses the same 8-pixel rule as the styles near the larger axis end. The value is
                // shown as its absolute value, so -20 is labelled "20".
                const bool roomForLabel = axis.valueToPixel (v) < largerAxisEnd - 8.0f;
                const auto label = roomForLabel ? juce::String (std::abs (static_cast<double> (v))) : juce::String();
                addGridLine (axis, label, majorOnly ? 0.0f : 11.0f, style, v, colour);
                countdown = step->minorsPerMajor;
            }
            else if (! majorOnly)
            {
                // For step 2 the values are major 0, then 0.5, 1.0 and 1.5 with countdown 3, 2 and
                // 1: only 1.0, midway between majors, gets the 6-pixel tick.
                const bool middleOfFour = step->minorsPerMajor == 4 && countdown == 2;
                addGridLine (axis, {}, middleOfFour ? 6.0f : 3.0f, style, v, colour);
            }

            --countdown;

            // Far from 0 a float step can vanish in rounding; stop rather than spin.
            if (v + step->minor == v)
                break;
        }
    }

    void GraphGrid::addFrequencyGrid (const DisplayAxisLogarithmic& axis, bool fullGrid, bool avoidLabelColumn, juce::Colour colour)
    {
        // For example, 10 octaves over 500 pixels gives 10 / 5 = 2.0 octaves per 100 pixels.
        const float octavesPer100Pixels = static_cast<float> (axis.octaves) / (frame.width * 0.01f);
        const auto addLine = [&] (float frequency, bool labelled) { addFrequencyLine (axis, frequency, labelled, fullGrid, avoidLabelColumn, colour); };

        // The dense case covers 10 Hz to 90 kHz; lines outside the axis's range are dropped by
        // addGridLine. At 2.0 the third test applies, so 10, 20, 30 and 50 of each decade are
        // labelled.
        if (octavesPer100Pixels > 0.5f)
        {
            // Decade multiples, series by series: 10, 100, 1000, 10000, then 20, 200, ...
            const auto isLabelled = [octavesPer100Pixels] (int multiple) {
                if (octavesPer100Pixels > 4.0f)
                    return multiple == 10;
                if (octavesPer100Pixels > 2.0f)
                    return multiple == 10 || multiple == 50;
                if (octavesPer100Pixels > 0.8f)
                    return multiple == 10 || multiple == 20 || multiple == 30 || multiple == 50;
                return true;
            };

            for (int multiple = 10; multiple <= 90; multiple += 10)
                for (float decade = 1.0f; decade <= 1000.0f; decade *= 10.0f)
                    addLine (static_cast<float> (multiple) * decade, isLabelled (multiple));

            return;
        }

        // Wide axes: halves (or tenths) of each decade, labelled at whole (or even) steps.
        const bool tenths = octavesPer100Pixels <= 0.2f;
        // The values of c times decades from 10 to 10000 cover 10 Hz up to just below 100 kHz.
        const float increment = tenths ? 0.1f : 0.5f;

        for (float c = 1.0f; c < 10.0f; c += increment)
        {
            // Rounding to tenths absorbs the error of the repeated float additions, so a c of
            // 1.0999999 counts as 11.
            const int tenthsOfC = juce::roundToInt (c * 10.0f);
            // Halves label whole values of c ("1k", "2k"); tenths label the even tenths ("1.2k",
            // "120").
            const bool labelled = tenths ? (tenthsOfC % 2 == 0) : (tenthsOfC % 10 == 0);

            for (float decade = 10.0f; decade <= 10000.0f; decade *= 10.0f)
                addLine (c * decade, labelled);
        }
    }

    void GraphGrid::addFrequencyLine (const DisplayAxisLogarithmic& axis, float frequency, bool labelled,
                                      bool fullGrid, bool avoidLabelColumn, juce::Colour colour)
    {
        // Style 6 keeps full-height lines clear of the label column; style 4 starts at the left
        // edge.
        const int fullHeightStyle = avoidLabelColumn ? 6 : 4;

        // Unlabelled lines get a 10-pixel gap at the bottom of a full grid, or otherwise a 3-pixel
        // bottom tick (style 3). Labelled lines run the full height (tick length 0), or otherwise
        // get a 12-pixel tick.
        if (! labelled)
            addGridLine (axis, {}, fullGrid ? 10.0f : 3.0f, fullGrid ? fullHeightStyle : 3, frequency, colour);
        else
            addGridLine (axis, frequencyLabel (frequency), fullGrid ? 0.0f : 12.0f, fullGrid ? fullHeightStyle : 3, frequency, colour);
    }

    juce::String GraphGrid::frequencyLabel (float frequency)
    {
        // An empty result makes addGridLine record the line without a label.
        if (! std::isfinite (frequency))
            return {};

        // For example, 440.4 gives "440".
        if (frequency < 1000.0f)
            return juce::String (juce::roundToInt (frequency));

        const float kilohertz = frequency * 0.001f;
        // 1500 Hz gives round(15) % 10 = 5, so "1.5k"; 2000 Hz gives "2k"; 1040 Hz rounds to 10
        // tenths and reads "1k".
        const bool hasTenths = juce::roundToInt (kilohertz * 10.0f) % 10 != 0;
        return (hasTenths ? juce::String (kilohertz, 1) : juce::String (juce::roundToInt (kilohertz))) + "k";
    }
} // namespace hvk
