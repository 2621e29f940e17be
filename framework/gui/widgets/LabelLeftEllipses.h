#pragma once

#include "gui/look/FieldLabel.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <optional>

namespace hvk
{
    /** A label that, when its text is too wide, shows the end of the text
        behind ".." instead of the beginning (a preset name is told apart by
        its end more often than by its start). One line, no ligatures; drawn
        like the look-and-feel's labels otherwise. The label's own text is
        never changed. Editable, it edits as every field does (FieldLabel).
        Message thread only. */
    class LabelLeftEllipses : public FieldLabel
    {
    public:
        using FieldLabel::FieldLabel;

        void paint (juce::Graphics& g) override;

        /** What a label `availableWidth` wide shows of `text` in `font`: when
            the text is wider, ".." and the longest tail that fits with half a
            pixel to spare; nothing (draw the text as it is) when the text
            fits or when not even ".." and its last character fit.

            Measures the text once: the tails' widths come from one glyph
            arrangement, so the cost grows with the length only as fast as
            laying the text out does. */
        static std::optional<juce::String> shortenFromLeft (const juce::Font& font, const juce::String& text, int availableWidth);

    private:
        JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (LabelLeftEllipses)
    };
} // namespace hvk
