/*
 * Draws one point of a graph at the pixel where its value falls on two DisplayAxis objects, as a
 * marker, line, labelled tab, threshold flag or value read-out chosen by shape, and turns drags on
 * it into new values. updatePosition maps value through the axes, optionally clamping it into
 * their ranges, then adds offset and sets the component's bounds as the shape needs. It runs on
 * construction, on resize and after each change the handle applies itself. The mouse handlers
 * accumulate drag movement in pixels, map it back through pixelToValue and pass the result to
 * deliver. deliver hands it to onValueChange, else the listener, else stores it itself, and paint
 * picks the painter by shape, with colours taken from the scheme by id.
 */
#include "gui/graph/GraphDragHandle.h"

#include "gui/look/ColorIdentifiers.h"
#include "gui/graph/DisplayAxis.h"
#include "gui/look/FontHelpers.h"
#include "gui/look/HandleShapes.h"
#include "gui/look/PluginComponent.h"

#include "core/Tuning.h"
#include "core/ValueText.h"

#include <algorithm>
#include <cmath>
#include <optional>

namespace hvk
{
    namespace
    {
        // Dash and gap lengths in pixels for the read-outs' guide lines.
        constexpr float dashLengths[] = { 2.8f, 1.4f };
        constexpr float dashedLineWidth = 0.5f;
        constexpr float boxCornerSize = 2.0f;

        /** Near the display's left edge a vertical guide's box goes to the right. */
        constexpr int leftEdgeZone = 32;

        /** A handle this high has room for a second line with the note. */
        constexpr int noteLineHeight = 20;

        bool isWithin (const DisplayAxis& axis, double v) noexcept
        {
            // Inclusive at both ends; a NaN value is never within.
            return axis.min <= v && v <= axis.max;
        }

        double clampInto (const DisplayAxis& axis, double v) noexcept
        {
            // Assumes min <= max; a NaN passes through unchanged, since both comparisons fail.
            return v < axis.min ? axis.min : (v > axis.max ? axis.max : v);
        }

        /** The pixel rounded half up to a whole one, truncated toward zero
            as the bounds' arithmetic takes it; nothing when it is not finite.
            Far positions are held where that arithmetic cannot overflow. */
        std::optional<int> roundedPixel (float pixel) noexcept
        {
            // 2^24 is the widest range in which a float still holds every whole number, and it
            // lies far from int's limit, so subtracting half a size cannot overflow. Examples: 3.4
            // gives 3, 3.5 gives 4, -2.7 gives -2.
            constexpr float farthest = static_cast<float> (1 << 24);

            if (! std::isfinite (pixel))
                return std::nullopt;

            return static_cast<int> (std::clamp (pixel, -farthest, farthest) + 0.5f);
        }

        /** A size field as whole pixels for the bounds; 0 when not finite. */
        int wholePixels (float pixels) noexcept
        {
            // Negative sizes become 0 and larger ones are held at 4096.
            return std::isfinite (pixels) ? static_cast<int> (std::clamp (pixels, 0.0f, 4096.0f)) : 0;
        }

        /** The unit vector at `angle` (radians clockwise from 12 o'clock). */
        juce::Point<float> direction (float angle) noexcept
        {
            // Screen y grows downward: angle 0 gives (0, -1), straight up; half pi gives (1, 0),
            // to the right.
            return { std::sin (angle), -std::cos (angle) };
        }

        juce::String noteName (double frequency)
        {
            if (! (frequency > 0.0 && std::isfinite (frequency)))
                return {};

            // A MIDI-style note number with 69 at the tuning frequency, so an octave above it
            // gives 81. A note of 69.37 rounds to 69 with +37 cents; 69.6 rounds to 70 with -40.
            const double note = 12.0 * (std::log2 (frequency) - log2TuningHz) + 69.0;
            const double nearest = std::round (note);
            const int cents = static_cast<int> (std::round ((note - nearest) * 100.0));

            // Negative cents already carry their minus sign, so only zero and positive ones get a
            // plus, as in +0c.
            return juce::String (midiNoteToName (static_cast<int> (std::clamp (nearest, -1000.0, 1000.0)), 4))
                   + " " + (cents < 0 ? "" : "+") + juce::String (cents) + "c";
        }

