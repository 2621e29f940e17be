/*
 * Draws the editor's buttons, toggles, alert boxes, text editors, labels and tooltips on top of
 * JUCE's V3 look, and serves its held typefaces for fonts of the embedded family. Widget colours
 * come through schemeColour: from the widget's editor when one holds it, else from the default
 * scheme. Drawn text passes through withLigatures. Tooltips are split at "**" markers into plain
 * and bold runs, and laid out twice with the same font and wrap width: once to size the tip and
 * once to paint it.
 */
#include "gui/look/LookNFeel.h"

#include "gui/look/ColorIdentifiers.h"
#include "gui/look/EmbeddedTypefaces.h"
#include "gui/look/PluginComponent.h"

#include <algorithm>
#include <cmath>

namespace hvk
{
    namespace
    {
        // Corner radius of the button shapes and of the tooltip box.
        constexpr float buttonCornerSize = 4.0f;
        // The measured and the painted tooltip layouts share this height and wrap width, so the
        // bounds fit the drawn text.
        constexpr float tooltipFontHeight = 13.0f;
        constexpr float tooltipWrapWidth = 250.0f;

        // Names the default sans-serif family rather than the embedded one; the style defaults to
        // Regular.
        juce::Font defaultFamilyFont (float height, const juce::String& style = "Regular")
        {
            return juce::Font (juce::Font::getDefaultSansSerifFontName(), style, height);
        }

        // A disabled colour keeps its hue with its alpha scaled, so an opaque colour at factor 0.5
        // ends at half alpha.
        juce::Colour withAlphaFactor (juce::Colour colour, bool enabled, float disabledFactor)
        {
            return enabled ? colour : colour.withMultipliedAlpha (disabledFactor);
        }
    } // namespace

    LookNFeel::LookNFeel()
    {
        // The editor base replaces these; a look-and-feel on its own still
        // answers for every id it reads.
        setColour (calloutBackgroundColourId, juce::Colour (0xFFE7E7E7));
        setColour (calloutOutlineColourId, juce::Colour (0x40000000));
        setColour (tooltipBackgroundColourId, juce::Colour (defaultScheme.getColor (colorid::tooltipbackground.getText())));
        setColour (tooltipTextColourId, juce::Colour (defaultScheme.getColor (colorid::tooltiptext.getText())));

        // Linux draws alert windows as JUCE windows outside every editor, where
        // no scheme answers: they get the default palette.
        const auto palette = [this] (const StaticIdentifier& id) { return juce::Colour (defaultScheme.getColor (id.getText())); };
        setColour (juce::AlertWindow::backgroundColourId, palette (colorid::popupbackground));
        setColour (juce::AlertWindow::textColourId, palette (colorid::popuptext));
        setColour (juce::AlertWindow::outlineColourId, palette (colorid::backgroundbottommost));
        setColour (alertIconColourId, palette (colorid::selectionmain));
    }

    LookNFeel::~LookNFeel()
    {
        // Released in declaration order, before the base goes.
        folderImage.reset();
        regularTypeface = nullptr;
        boldTypeface = nullptr;
    }

    juce::Colour LookNFeel::schemeColour (const juce::Component& widget, const StaticIdentifier& colorId) const
    {
        // A widget held by an editor reads its colour through findColor from itself. Any other
        // widget gets the default scheme's colour for the same id, so the lookup still answers
        // outside an editor.
        if (isHeldByEditor (widget))
            return juce::Colour (findColor (&widget, colorId.getText()));

        return juce::Colour (defaultScheme.getColor (colorId.getText()));
    }

    juce::String LookNFeel::withLigatures (const juce::String& text)
    {
        // Swaps each "fi" for U+FB01 and each "fl" for U+FB02, the Unicode fi and fl ligatures, so
        // "fifl" becomes two characters. "fi" is replaced first, so "ffi" becomes "f" plus the fi
        // ligature.
        return text.replace ("fi", juce::String::charToString (static_cast<juce::juce_wchar> (0xFB01)))
            .replace ("fl", juce::String::charToString (static_cast<juce::juce_wchar> (0xFB02)));
    }

