#pragma once

#include "gui/widgets/BorderlessPopup.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <vector>

namespace hvk
{
    /** The framework's rotary knob: a slider holding a normalised value
        (0..1), drawn as a 240-degree arc with tick marks, a value arc and a
        handle dot, with the value text under it.

        It does its own mouse handling: a drag right or up raises the value
        (250 px for the whole range, ten times finer with Ctrl), the wheel
        moves it by 0.15 a step (a twentieth of that with Ctrl), Shift snaps
        to the nearest tick mark of any level, and a double-click opens a
        value pop-up over the knob. A disabled knob, or one in a disabled
        parent (JUCE's isEnabled() counts the parents), ignores all of these.
        Message thread only. */
    class hvKnob : public juce::Slider,
                   public juce::Label::Listener,
                   public BorderlessPopupListener
    {
    public:
        /** A tick mark and snap target. */
        struct Detent
        {
            float position; ///< normalised
            int level;      ///< 0 major, 1 medium (both drawn), 2 minor (snap only)
        };

        explicit hvKnob (const juce::String& knobName);
        ~hvKnob() override;

        void mouseMove (const juce::MouseEvent& e) override;
        void mouseEnter (const juce::MouseEvent& e) override;
        void mouseExit (const juce::MouseEvent& e) override;
        void mouseDown (const juce::MouseEvent& e) override;
        void mouseDrag (const juce::MouseEvent& e) override;
        void mouseUp (const juce::MouseEvent& e) override;
        void mouseDoubleClick (const juce::MouseEvent& e) override;
        void mouseWheelMove (const juce::MouseEvent& e, const juce::MouseWheelDetails& wheel) override;
        void paint (juce::Graphics& g) override;
        void resized() override;

        /** With Shift held (the keyboard's state now, not the event's), the
            position of the nearest detent of any level; otherwise the value. */
        double snapValue (double attemptedValue, juce::Slider::DragMode dragMode) override;

        /** Called on the message thread when `valueLabel` changes; nothing here. */
        void labelTextChanged (juce::Label*) override {}

        void popupDismissed (BorderlessPopup&) override {}

        float zeroPosition = 0.0f; ///< normalised position the value arc starts from
        juce::String unitText;     ///< drawn inside the ring
        juce::String nameText;     ///< drawn above the ring (not by hvKnob2)
        juce::String valueText;    ///< last text shown in valueLabel
        juce::Label valueLabel;    ///< the value under the ring
        float dragValue = 0.0f;    ///< normalised, accumulated during a drag, not clamped
        juce::Point<int> lastMousePosition;
        bool isDragging = false;
        bool isHovered = false;
        juce::int64 lastWheelEventTime = 0; ///< ms
        std::vector<Detent> detents;

    protected:
        /** Where and how large the dial is drawn. */
        struct DialGeometry
        {
            juce::Point<float> centre;
            float radius;
            float tickInner;
            float tickOuterMajor;
            float tickOuterMedium;
            float tickTolerance; ///< how far outside 0..1 a detent may lie and still be drawn
        };

        /** Rail, tick marks, value arc and (when enabled) the handle. */
        void paintDial (juce::Graphics& g, const DialGeometry& dial, juce::Colour railColour);

        /** The text colour for this paint, also given to `valueLabel`. */
        juce::Colour updateTextColour();

        juce::Colour schemeColour (const juce::Identifier& colourId, const juce::Identifier& fallbackId = {}) const;

        void setHovered (bool shouldBeHovered);

    private:
        JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (hvKnob)
    };

    /** The angle (radians, clockwise from 12 o'clock) of a normalised
        position on a knob: −120 degrees at 0, +120 degrees at 1. */
    float knobAngle (float position) noexcept;
} // namespace hvk