        float widestLineWidth (const juce::Font& font, const juce::String& text)
        {
            float widest = 0.0f;

            // A read-out with a note name has two lines, so it is as wide as the wider of them.
            for (const auto& line : juce::StringArray::fromLines (text))
                widest = std::max (widest, font.getStringWidthFloat (line));

            return widest;
        }
    } // namespace

    GraphDragHandle::GraphDragHandle (const DisplayAxis& xAxisToUse, const DisplayAxis& yAxisToUse, int shapeToDraw)
        : xAxis (&xAxisToUse)
        , yAxis (&yAxisToUse)
        , shape (shapeToDraw)
    {
        // Places the handle at once; shapes that centre by their current size are placed again by
        // resized once a size is set.
        updatePosition();
    }

    void GraphDragHandle::resized()
    {
        // Several shapes centre by half their current width or height, so a new size moves the
        // origin.
        updatePosition();
    }

    bool GraphDragHandle::labelGoesLeft() const
    {
        // The side is fixed unless labelSideAuto is set; then labelOnLeft is only the preferred
        // side.
        if (! labelSideAuto)
            return labelOnLeft;

        // Near the axis's ends the label turns inward so it stays on the display.
        return labelOnLeft ? centre.x > 12.0f : centre.x >= xAxis->pixelEnd - 12.0f;
    }

    void GraphDragHandle::updatePosition()
    {
        // The unclamped pixels of the value; the drag starts from them and the read-outs test them
        // against the axis range.
        const juce::Point<float> rawPixel (xAxis->valueToPixel (value.x), yAxis->valueToPixel (value.y));
        auto shownPixel = rawPixel;

        if (clampToAxes)
        {
            // inside tells the painters whether the value really lies on both axes; a clamped
            // marker is drawn at the axis end, and shape 1 or 11 is then drawn hollow.
            inside = isWithin (*xAxis, value.x) && isWithin (*yAxis, value.y);
            shownPixel = { xAxis->valueToPixel (clampInto (*xAxis, value.x)),
                           yAxis->valueToPixel (clampInto (*yAxis, value.y)) };
        }
        else
        {
            inside = true;
        }

        // centre is where the shape is drawn; rawCentre keeps the true pixel and, when pinned, the
        // pin on each axis the handle cannot move along.
        centre = shownPixel + offset;
        rawCentre = rawPixel + offset;

        if (pinned)
        {
            if (! moveX)
                rawCentre.x = pinPosition.x;
            if (! moveY)
                rawCentre.y = pinPosition.y;
        }

        const auto rx = roundedPixel (centre.x);
        const auto ry = roundedPixel (centre.y);
        // Start from the current bounds: each shape overrides only the size and origin it owns,
        // and the default case leaves them all.
        int x = getX();
        int y = getY();
        int w = getWidth();
        int h = getHeight();

        // A position that is not finite keeps the bounds where they are.
        const auto placeX = [&x] (std::optional<int> left, int less) { if (left) x = *left - less; };
        const auto placeY = [&y] (std::optional<int> top, int less) { if (top) y = *top - less; };

        switch (shape)
        {
            case 0:
            case 20:
            case 21:
                placeX (rx, w / 2);
                placeY (ry, h / 2);
                break;

            case 1:
            case 11:
            case 17:
                w = h = 15;
                placeX (rx, 7);
                placeY (ry, 7);
                break;

            case 2:
            case 7:
                // A full-width band 2 * size high, centred on the point's y: size 3 gives h 6 and
                // a top 3 above it. x and width are kept.
                h = wholePixels (2.0f * size);
                placeY (ry, h / 2);
                break;

            case 3:
                w = wholePixels (2.0f * size);
                placeX (rx, w / 2);
                break;

            case 4:
                w = 13;
                // The tab reaches 12 px left of the point or starts at it, matching the side
                // paintMarker draws the quarter disc on.
                placeX (rx, labelGoesLeft() ? 12 : 0);
                break;

            case yReadoutShape:
                // Only the y moves, so a level read-out stays at the side of the display where it
                // was placed.
                placeY (ry, h / 2);
                break;

            case xReadoutShape:
                // Only the x moves, so a value read-out stays in its row.
                placeX (rx, w / 2);
                break;

            case 8:
                // The top ends up h above the point, so the flag lies wholly above it: h 14 and a
                // centre y of 100 give 93 - 7 = 86, with the bottom at 100.
                placeY (roundedPixel (centre.y - 0.5f * static_cast<float> (h)), h / 2);
                break;

            case 9:
                // The same with the flag's top on the point, so it lies below it.
                placeY (roundedPixel (centre.y + 0.5f * static_cast<float> (h)), h / 2);
                break;

            case 10:
            case 16:
                // A square size + 7 px wide: size 4 gives 11.
                w = h = wholePixels (size + 7.0f);
                placeX (rx, w / 2);
                placeY (ry, h / 2);
                break;

            case 12:
            case 13:
            case 14:
            case 15:
            case 18:
            case 22:
                w = h = 16;
                placeX (rx, 8);
                placeY (ry, 8);
                break;

            case 19:
                w = 13;
                // The left edge sits 6 px left of the point, so the 13 px wide pointer is centred
                // on it.
                placeX (roundedPixel (centre.x - 6.0f), 0);
                break;

            default:
                break;
        }

        setBounds (x, y, w, h);
    }