    //==============================================================================
    juce::Typeface::Ptr LookNFeel::getTypefaceForFont (const juce::Font& font)
    {
        // A font that EmbeddedTypefaces maps to a face gets the held bold or regular typeface. A
        // font it does not map, or a held typeface that is null, falls through to the V3 lookup.
        if (const auto face = EmbeddedTypefaces::faceFor (font.getTypefaceName(), font.getTypefaceStyle()))
            if (auto candidate = *face == EmbeddedTypefaces::Face::bold ? boldTypeface : regularTypeface)
                return candidate;

        return juce::LookAndFeel_V3::getTypefaceForFont (font);
    }

    //==============================================================================
    void LookNFeel::drawButtonBackground (juce::Graphics& g, juce::Button& button, const juce::Colour& backgroundColour,
                                          bool shouldDrawButtonAsHighlighted, bool shouldDrawButtonAsDown)
    {
        // A pressed button shrinks to a 1.5 inset on each side, a hovered one grows to 0.5, and
        // any other sits at 1.
        const auto inset = shouldDrawButtonAsDown ? 1.5f : (shouldDrawButtonAsHighlighted ? 0.5f : 1.0f);

        const auto left = button.isConnectedOnLeft();
        const auto right = button.isConnectedOnRight();
        const auto top = button.isConnectedOnTop();
        const auto bottom = button.isConnectedOnBottom();

        // A connected side is flat and meets its neighbour half a pixel in.
        auto insetX = inset;
        auto insetY = inset;

        // Any left or right connection sets the x inset. The y inset changes only for a button
        // connected just above or below, so one joined both left and top keeps its own y inset.
        if (left || right)
            insetX = 0.5f;
        else if (top || bottom)
            insetY = 0.5f;

        const auto width = static_cast<float> (button.getWidth());
        const auto height = static_cast<float> (button.getHeight());

        juce::Path shape;
        // A corner is rounded only when neither side meeting there is connected; joined on the
        // left, both left corners are square. The max keeps the size from going negative on a
        // button smaller than its insets.
        shape.addRoundedRectangle (insetX, insetY,
                                   std::max (0.0f, width - 2.0f * insetX), std::max (0.0f, height - 2.0f * insetY),
                                   buttonCornerSize, buttonCornerSize,
                                   ! (left || top), ! (right || top), ! (left || bottom), ! (right || bottom));

        auto fill = backgroundColour;

        // When pressed or toggled on, a disabled button uses the disabled selection colour, an
        // explicit buttonOnColourId comes next, and the scheme's main selection colour last.
        // Otherwise the colour passed in is used.
        if (shouldDrawButtonAsDown || button.getToggleState())
        {
            if (! button.isEnabled())
                fill = schemeColour (button, colorid::selectiondisabled);
            else if (button.isColourSpecified (juce::TextButton::buttonOnColourId))
                fill = button.findColour (juce::TextButton::buttonOnColourId);
            else
                fill = schemeColour (button, colorid::selectionmain);
        }

        g.setColour (fill);
        g.fillPath (shape);
    }

    juce::Font LookNFeel::getTextButtonFont (juce::TextButton&, int buttonHeight)
    {
        // The height is 0.8 of the button's, capped at 13 and rounded: height 15 gives 12, and
        // height 16 and up give 13.
        return defaultFamilyFont (std::round (std::min (0.8f * static_cast<float> (buttonHeight), 13.0f)));
    }

