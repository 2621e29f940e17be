/*
 * Turns mouse drags, wheel turns and double-clicks into changes of the Slider's normalised value,
 * and paints that value as a rail, tick marks, a value arc and a handle. mouseDown seeds dragValue
 * from the current value. Each mouseDrag adds a step to dragValue, worked out from the pixel
 * movement, and snapValue may pull the result to a detent before setValue. The wheel path limits
 * its own step to 0..1. paint fills a DialGeometry and passes it to paintDial, which subclasses
 * reuse with geometry of their own. updateTextColour runs on every paint, so the value label
 * follows the enabled state.
 */
#include "gui/widgets/hvKnob.h"

#include "gui/look/ColorIdentifiers.h"
#include "gui/look/FontHelpers.h"
#include "gui/look/PluginComponent.h"
#include "gui/widgets/PopupValueEditor.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <cmath>
#include <limits>

namespace hvk
{
    namespace
    {
        constexpr float dragStepPerPixel = 0.004f; // 250 px for the whole range
        // Multiplier on the drag step while Ctrl or Command is held: 0.0004 per pixel, so 2500 px
        // cover the whole range.
        constexpr float fineFactorDrag = 0.1f;
        // Normalised change per unit of wheel deltaY. Fine mode scales the limited delta
        // afterwards, not this step.
        constexpr float wheelStep = 0.15f;
        constexpr float fineFactorWheel = 0.05f;

        // Angles run clockwise from 12 o'clock, and JUCE's y axis points down, so sin gives x and
        // −cos gives y: angle 0 with radius 10 lands 10 px straight above the centre.
        juce::Point<float> pointOnCircle (juce::Point<float> centre, float radius, float angle)
        {
            return { centre.x + radius * std::sin (angle), centre.y - radius * std::cos (angle) };
        }

        // Command and Ctrl both select fine adjustment, for drags and for the wheel alike.
        bool isFineModifier (const juce::ModifierKeys& mods)
        {
            return mods.isCommandDown() || mods.isCtrlDown();
        }
    } // namespace

    float knobAngle (float position) noexcept
    {
        // Maps 0..1 linearly onto −2.0943952..+2.0943952 radians. 0.5 gives 0, the top of the
        // dial; 0.25 gives about −1.047, which is −60 degrees.
        return position * 4.1887903f - 2.0943952f;
    }

    hvKnob::hvKnob (const juce::String& knobName)
        : juce::Slider (knobName)
    {
        // This is only an initial size; resized() lays the value label out again once the owner
        // sets real bounds.
        setSize (600, 400);
        setSliderStyle (juce::Slider::RotaryHorizontalVerticalDrag);
        // The Slider's own text box is turned off because valueLabel shows the value instead.
        setTextBoxStyle (juce::Slider::NoTextBox, false, 80, 20);
        // An interval of 0 keeps the value continuous, so the Slider never quantises drags or
        // wheel steps; snapping comes only from snapValue.
        setRange (0.0, 1.0, 0.0);

        valueLabel.setFont (fontRegular13());
        valueLabel.setBorderSize (juce::BorderSize<int> (0));
        // The knob listens to its own label, so a change of the label's text reaches
        // labelTextChanged, which hvKnobVT overrides.
        valueLabel.addListener (this);
        valueLabel.setJustificationType (juce::Justification::centred);
        // The label ignores clicks, so a press over it still reaches the knob's own mouse
        // handlers.
        valueLabel.setInterceptsMouseClicks (false, false);

        nameText = knobName;
        addAndMakeVisible (valueLabel);
    }

    hvKnob::~hvKnob()
    {
        // Undoes the listener registration made in the constructor.
        valueLabel.removeListener (this);
    }

    //==============================================================================
    void hvKnob::setHovered (bool shouldBeHovered)
    {
        // Repaints only on a real change, since mouseMove calls this on every movement.
        if (isHovered == shouldBeHovered)
            return;

        isHovered = shouldBeHovered;
        repaint();
    }

    void hvKnob::mouseMove (const juce::MouseEvent&)
    {
        setHovered (true);
    }

    void hvKnob::mouseEnter (const juce::MouseEvent&)
    {
        setHovered (true);
    }

    void hvKnob::mouseExit (const juce::MouseEvent&)
    {
        setHovered (false);
    }

    void hvKnob::mouseDown (const juce::MouseEvent& e)
    {
        // dragValue then collects steps separately from the Slider's value, which setValue limits
        // to 0..1.
        lastMousePosition = e.getPosition();
        isDragging = true;
        dragValue = static_cast<float> (getValue());
    }