    //==============================================================================
    bool GraphDragHandle::isResetGesture (const juce::ModifierKeys& mods) const noexcept
    {
        return hasDefault && (mods.isAltDown() || (mods.isRightButtonDown() && mods.isCtrlDown()));
    }

    void GraphDragHandle::deliver (juce::Point<double> newValue)
    {
        // The first of onValueChange and listener that is set takes the value and is left to
        // update the handle's own value. Only when neither is set does the handle store the value
        // and move itself.
        if (onValueChange)
        {
            onValueChange (newValue);
        }
        else if (listener != nullptr)
        {
            listener->valueChanged (*this, newValue);
        }
        else
        {
            value = newValue;
            updatePosition();
            repaint();
        }
    }

    void GraphDragHandle::mouseDown (const juce::MouseEvent& event)
    {
        lockState = 0;
        valueAtMouseDown = value;
        // The pointer in the parent's coordinates, so deltas stay right while the handle itself
        // moves under the drag.
        lastMouse = event.getPosition() + getPosition();
        dragging = true;

        if (onMouseDown)
            onMouseDown();
        else if (listener != nullptr)
            listener->dragStarted (*this);

        // A reset gesture sends the default straight away; dragPosition is read after it, so the
        // drag starts from wherever that left rawCentre.
        if (isResetGesture (event.mods))
            deliver (defaultValue);

        // Dragging starts from the true pixel (pinned where the handle cannot move), not the
        // clamped one, so a handle held at the axis end resumes from its real value.
        dragPosition = rawCentre - offset;
        centreAtMouseDown = rawCentre;
        repaint();

        // Right clicks are reported here or in mouseUp, as rightClickOnMouseDown chooses; Ctrl
        // with the right button is left to the reset gesture.
        if (rightClickOnMouseDown && event.mods.isRightButtonDown() && ! event.mods.isCtrlDown() && listener != nullptr)
            listener->rightClicked (*this, event);
    }