    void LookNFeel::drawButtonText (juce::Graphics& g, juce::TextButton& button,
                                    bool, bool shouldDrawButtonAsDown)
    {
        g.setFont (getTextButtonFont (button, button.getHeight()));

        // Text uses the on colour when pressed or toggled, at half alpha when disabled.
        const auto colourId = shouldDrawButtonAsDown || button.getToggleState() ? juce::TextButton::textColourOnId
                                                                                : juce::TextButton::textColourOffId;
        g.setColour (withAlphaFactor (button.findColour (colourId), button.isEnabled(), 0.5f));

        const auto text = withLigatures (button.getButtonText());
        const auto width = button.getWidth();
        const auto height = button.getHeight();

        // Text with a line break is fitted on up to 100 lines. Single-line text is drawn on one
        // line and cut with an ellipsis when too wide.
        if (text.containsChar ('\n'))
            g.drawFittedText (text, 0, 0, width, height, juce::Justification::centred, 100, 0.0f);
        else
            g.drawText (text, juce::Rectangle<float> (0.0f, 0.0f, static_cast<float> (width), static_cast<float> (height)),
                        juce::Justification::centred, true);
    }

    int LookNFeel::getTextButtonWidthToFitText (juce::TextButton& button, int buttonHeight)
    {
        juce::GlyphArrangement arrangement;
        arrangement.addLineOfText (getTextButtonFont (button, buttonHeight), button.getButtonText(), 0.0f, 0.0f);
        // The button text's one-line width plus 8 pixels of margin, truncated to an integer.
        return static_cast<int> (arrangement.getBoundingBox (0, -1, true).getWidth() + 8.0f);
    }

    void LookNFeel::drawToggleButton (juce::Graphics& g, juce::ToggleButton& button, bool, bool)
    {
        const auto height = static_cast<float> (button.getHeight());
        // For example, height 20 gives font 15 (the cap), a 16.5 box starting at y 1.75 and a line
        // of about 1.24. The filled disc is the box less one line on each side.
        const auto fontHeight = std::min (0.8f * height, 15.0f);
        const auto boxSize = 1.1f * fontHeight;
        const auto box = juce::Rectangle<float> (4.0f, (height - boxSize) / 2.0f, boxSize, boxSize);
        const auto lineThickness = 0.075f * boxSize;
        const auto on = button.getToggleState();

        g.setColour (on ? schemeColour (button, colorid::selectionmain)
                        : button.findColour (juce::TextButton::buttonColourId));
        g.fillEllipse (box.reduced (lineThickness));

        if (on)
        {
            const auto mark = button.isColourSpecified (juce::ToggleButton::tickColourId)
                                  ? button.findColour (juce::ToggleButton::tickColourId)
                                  : schemeColour (button, colorid::buttoncontent);

            // The cross's ends sit 0.275 of the box in from each side, about 4.5 in the example.
            const auto c = 0.275f * boxSize;
            const auto x0 = box.getX();
            const auto y0 = box.getY();

            juce::Path cross;
            cross.addLineSegment ({ x0 + c, y0 + c, x0 + boxSize - c, y0 + boxSize - c }, lineThickness);
            cross.addLineSegment ({ x0 + c, y0 + boxSize - c, x0 + boxSize - c, y0 + c }, lineThickness);

            g.setColour (mark);
            g.fillPath (cross.createPathWithRoundedCorners (lineThickness / 2.0f));
        }

        g.setColour (button.findColour (juce::ToggleButton::textColourId));
        g.setFont (fontHeight);

        // Dims the text only: the box is drawn already.
        if (! button.isEnabled())
            g.setOpacity (0.5f);

        // The text starts 6 pixels right of the box's truncated size (16 + 6 = 22 in the example)
        // and leaves 2 pixels on the right.
        const auto textLeft = static_cast<int> (boxSize) + 6;
        g.drawFittedText (withLigatures (button.getButtonText()),
                          textLeft, 0, button.getWidth() - textLeft - 2, button.getHeight(),
                          juce::Justification::centredLeft, 10, 0.0f);
    }