    void hvKnob::mouseDrag (const juce::MouseEvent& e)
    {
        if (! isEnabled() || ! isDragging)
            return;

        setHovered (true);

        const auto position = e.getPosition();
        // Right and up both count as positive, because screen y grows downward: 3 px right and 2
        // px up gives 3 − (−2) = 5.
        const int delta = (position.x - lastMousePosition.x) - (position.y - lastMousePosition.y);
        // Updated on every event, so each delta counts only the movement since the previous one.
        lastMousePosition = position;

        // No movement means no setValue call and no notification.
        if (delta == 0)
            return;

        const bool fine = isFineModifier (e.mods);
        // For example, 5 px gives a step of 0.02, or 0.002 with Ctrl held.
        const float step = static_cast<float> (delta) * dragStepPerPixel * (fine ? fineFactorDrag : 1.0f);

        // Not clamped: a drag past an end has to come back before the value moves again.
        dragValue += step;
        // snapValue ignores the drag mode passed here. The wheel path below asks for synchronous
        // notification instead of sendNotification.
        setValue (snapValue (dragValue, fine ? juce::Slider::velocityDrag : juce::Slider::absoluteDrag),
                  juce::sendNotification);
    }

    void hvKnob::mouseUp (const juce::MouseEvent&)
    {
        // Cleared on release, so drag events without a preceding mouseDown are ignored.
        isDragging = false;
    }

    void hvKnob::mouseDoubleClick (const juce::MouseEvent&)
    {
        if (! isEnabled())
            return;

        // The pop-up opens only inside an audio processor editor. It is placed over the knob's
        // bounds, converted into editor coordinates, and valueLabel is handed to it.
        if (auto* editor = findParentComponentOfClass<juce::AudioProcessorEditor>())
            PopupValueEditor::launch (nameText + " " + unitText, valueLabel.getText(),
                                      editor->getLocalArea (this, getLocalBounds()), *editor, nullptr, &valueLabel);
    }

    void hvKnob::mouseWheelMove (const juce::MouseEvent& e, const juce::MouseWheelDetails& wheel)
    {
        if (! isEnabled())
            return;

        const auto eventTime = e.eventTime.toMilliseconds();
        // Drops the event when its timestamp matches the last one handled, so a single wheel event
        // is never applied twice.
        if (eventTime == lastWheelEventTime) // the same event, handed on by a child
            return;

        lastWheelEventTime = eventTime;

        // Mostly-horizontal scrolls, and wheel turns made while a mouse button is down, leave the
        // value alone.
        if (std::abs (wheel.deltaX) > std::abs (wheel.deltaY) || e.mods.isAnyMouseButtonDown())
            return;

        // Reversed wheels are flipped, so turning the same physical way always moves the value the
        // same way.
        const float turned = wheel.isReversed ? -wheel.deltaY : wheel.deltaY;
        const auto current = static_cast<float> (getValue());
        // The limit is applied before fine scaling. At 0.95, a turn of 1.0 asks for +0.15 but is
        // cut to +0.05; with Ctrl that becomes +0.0025.
        float delta = juce::jlimit (0.0f, 1.0f, current + turned * wheelStep) - current;

        if (isFineModifier (e.mods))
            delta *= fineFactorWheel;

        // At an end the limited delta is 0, so neither setValue nor any notification happens.
        if (delta != 0.0f)
            setValue (snapValue (current + delta, juce::Slider::notDragging), juce::sendNotificationSync);
    }

    double hvKnob::snapValue (double attemptedValue, juce::Slider::DragMode)
    {
        // Without Shift, or with no detents, the value passes through unchanged, including values
        // outside 0..1 from an unclamped drag.
        if (! juce::ModifierKeys::currentModifiers.isShiftDown() || detents.empty())
            return attemptedValue;

        const auto value = static_cast<float> (attemptedValue);
        float nearest = detents.front().position;
        // Starting at infinity means any detent with a finite distance replaces the front-detent
        // default. A NaN distance never compares smaller, and on equal distances the earlier
        // detent is kept.
        float nearestDistance = std::numeric_limits<float>::infinity();

        for (const auto& detent : detents)
        {
            const float distance = std::abs (detent.position - value);
            if (distance < nearestDistance)
            {
                nearestDistance = distance;
                nearest = detent.position;
            }
        }

        // The result may lie outside 0..1; setValue then limits it to the slider's range.
        return nearest;
    }

    //==============================================================================
    juce::Colour hvKnob::schemeColour (const juce::Identifier& colourId, const juce::Identifier& fallbackId) const
    {
        // Looks up a scheme colour through findColor, with fallbackId passed as the second choice.
        return juce::Colour (findColor (this, colourId.toString(), fallbackId.toString()));
    }