    void GraphDragHandle::mouseDrag (const juce::MouseEvent& event)
    {
        // The line shapes thicken under the pointer.
        if (shape == 2 || shape == 3)
            repaint();

        if (listener != nullptr)
        {
            // Keeps drag events coming every 16 ms while the pointer rests, so the listener can go
            // on scrolling.
            beginDragAutoRepeat (16);
            listener->autoScroll (*this, static_cast<int> (rawCentre.x), static_cast<int> (rawCentre.y), 16, 10);
        }

        const auto current = event.getPosition() + getPosition();
        auto delta = current - lastMouse;

        if (! moveX)
            delta.x = 0;
        if (! moveY)
            delta.y = 0;

        // An event with no movement on a free axis, such as an auto-repeat, delivers nothing.
        if (delta.isOrigin())
            return;

        lastDelta = delta.toFloat();

        if (axisLockEnabled)
        {
            // The lock holds only while Shift is down; releasing it frees both axes again
            // mid-drag.
            if (! event.mods.isShiftDown())
            {
                lockState = 0;
            }
            else if (lockState == 0 && event.getDistanceFromDragStart() >= 3)
            {
                // Whichever way the pointer set off decides; a tie waits for more.
                const int across = std::abs (event.getDistanceFromDragStartX());
                const int along = std::abs (event.getDistanceFromDragStartY());

                // lockState 2 holds x because the pointer went up or down, and 1 holds y; a move
                // of (1, 4) from the start gives 2.
                if (along > across)
                    lockState = 2;
                else if (across > along)
                    lockState = 1;
            }
        }

        // Ctrl or Command drags at a twentieth of the pointer's speed, so 20 px of pointer move
        // the point 1 px. dragPosition is a float, so these small steps add up.
        const float factor = (event.mods.isCtrlDown() || event.mods.isCommandDown()) ? 0.05f : 1.0f;
        dragPosition += lastDelta * factor;

        if (lockState == 2)
            dragPosition.x = centreAtMouseDown.x;
        else if (lockState == 1)
            dragPosition.y = centreAtMouseDown.y;

        // Holding the reset gesture while dragging keeps sending the default.
        deliver (isResetGesture (event.mods) ? defaultValue
                                             : juce::Point<double> (xAxis->pixelToValue (dragPosition.x),
                                                                    yAxis->pixelToValue (dragPosition.y)));
        // Taken after delivering, so the next delta counts from this event whatever the scale or
        // lock.
        lastMouse = current;
    }

    void GraphDragHandle::mouseUp (const juce::MouseEvent& event)
    {
        // Only a press that went through mouseDown ends a drag.
        if (dragging && listener != nullptr)
            listener->dragEnded (*this, event);

        // A right click reported on release counts only if the pointer did not drag.
        if (! rightClickOnMouseDown && event.mods.isRightButtonDown() && ! event.mods.isCtrlDown()
            && ! event.mouseWasDraggedSinceMouseDown() && listener != nullptr)
            listener->rightClicked (*this, event);

        dragging = false;
        lockState = 0;
    }

    void GraphDragHandle::mouseDoubleClick (const juce::MouseEvent& event)
    {
        if (onDoubleClick)
            onDoubleClick (event);
        else if (listener != nullptr)
            listener->doubleClicked (*this, event);
    }

    void GraphDragHandle::mouseWheelMove (const juce::MouseEvent& event, const juce::MouseWheelDetails& wheel)
    {
        if (listener != nullptr)
            listener->wheelMoved (*this, event, wheel);
    }

    void GraphDragHandle::mouseMove (const juce::MouseEvent& event)
    {
        if (shape == 2 || shape == 3)
            repaint();

        if (listener != nullptr)
            listener->moved (*this, event);
    }

    void GraphDragHandle::mouseEnter (const juce::MouseEvent& event)
    {
        // hover sets the line width of shapes 2 and 3 and the tab's opacity.
        hover = true;

        if (listener != nullptr)
            listener->entered (*this, event);

        repaint();
    }

    void GraphDragHandle::mouseExit (const juce::MouseEvent& event)
    {
        hover = false;

        if (listener != nullptr)
            listener->exited (*this, event);

        repaint();
    }

    juce::String GraphDragHandle::readoutText (double v, bool withNoteName)
    {
        // The sign is dropped: -3.456 and 3.456 both read 3.46. By band, 45.67 reads 45.7, 456.7
        // reads 457 and 4567 reads 4.57k.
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

        // A value with no note name, such as 0, gets no second line.
        const auto note = noteName (magnitude);
        return text + "hz" + (note.isEmpty() ? juce::String() : "\n" + note);
    }

    void GraphDragHandle::paint (juce::Graphics& g)
    {
        // Markers get their centre in the component's own coordinates; the read-outs work theirs
        // out themselves.
        if (shape == yReadoutShape)
            paintYReadout (g);
        else if (shape == xReadoutShape)
            paintXReadout (g);
        else
            paintMarker (g, centre - getPosition().toFloat());
    }