    void LookNFeel::drawAlertBox (juce::Graphics& g, juce::AlertWindow& alert, const juce::Rectangle<int>& textArea, juce::TextLayout& textLayout)
    {
        const auto background = alert.findColour (juce::AlertWindow::backgroundColourId);
        g.fillAll (background);

        // JUCE's layout leaves the message 80 pixels on the left for the icon;
        // its own icon starts above and left of the window and is cut off.
        constexpr int iconColumn = 80;
        int iconSpaceUsed = 0;

        // Without an icon the message keeps the full text area; with one, the text is trimmed by
        // the icon column.
        if (alert.getAlertType() != juce::MessageBoxIconType::NoIcon)
        {
            const juce::Rectangle<float> iconArea (18.0f, 18.0f, 44.0f, 44.0f);
            const bool warning = alert.getAlertType() == juce::MessageBoxIconType::WarningIcon;

            juce::Path icon;
            // A warning gets a triangle inside the 44-pixel square, rounded by 4; every other icon
            // type gets a disc.
            if (warning)
                icon.addTriangle ({ iconArea.getCentreX(), iconArea.getY() }, iconArea.getBottomRight(), iconArea.getBottomLeft());
            else
                icon.addEllipse (iconArea);

            g.setColour (alert.findColour (alertIconColourId));
            g.fillPath (warning ? icon.createPathWithRoundedCorners (4.0f) : icon);

            // The mark is cut out in the background colour: "!" for warnings, "i" for information
            // and "?" for any other type. The warning's text area drops 12 so the mark sits in the
            // triangle's wider lower part.
            const auto character = warning ? "!" : (alert.getAlertType() == juce::MessageBoxIconType::InfoIcon ? "i" : "?");
            g.setColour (background);
            g.setFont (juce::Font (embeddedFamilyName, "Bold", 26.0f));
            g.drawText (character, warning ? iconArea.withTrimmedTop (12.0f) : iconArea, juce::Justification::centred, false);

            iconSpaceUsed = iconColumn;
        }

        g.setColour (alert.findColour (juce::AlertWindow::textColourId));
        textLayout.draw (g, textArea.withTrimmedLeft (iconSpaceUsed).toFloat());

        g.setColour (alert.findColour (juce::AlertWindow::outlineColourId));
        g.drawRect (alert.getLocalBounds());
    }

    void LookNFeel::fillTextEditorBackground (juce::Graphics& g, int, int, juce::TextEditor& editor)
    {
        // setColour notifies only on a change, so this costs nothing once set.
        const auto selection = schemeColour (editor, colorid::selectionmain);
        // The editor's focus outline and its selection both follow the scheme's main selection
        // colour.
        editor.setColour (juce::TextEditor::focusedOutlineColourId, selection);
        editor.setColour (juce::TextEditor::highlightColourId, selection);

        g.setColour (editor.findColour (juce::TextEditor::backgroundColourId));
        g.fillAll();
    }

    //==============================================================================
    juce::Font LookNFeel::getLabelFont (juce::Label& label)
    {
        // Only a bold style under 22 pixels with no kerning of its own gets the extra 0.03, so a
        // kerning set on the label is kept.
        auto font = label.getFont();

        // Small bold text reads better slightly spaced.
        if (font.getTypefaceStyle().containsWholeWordIgnoreCase ("Bold")
            && font.getHeight() < 22.0f
            && font.getExtraKerningFactor() == 0.0f)
            font.setExtraKerningFactor (0.03f);

        return font;
    }

    void LookNFeel::drawLabel (juce::Graphics& g, juce::Label& label)
    {
        g.setColour (label.findColour (juce::Label::backgroundColourId));
        g.fillAll();

        // A label being edited shows no text, only its outline at full strength while enabled.
        // Otherwise text and outline are drawn, at half alpha when disabled.
        if (! label.isBeingEdited())
        {
            const auto alpha = label.isEnabled() ? 1.0f : 0.5f;
            const auto font = getLabelFont (label);

            g.setColour (label.findColour (juce::Label::textColourId).withMultipliedAlpha (alpha));
            g.setFont (font);

            const auto textArea = getLabelBorderSize (label).subtractedFrom (label.getLocalBounds());
            // The line count is as many whole font heights as fit the text area, at least one: a
            // 40-pixel area with 15-pixel text allows 2.
            const auto lines = std::max (1, static_cast<int> (static_cast<float> (textArea.getHeight()) / font.getHeight()));

            g.drawFittedText (withLigatures (label.getText()), textArea, label.getJustificationType(),
                              lines, label.getMinimumHorizontalScale());

            g.setColour (label.findColour (juce::Label::outlineColourId).withMultipliedAlpha (alpha));
        }
        else if (label.isEnabled())
        {
            g.setColour (label.findColour (juce::Label::outlineColourId));
        }

        g.drawRect (label.getLocalBounds());
    }

