#include "gui/widgets/LabelLeftEllipses.h"

namespace hvk
{
    namespace
    {
        const juce::String ellipsis { ".." };

        float lineWidth (const juce::Font& font, const juce::String& text)
        {
            juce::GlyphArrangement arrangement;
            arrangement.addLineOfText (font, text, 0.0f, 0.0f);
            return arrangement.getBoundingBox (0, -1, true).getWidth();
        }
    } // namespace

    std::optional<juce::String> LabelLeftEllipses::shortenFromLeft (const juce::Font& font, const juce::String& text, int availableWidth)
    {
        juce::GlyphArrangement arrangement;
        arrangement.addLineOfText (font, text, 0.0f, 0.0f);

        const auto glyphCount = arrangement.getNumGlyphs();
        const auto limit = static_cast<float> (availableWidth);

        if (glyphCount == 0)
            return std::nullopt;

        // One glyph per character, left to right on one line: the tail
        // without its first k characters spans from glyph k's left edge to
        // the last glyph's right edge.
        const auto right = arrangement.getGlyph (glyphCount - 1).getRight();

        if (right - arrangement.getGlyph (0).getLeft() <= limit)
            return std::nullopt;

        const auto room = limit - lineWidth (font, ellipsis) - 0.5f;
        const auto characterCount = std::min (glyphCount, text.length());

        // The tail's width falls as k grows, so the first that fits is the longest.
        for (int k = 1; k < characterCount; ++k)
            if (right - arrangement.getGlyph (k).getLeft() <= room)
                return ellipsis + text.substring (k);

        return std::nullopt;
    }

    void LabelLeftEllipses::paint (juce::Graphics& g)
    {
        g.setColour (findColour (backgroundColourId));
        g.fillAll();

        if (! isBeingEdited())
        {
            const auto alpha = isEnabled() ? 1.0f : 0.5f;
            const auto labelFont = getLookAndFeel().getLabelFont (*this);

            g.setColour (findColour (textColourId).withMultipliedAlpha (alpha));
            g.setFont (labelFont);

            const auto textBorder = getBorderSize();
            const auto availableWidth = static_cast<int> (getWidth() - textBorder.getLeftAndRight());
            const auto textHeight = getHeight() - textBorder.getTopAndBottom();

            auto text = getText();
            auto textJustification = getJustificationType();

            // At the top right of the text area. JUCE 7 centres text that has no
            // vertical flag, so the top is asked for explicitly.
            if (auto shortened = shortenFromLeft (labelFont, text, availableWidth))
            {
                text = *shortened;
                textJustification = juce::Justification::topRight;
            }

            juce::GlyphArrangement arrangement;
            arrangement.addFittedText (labelFont, text,
                                       static_cast<float> (textBorder.getLeft()), static_cast<float> (textBorder.getTop()),
                                       static_cast<float> (availableWidth), static_cast<float> (textHeight),
                                       textJustification, 1, getMinimumHorizontalScale());
            arrangement.draw (g);

            g.setColour (findColour (outlineColourId).withMultipliedAlpha (alpha));
        }
        else if (isEnabled())
        {
            g.setColour (findColour (outlineColourId));
        }

        g.drawRect (getLocalBounds());
    }
} // namespace hvk