    void GraphDragHandle::paintMarker (juce::Graphics& g, juce::Point<float> c)
    {
        const float w = static_cast<float> (getWidth());
        const float h = static_cast<float> (getHeight());
        // The selection halo colour: colour at a third of its alpha.
        const auto third = colour.withMultipliedAlpha (1.0f / 3.0f);
        g.setColour (colour);

        const auto disc = [] (juce::Point<float> at, float diameter) {
            return juce::Rectangle<float> (diameter, diameter).withCentre (at);
        };

        switch (shape)
        {
            case 1:
            case 11:
            {
                // Grows by a pixel while dragged; filled when the value lies on both axes, hollow
                // when it was clamped.
                const auto area = disc (c, dragging ? 7.0f : 6.0f);

                if (inside)
                    g.fillEllipse (area);
                else
                    g.drawEllipse (area, 0.75f);

                if (shape == 11 && selected)
                {
                    // Corner brackets of a 10 by 10 square: a selection mark that
                    // leaves the disc itself uncovered.
                    for (const float sx : { -1.0f, 1.0f })
                        for (const float sy : { -1.0f, 1.0f })
                        {
                            const juce::Point<float> corner (c.x + 5.0f * sx, c.y + 5.0f * sy);
                            g.drawLine ({ corner, corner.translated (-4.0f * sx, 0.0f) }, 1.0f);
                            g.drawLine ({ corner, corner.translated (0.0f, -4.0f * sy) }, 1.0f);
                        }
                }
                break;
            }

            case 2:
                g.drawLine (0.0f, c.y, w, c.y, hover ? 1.25f : 0.75f);
                break;

            case 3:
                g.drawLine (c.x, 0.0f, c.x, h, hover ? 1.25f : 0.75f);
                break;

            case 4:
            case 19:
            {
                // A start marker left of the axis has nothing to point at.
                if (shape == 4 && label == "S" && value.x < xAxis->min)
                    break;

                const bool left = labelGoesLeft();
                constexpr float pi = juce::MathConstants<float>::pi;
                juce::Path tab;

                if (shape == 4)
                {
                    // A quarter disc of radius 12 centred on the point's x at the top edge,
                    // hanging below it on the label's side. Angles run clockwise from 12 o'clock,
                    // so pi to 1.5 pi is the lower-left quarter and 0.5 pi to pi the lower-right.
                    tab.addPieSegment (c.x - 12.0f, -12.0f, 24.0f, 24.0f,
                                       left ? pi : 0.5f * pi, left ? 1.5f * pi : pi, 0.0f);
                }
                else
                {
                    // An upward point from y 1 to 6 over a 10 by 7 body, 10 px wide within the 13
                    // px bounds updatePosition gives shape 19.
                    tab.addTriangle (c.x, 1.0f, c.x - 5.0f, 6.0f, c.x + 5.0f, 6.0f);
                    tab.addRectangle (c.x - 5.0f, 6.0f, 10.0f, 7.0f);
                }

                paintLabelledTab (g, c, tab);
                break;
            }

            case 8:
            case 9:
                paintThresholdFlag (g, c);
                break;

            case 10:
                g.drawEllipse (disc (c, 5.0f), 0.5f);
                break;

            case 12:
                g.fillEllipse (disc (c, dragging ? 5.5f : 5.0f));
                if (selected)
                {
                    g.setColour (third);
                    g.fillEllipse (disc (c, dragging ? 9.5f : 9.0f));
                }
                break;

            case 13:
            case 14:
            case 21:
                paintArrow (g, c);
                break;

            case 15:
            {
                // Pressing grows the square and its selection mark by the same
                // half pixel, so the mark keeps its margin.
                const float grow = dragging ? 0.5f : 0.0f;
                g.fillRoundedRectangle (disc (c, 4.0f + grow), 1.0f);
                if (selected)
                {
                    g.setColour (third);
                    g.fillRoundedRectangle (disc (c, 8.0f + grow), 2.0f);
                }
                break;
            }

            case 16:
                g.fillRect (disc (c, 5.0f));
                break;

            case 17:
            case 18:
                drawHandleDisc (g, label, fillColour, c, 5.5f, 0.75f);
                if (shape == 18 && selected)
                {
                    // Four short ticks on the diagonals, clear of the ring.
                    for (int i = 0; i < 4; ++i)
                    {
                        const auto d = direction (juce::MathConstants<float>::halfPi * (static_cast<float> (i) + 0.5f));
                        g.drawLine ({ c + d * 7.0f, c + d * 10.0f }, 1.0f);
                    }
                }
                break;

            case 20:
                g.drawEllipse (disc (c, 8.0f), 0.87f);
                break;

            case 22:
                paintCompound (g, c);
                break;

            default: // 7 and every shape outside 1 to 22
                break;
        }
    }