    //==============================================================================
    std::vector<LookNFeel::TooltipRun> LookNFeel::splitTooltipRuns (const juce::String& text)
    {
        // Splits at each "**" and flips bold at each marker: "a **b** c" gives "a " plain, "b"
        // bold and " c" plain. A leading marker yields an empty plain run first, an unclosed
        // marker makes the rest bold, a trailing marker adds no run, and empty text gives no runs.
        std::vector<TooltipRun> runs;
        const auto length = text.length();
        auto bold = false;

        for (int start = 0; start < length;)
        {
            const auto marker = text.indexOf (start, "**");
            const auto end = marker < 0 ? length : marker;

            runs.push_back ({ text.substring (start, end), bold });
            bold = ! bold;
            start = marker < 0 ? length : marker + 2;
        }

        return runs;
    }

    juce::TextLayout LookNFeel::layoutTooltipText (const juce::String& text, juce::Colour colour)
    {
        juce::AttributedString string;
        string.setJustification (juce::Justification::centredLeft);
        string.setWordWrap (juce::AttributedString::byWord);

        // Empty runs only switch the style; they add nothing to the string.
        for (const auto& run : splitTooltipRuns (text))
            if (run.text.isNotEmpty())
                string.append (run.text, juce::Font (tooltipFontHeight, run.bold ? juce::Font::bold : juce::Font::plain), colour);

        juce::TextLayout layout;
        layout.createLayout (string, tooltipWrapWidth);
        return layout;
    }

    juce::Rectangle<int> LookNFeel::getTooltipBounds (const juce::String& tipText, juce::Point<int> screenPos,
                                                      juce::Rectangle<int> parentArea)
    {
        const auto layout = layoutTooltipText (tipText, juce::Colours::black);
        // The layout's size plus 12 across and 10 down for padding; the colour plays no part in
        // the size.
        const auto width = static_cast<int> (layout.getWidth() + 12.0f);
        const auto height = static_cast<int> (layout.getHeight() + 10.0f);

        // Away from the mouse, towards the middle of the screen.
        const auto x = screenPos.x > parentArea.getX() + parentArea.getWidth() / 2 ? screenPos.x - (width + 12)
                                                                                   : screenPos.x + 24;
        // Right of the area's middle, the tip goes width + 12 left of the mouse, otherwise 24
        // right of it. Below the middle it goes height + 6 above, otherwise 6 below. The rectangle
        // is then moved into parentArea, and shrunk if too large.
        const auto y = screenPos.y > parentArea.getY() + parentArea.getHeight() / 2 ? screenPos.y - (height + 6)
                                                                                    : screenPos.y + 6;

        return juce::Rectangle<int> (x, y, width, height).constrainedWithin (parentArea);
    }

    void LookNFeel::drawTooltip (juce::Graphics& g, const juce::String& text, int width, int height)
    {
        const auto background = findColour (tooltipBackgroundColourId);
        // Inset half a pixel on each edge so the outline stays inside the component; the max keeps
        // a zero-size tip from going negative.
        const auto area = juce::Rectangle<float> (0.5f, 0.5f,
                                                  static_cast<float> (std::max (0, width - 1)),
                                                  static_cast<float> (std::max (0, height - 1)));

        g.setColour (background);
        g.fillRoundedRectangle (area, buttonCornerSize);

        g.setColour (background.darker (0.4f));
        g.drawRoundedRectangle (area, buttonCornerSize, 0.5f);

        // The text starts 6 in from the left, or at the right edge of a tip narrower than that,
        // and is laid out afresh in the tooltip text colour.
        const auto textArea = area.withTrimmedLeft (std::min (6.0f, area.getWidth()));
        layoutTooltipText (text, findColour (tooltipTextColourId)).draw (g, textArea);
    }
} // namespace hvk