    juce::Colour hvKnob::updateTextColour()
    {
        // Disabled knobs draw their text at alpha 128 of 255. Because this runs on every paint,
        // the label stays in step with the painted unit and name text.
        const auto colour = schemeColour (colorid::textmain).withAlpha (static_cast<juce::uint8> (isEnabled() ? 255 : 128));
        valueLabel.setColour (juce::Label::textColourId, colour);
        return colour;
    }

    void hvKnob::paintDial (juce::Graphics& g, const DialGeometry& dial, juce::Colour railColour)
    {
        const float start = knobAngle (0.0f);
        const float end = knobAngle (1.0f);

        juce::Path rail;
        // The rail always spans the full sweep from knobAngle(0) to knobAngle(1), and butt ends
        // make it stop exactly at those angles.
        rail.addCentredArc (dial.centre.x, dial.centre.y, dial.radius, dial.radius, 0.0f, start, end, true);
        g.setColour (railColour);
        g.strokePath (rail, juce::PathStrokeType (2.0f, juce::PathStrokeType::mitered, juce::PathStrokeType::butt));

        for (const auto& detent : detents)
        {
            // Minor detents are snap targets only. Non-finite positions, and positions more than
            // tickTolerance outside 0..1, are not drawn.
            if (detent.level == 2 || ! std::isfinite (detent.position)
                || detent.position < -dial.tickTolerance || detent.position > 1.0f + dial.tickTolerance)
                continue;

            const float angle = knobAngle (detent.position);
            // Major ticks reach farther out and are drawn thicker, at 1.25 against 0.75.
            const float outer = detent.level == 0 ? dial.tickOuterMajor : dial.tickOuterMedium;
            g.drawLine ({ pointOnCircle (dial.centre, dial.tickInner, angle), pointOnCircle (dial.centre, outer, angle) },
                        detent.level == 0 ? 1.25f : 0.75f);
        }

        const bool enabled = isEnabled();
        const auto position = static_cast<float> (getValue());
        // The arc runs from the smaller to the larger of zeroPosition and the value. With
        // zeroPosition 0.5 and value 0.2, it spans knobAngle(0.2) to knobAngle(0.5).
        const float from = knobAngle (std::min (zeroPosition, position));
        const float to = knobAngle (std::max (zeroPosition, position));

        juce::Path valueArc;
        valueArc.addCentredArc (dial.centre.x, dial.centre.y, dial.radius, dial.radius, 0.0f, from, to, true);
        g.setColour (schemeColour (enabled ? colorid::selectionmain : colorid::selectiondisabled));
        g.strokePath (valueArc, juce::PathStrokeType (2.2f, juce::PathStrokeType::mitered, juce::PathStrokeType::rounded));

        // A disabled knob shows no handle.
        if (! enabled)
            return;

        // Hovering enlarges the handle by 1 px.
        const float diameter = isHovered ? 7.0f : 6.0f;
        g.setColour (schemeColour (colorid::handle));
        g.fillEllipse (juce::Rectangle<float> (diameter, diameter)
                           .withCentre (pointOnCircle (dial.centre, dial.radius, knobAngle (position))));
    }

    void hvKnob::paint (juce::Graphics& g)
    {
        const auto textColour = updateTextColour();
        const float w = static_cast<float> (getWidth());
        const float h = static_cast<float> (getHeight());
        // Moves everything down 9 px when there is a name, leaving room for it above the ring.
        const float yOffset = nameText.isEmpty() ? 0.0f : 9.0f;

        // The dial centre sits at y 20, or 29 with a name, with radius 13.5. Ticks run from 12.5
        // out to 17.1 (major) or 16.5 (medium). The tiny tolerance admits only rounding noise just
        // outside 0..1.
        paintDial (g, { { w * 0.5f, 20.0f + yOffset }, 13.5f, 12.5f, 17.1f, 16.5f, 0.0001f },
                   schemeColour (colorid::backgroundbottom));

        g.setColour (textColour);
        g.setFont (fontRegular13());
        // The unit is centred in a 38 px band starting at yOffset, which places it inside the
        // ring.
        g.drawText (unitText, juce::Rectangle<float> (0.0f, yOffset, w, 38.0f), juce::Justification::centred, false);

        if (nameText.isNotEmpty())
            g.drawText (nameText, juce::Rectangle<float> (0.0f, 0.0f, w, std::min (h, 12.0f)), juce::Justification::centred, false);
    }

    void hvKnob::resized()
    {
        juce::Slider::resized();
        // A 38 by 14 px label, centred along the bottom edge; at width 50 that puts it at x = 6.
        valueLabel.setBounds ((getWidth() - 38) / 2, getHeight() - 14, 38, 14);
    }
} // namespace hvk