    void GraphDragHandle::paintLabelledTab (juce::Graphics& g, juce::Point<float> c, const juce::Path& tab)
    {
        // The tab is 60% opaque (0x99 of 0xff), and fully opaque while hovered.
        g.setColour (schemeColour (colorid::selectionmain.getText()).withAlpha (hover ? static_cast<juce::uint8> (0xff) : static_cast<juce::uint8> (0x99)));
        g.fillPath (tab);

        const bool left = labelGoesLeft();
        g.setColour (schemeColour (colorid::textmain.getText()));
        g.setFont (fontRegular10().boldened());
        // An 8 by 12 box beside the point's x on the label's side, with the text pushed toward the
        // point.
        g.drawText (label, juce::Rectangle<float> (left ? c.x - 10.0f : c.x + 2.0f, 0.0f, 8.0f, 12.0f),
                    (left ? juce::Justification::right : juce::Justification::left) | juce::Justification::top, false);
    }

    void GraphDragHandle::paintThresholdFlag (juce::Graphics& g, juce::Point<float> c)
    {
        const float w = static_cast<float> (getWidth());
        // One pixel shorter than the bounds; the flag grows from the point away from it and is
        // rounded only on its far corners.
        const float tabHeight = static_cast<float> (getHeight() - 1);
        const bool above = shape == 8;
        const juce::Rectangle<float> area (0.0f, above ? c.y - tabHeight : c.y, w, tabHeight);

        juce::Path tab;
        tab.addRoundedRectangle (area.getX(), area.getY(), area.getWidth(), area.getHeight(), 4.0f, 4.0f,
                                 above, above, ! above, ! above);
        g.setColour (schemeColour (colorid::thresholdflag.getText()));
        g.fillPath (tab);

        const auto text = formatSignificant (value.y, std::abs (value.y) > 10.0 ? 3 : 2, false, true) + "dB";
        g.setColour (schemeColour (colorid::thresholdtext.getText()));
        g.setFont (fontRegular10());
        g.drawText (juce::String (text), area, juce::Justification::centred, true);
    }

    void GraphDragHandle::paintArrow (juce::Graphics& g, juce::Point<float> c)
    {
        // lengthTrim shortens the mark: a trim of 2 leaves 3, and any trim of 5 or more leaves 0.
        const float length = std::max (0.0f, 5.0f - lengthTrim);
        const auto along = direction (angle);
        // across is along turned a quarter turn, for the mark's width.
        const juce::Point<float> across (-along.y, along.x);
        const juce::PathStrokeType outline (0.75f, juce::PathStrokeType::curved, juce::PathStrokeType::rounded);

        if (shape == 13)
        {
            // A notched dart whose tip lies `length` out from the point along
            // the angle and whose tail sits just behind it: a fully trimmed
            // one still shows the direction as a small head on the point.
            const auto tip = c + along * length;
            const auto tail = c - along * 1.5f;
            juce::Path dart;
            dart.startNewSubPath (tip);
            dart.lineTo (tail + across * 2.0f);
            dart.lineTo (c - along * 0.25f);
            dart.lineTo (tail - across * 2.0f);
            dart.closeSubPath();
            g.fillPath (dart);
            g.strokePath (dart, outline);
        }
        else if (shape == 14)
        {
            // An arrow that leaves the point: a dot on the point, a shaft as
            // long as the mark and a head beyond it.
            const auto shaftEnd = c + along * length;
            g.fillEllipse (juce::Rectangle<float> (3.0f, 3.0f).withCentre (c));
            g.drawLine ({ c, shaftEnd }, 1.0f);

            juce::Path head;
            head.addTriangle (shaftEnd + along * 2.5f, shaftEnd + across * 2.0f, shaftEnd - across * 2.0f);
            g.fillPath (head);
            g.strokePath (head, outline);
        }
        else
        {
            // A line through the point along the angle, with a short cross
            // tick on the point itself.
            juce::Path mark;
            mark.startNewSubPath (c - along * length);
            mark.lineTo (c + along * length);
            mark.startNewSubPath (c - across * 2.0f);
            mark.lineTo (c + across * 2.0f);
            g.strokePath (mark, juce::PathStrokeType (0.85f, juce::PathStrokeType::mitered, juce::PathStrokeType::rounded));
        }
    }

    void GraphDragHandle::paintCompound (juce::Graphics& g, juce::Point<float> c)
    {
        // A plate round the point (a circle, a rounded square while
        // selected) grown by outlineExtent, a core in colour2 when it has
        // one, and a short rounded tab outside the plate along the angle.
        const auto extent = juce::jlimit (0.0f, 1.5f, std::isfinite (outlineExtent) ? outlineExtent : 0.0f);
        juce::Point<float> pivot;
        g.fillPath (createHandleOutline (pivot, c, selected ? 3.0f : 2.0f, angle, extent));

        if (colour2.getAlpha() != 0)
        {
            g.setColour (colour2);
            const float core = selected ? 3.0f : 4.0f;
            g.fillEllipse (juce::Rectangle<float> (core, core).withCentre (c));
            // Back to colour for the tab.
            g.setColour (colour);
        }

        // The tab sits 0.75 px outside the plate: extent 1, unselected, gives a radius of 4 and a
        // tab from -7.25 to -4.75 before rotation.
        const float plateRadius = selected ? extent + 2.5f : extent + 3.0f;
        juce::Path tab;
        addRoundedBox (tab, -1.0f, -(plateRadius + 3.25f), 2.0f, 2.5f, 1.0f, 1.0f);
        // Built pointing up, then turned by angle and moved onto the point.
        tab.applyTransform (juce::AffineTransform::rotation (angle).translated (c));
        g.fillPath (tab);
    }

    void GraphDragHandle::paintYReadout (juce::Graphics& g)
    {
        // The axis may run either way in pixels, so its ends are sorted before the test.
        const float lowerPixelEnd = std::min (yAxis->pixelStart, yAxis->pixelEnd);
        const float upperPixelEnd = std::max (yAxis->pixelStart, yAxis->pixelEnd);

        // Nothing is drawn while the unclamped value lies off the axis.
        if (! (lowerPixelEnd <= rawCentre.y && rawCentre.y <= upperPixelEnd))
            return;

        const auto font = fontRegular10();
        const auto text = readoutText (value.y, false);
        const float textWidth = widestLineWidth (font, text);
        const float w = static_cast<float> (getWidth());
        const float h = static_cast<float> (getHeight());
        // Near the display's left edge the box sits at the right of the handle, flush with its
        // right side.
        const bool boxOnTheRight = getX() < leftEdgeZone;
        const juce::Rectangle<float> box (boxOnTheRight ? w - textWidth : 0.0f, 2.0f, textWidth, std::max (h - 4.0f, 0.0f));
        const auto foreground = schemeColour (colorid::mouseguideforeground.getText());

        // centre includes both offset and the component's origin, so taking both off gives the
        // value's pixel row inside the handle.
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
        // The text is nudged 1 px inward from the box edge it is aligned to.
        if (boxOnTheRight)
            g.drawText (text, box.translated (-1.0f, 0.0f), juce::Justification::centredRight, false);
        else
            g.drawText (text, box.translated (1.0f, 0.0f), juce::Justification::centredLeft, false);
    }

    void GraphDragHandle::paintXReadout (juce::Graphics& g)
    {
        // The mouse guide's value read-out is 16 px high, below 20, so it shows no note line.
        const bool withNoteName = getHeight() >= noteLineHeight;
        const auto font = fontRegular10();
        const auto text = readoutText (value.x, withNoteName);
        const float textWidth = widestLineWidth (font, text);
        const float h = static_cast<float> (getHeight());
        // An 8 px box for one line, the full height for two.
        const juce::Rectangle<float> box (3.0f, 0.0f, textWidth, withNoteName ? h : 8.0f);

        g.setColour (schemeColour (colorid::mouseguidebackground.getText()));
        // The background starts 1 px left of the text box and ends 1 px past it.
        g.fillRoundedRectangle ({ 2.0f, 0.0f, textWidth + 2.0f, box.getHeight() }, boxCornerSize);

        const auto foreground = schemeColour (colorid::mouseguideforeground.getText());
        // As in the level read-out, this gives the value's pixel column inside the handle.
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
