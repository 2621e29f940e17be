// The look-and-feel's pop-up menus, combo boxes, scrollbars, tab bars, table
// headers, call-out boxes and tree-view boxes; the class is in LookNFeel.h.
#include "gui/look/LookNFeel.h"

#include "gui/look/ColorIdentifiers.h"
#include "gui/look/FieldLabel.h"
#include "gui/look/FontHelpers.h"

#include <algorithm>
#include <cmath>

namespace hvk
{
    namespace
    {
        // Corner radius shared by the rounded pop-up menu panel and the combo-box background, so
        // both have the same rounding.
        constexpr float menuCornerSize = 4.0f;

        /** Menu fonts shrink to leave this share of an item's height as margin. */
        constexpr float menuFontToItemHeight = 1.0f / 1.3f;

        // Builds a font of the default sans-serif family and picks the face by style name
        // ("Regular" or "Bold") rather than by a bold flag. The typeface behind it comes from
        // getTypefaceForFont of whichever look-and-feel is JUCE's default.
        juce::Font defaultFamilyFont (float height, const juce::String& style = "Regular")
        {
            return juce::Font (juce::Font::getDefaultSansSerifFontName(), style, height);
        }

        // Used both when drawing a section header and when measuring one in
        // getIdealPopupMenuItemSize, so the measured width matches the drawn text.
        juce::Font sectionHeaderFont()
        {
            return fontRegular13().withExtraKerningFactor (0.03f);
        }

        // Measures the laid-out glyphs of one line, trailing and inner spaces included (the `true`
        // flag), over all glyphs (-1). An empty string gives width 0.
        float stringWidth (const juce::Font& font, const juce::String& text)
        {
            juce::GlyphArrangement arrangement;
            arrangement.addLineOfText (font, text, 0.0f, 0.0f);
            return arrangement.getBoundingBox (0, -1, true).getWidth();
        }

        // Picks black or white, whichever stands out against `background`, at the alpha given for
        // that case. For example, a white background (brightness 1.0) gives black at
        // `alphaOnBright`; a near-black one gives white at `alphaOnDark`.
        juce::Colour contrastingMark (juce::Colour background, juce::uint8 alphaOnBright, juce::uint8 alphaOnDark)
        {
            return background.getPerceivedBrightness() >= 0.5f ? juce::Colours::black.withAlpha (alphaOnBright)
                                                               : juce::Colours::white.withAlpha (alphaOnDark);
        }
    } // namespace

    //==============================================================================
    bool LookNFeel::areScrollbarButtonsVisible() { return false; }
    juce::ImageEffectFilter* LookNFeel::getScrollbarEffect() { return nullptr; }
    // Keeps the thumb at least 20 px long even when the content is much longer than the view.
    int LookNFeel::getMinimumScrollbarThumbSize (juce::ScrollBar&) { return 20; }
    int LookNFeel::getDefaultScrollbarWidth() { return 16; }
    int LookNFeel::getScrollbarButtonSize (juce::ScrollBar&) { return 10; }

    void LookNFeel::drawScrollbar (juce::Graphics& g, juce::ScrollBar& scrollbar, int x, int y, int width, int height,
                                   bool isScrollbarVertical, int thumbStartPosition, int thumbSize,
                                   bool isMouseOver, bool isMouseDown)
    {
        // Draws nothing when there is no thumb; the track is never painted either.
        if (thumbSize <= 0)
            return;

        // A thumb of half the bar's thickness, in the middle, with round ends; no track.
        const auto inset = 0.25f * static_cast<float> (isScrollbarVertical ? width : height);
        // Worked example for a vertical bar 16 wide with its thumb at 100 and size 60: inset = 4,
        // so the thumb starts at 104, is 52 long and 8 wide at x + 4, with a corner radius of 4.
        const auto start = static_cast<float> (thumbStartPosition) + inset;
        const auto length = std::max (0.0f, static_cast<float> (thumbSize) - 2.0f * inset);

        const auto thumb = isScrollbarVertical
                               ? juce::Rectangle<float> (static_cast<float> (x) + inset, start,
                                                         std::max (0.0f, static_cast<float> (width) - 2.0f * inset), length)
                               : juce::Rectangle<float> (start, static_cast<float> (y) + inset,
                                                         length, std::max (0.0f, static_cast<float> (height) - 2.0f * inset));

        // An explicit thumb colour on the scrollbar wins; otherwise the colour comes from the
        // scheme of the editor holding it, or from the default scheme.
        auto colour = scrollbar.isColourSpecified (juce::ScrollBar::thumbColourId)
                          ? scrollbar.findColour (juce::ScrollBar::thumbColourId)
                          : schemeColour (scrollbar, colorid::scrollbarinternal);

        // Hover or press raises the alpha by half. withMultipliedAlpha clamps the result, so 0.6
        // becomes 0.9 and 0.8 becomes fully opaque.
        if (isMouseOver || isMouseDown)
            colour = colour.withMultipliedAlpha (1.5f);

        // A radius of half the thickness turns both ends into semicircles.
        const auto thickness = isScrollbarVertical ? thumb.getWidth() : thumb.getHeight();
        g.setColour (colour);
        g.fillRoundedRectangle (thumb, thickness / 2.0f);
    }

    //==============================================================================
    void LookNFeel::drawTreeviewPlusMinusBox (juce::Graphics& g, const juce::Rectangle<float>& area,
                                              juce::Colour backgroundColour, bool isOpen, bool isMouseOver)
    {
        // The width is clamped at zero and the left margin is at most 2 px. The target is the
        // vertical middle half of the area; for a 16×16 area it is (2, 4, 14, 8).
        const auto width = std::max (0.0f, area.getWidth());
        const auto margin = std::min (width, 2.0f);
        const auto target = juce::Rectangle<float> (area.getX() + margin, area.getY() + area.getHeight() / 4.0f,
                                                    width - margin, std::max (0.0f, area.getHeight() / 2.0f));

        // Points right when closed, down when open.
        juce::Path triangle;
        // Unit-square triangle. Closed: (0,0), (1,0.5), (0,1). Open: (0,0), (1,0), (0.5,1). It is
        // then scaled into the target keeping its proportions (the `true` flag) and centred.
        triangle.addTriangle (0.0f, 0.0f, 1.0f, isOpen ? 0.0f : 0.5f, isOpen ? 0.5f : 0.0f, 1.0f);

        // Hover makes the mark stronger: 0x66 becomes 0x99 on bright backgrounds, and 0x99 becomes
        // 0xcc on dark ones.
        g.setColour (contrastingMark (backgroundColour, isMouseOver ? 0x99 : 0x66, isMouseOver ? 0xcc : 0x99));
        g.fillPath (triangle, triangle.getTransformToScaleToFit (target, true));
    }

    // The drawable is built on the first call and reused afterwards. The returned pointer stays
    // valid while this instance keeps `folderImage`.
    const juce::Drawable* LookNFeel::getDefaultFolderImage()
    {
        if (folderImage == nullptr)
        {
            juce::Path outline;
            // A 20×16 outline with a tab at its top left, stepping down 2 px at x 6–8.
            outline.startNewSubPath (0.0f, 0.0f);
            outline.lineTo (6.0f, 0.0f);
            outline.lineTo (8.0f, 2.0f);
            outline.lineTo (20.0f, 2.0f);
            outline.lineTo (20.0f, 16.0f);
            outline.lineTo (0.0f, 16.0f);
            outline.closeSubPath();

            folderImage = std::make_unique<juce::DrawablePath>();
            folderImage->setPath (outline.createPathWithRoundedCorners (1.0f));
            folderImage->setFill (juce::Colours::black);
        }

        return folderImage.get();
    }

    //==============================================================================
    void LookNFeel::drawPopupMenuBackground (juce::Graphics& g, int, int)
    {
        // Uses this look-and-feel's menu background colour, not a colour set on a particular menu.
        g.setColour (findColour (juce::PopupMenu::backgroundColourId));
        g.fillAll();
    }

    void LookNFeel::drawPopupMenuBackgroundWithOptions (juce::Graphics& g, int width, int height,
                                                        const juce::PopupMenu::Options& options)
    {
        // A menu of its own on the desktop is a plain rectangle; inside an
        // editor it is a rounded panel with a thin dark edge.
        if (options.getParentComponent() == nullptr)
        {
            // A menu with no parent component is its own desktop window, so it gets the plain
            // rectangular fill.
            drawPopupMenuBackground (g, width, height);
            return;
        }

        const auto w = static_cast<float> (width);
        const auto h = static_cast<float> (height);

        g.setColour (findColour (juce::PopupMenu::backgroundColourId));
        g.fillRoundedRectangle (0.0f, 0.0f, w, h, menuCornerSize);

        g.setColour (juce::Colours::black.withAlpha (static_cast<juce::uint8> (0x99)));
        // The 0.42-wide stroke is inset by half its width (0.21), so the whole outline stays
        // inside the menu's bounds.
        g.drawRoundedRectangle (0.21f, 0.21f, std::max (0.0f, w - 0.42f), std::max (0.0f, h - 0.42f), menuCornerSize, 0.42f);
    }

    void LookNFeel::drawPopupMenuItem (juce::Graphics& g, const juce::Rectangle<int>& area,
                                       bool isSeparator, bool isActive, bool isHighlighted, bool isTicked, bool hasSubMenu,
                                       const juce::String& text, const juce::String& shortcutKeyText,
                                       const juce::Drawable* icon, const juce::Colour* textColourToUse)
    {
        if (isSeparator)
        {
            // A separator is a 0.57-thick line across the item's vertical middle, 10 px in from
            // each side, in the text colour at alpha 0x4c.
            const auto centreY = static_cast<float> (area.getY() + area.getHeight() / 2);
            g.setColour (findColour (juce::PopupMenu::textColourId).withAlpha (static_cast<juce::uint8> (0x4c)));
            g.drawLine (10.0f, centreY, static_cast<float> (area.getWidth()) - 10.0f, centreY, 0.57f);
            return;
        }

        // A colour passed in by the menu item overrides the menu's text colour, but not the
        // highlighted text colour.
        const auto textColour = textColourToUse != nullptr ? *textColourToUse : findColour (juce::PopupMenu::textColourId);
        auto r = area.reduced (1);

        // Only active items get the rounded highlight. Inactive items are drawn at half the alpha
        // of the text colour.
        if (isActive && isHighlighted)
        {
            g.setColour (findColour (juce::PopupMenu::highlightedBackgroundColourId));
            g.fillRoundedRectangle (r.toFloat(), 3.0f);
            g.setColour (findColour (juce::PopupMenu::highlightedTextColourId));
        }
        else
        {
            g.setColour (textColour.withMultipliedAlpha (isActive ? 1.0f : 0.5f));
        }

        auto font = getPopupMenuFont();
        // Caps the font at item height / 1.3. A 17-high item gives 13.08, so the 15-high menu font
        // shrinks; a 24-high item gives 18.46, so it stays 15.
        const auto largestFontHeight = static_cast<float> (area.getHeight()) * menuFontToItemHeight;

        if (font.getHeight() > largestFontHeight)
            font.setHeight (largestFontHeight);

        g.setFont (font);

        // The icon column is min(width, height × 5/4) wide and is taken even without an icon or
        // tick, so text lines up across items. For a 200×22 area it is 27 wide, or 21×16 after the
        // 3 px reduction. A tick is drawn only when there is no icon.
        const auto iconArea = r.removeFromLeft (std::min (r.getWidth(), r.getHeight() * 5 / 4)).reduced (3).toFloat();

        if (icon != nullptr)
        {
            icon->drawWithin (g, iconArea, juce::RectanglePlacement::centred | juce::RectanglePlacement::onlyReduceInSize, 1.0f);
        }
        else if (isTicked)
        {
            const auto tick = getTickShape (1.0f);
            g.fillPath (tick, tick.getTransformToScaleToFit (iconArea, true));
        }

        if (hasSubMenu)
        {
            // The arrow is sized from the ascent of the unshrunk menu font. Its strip is taken off
            // the right of `r` before the text is drawn, so the text stops short of it.
            const auto arrowSize = 0.6f * getPopupMenuFont().getAscent();
            const auto arrowArea = r.removeFromRight (std::min (r.getWidth(), static_cast<int> (arrowSize)));
            const auto x = static_cast<float> (arrowArea.getX());
            const auto y = static_cast<float> (r.getY() + r.getHeight() / 2);

            juce::Path arrow;
            arrow.addTriangle (x, y - arrowSize / 2.0f, x, y + arrowSize / 2.0f, x + 0.6f * arrowSize, y);
            g.fillPath (arrow);
        }

        // Leaves a 3 px gap at the right edge, never more than what remains.
        r.removeFromRight (std::min (3, r.getWidth()));
        g.drawFittedText (text, r, juce::Justification::centredLeft, 1);

        if (shortcutKeyText.isNotEmpty())
        {
            auto shortcutFont = font;
            shortcutFont.setHeight (font.getHeight() * 0.75f);
            shortcutFont.setHorizontalScale (0.95f);
            g.setFont (shortcutFont);
            // The shortcut shares the text's rectangle and is right-aligned, at three quarters of
            // the font height and 95% width.
            g.drawText (shortcutKeyText, r.toFloat(), juce::Justification::centredRight, true);
        }
    }

    void LookNFeel::drawPopupMenuSectionHeader (juce::Graphics& g, const juce::Rectangle<int>& area,
                                                const juce::String& sectionName)
    {
        g.setFont (sectionHeaderFont());
        g.setColour (findColour (juce::PopupMenu::headerTextColourId));
        // Header text is upper-cased, inset 12 px at the left and 4 px at the right, and
        // bottom-aligned within the top 80% of the area.
        g.drawFittedText (sectionName.toUpperCase(),
                          area.getX() + 12, area.getY(), area.getWidth() - 16,
                          static_cast<int> (static_cast<float> (area.getHeight()) * 0.8f),
                          juce::Justification::bottomLeft, 1);
    }

    juce::Font LookNFeel::getPopupMenuFont()
    {
        return defaultFamilyFont (15.0f);
    }

    void LookNFeel::getIdealPopupMenuItemSize (const juce::String& text, bool isSeparator, int standardMenuItemHeight,
                                               int& idealWidth, int& idealHeight)
    {
        if (isSeparator)
        {
            idealWidth = 50;
            // A separator is half the standard item height, or 10 when the standard height is zero
            // or negative.
            idealHeight = standardMenuItemHeight > 0 ? standardMenuItemHeight / 2 : 10;
            return;
        }

        if (standardMenuItemHeight < 0)
        {
            // Section headers; JUCE adds a half to the height and a quarter to
            // the width afterwards, so the width is taken back here.
            const auto font = sectionHeaderFont();
            // Worked example, if the header font is 13 high and the text is 40 wide: height =
            // round(16.9) = 17, width = 40 + 17 + 8 = 65, and idealWidth = 65 − 13 = 52. JUCE's
            // added quarter (52 × 1.25) brings it back to 65.
            idealHeight = juce::roundToInt (font.getHeight() * 1.3f);

            const auto width = static_cast<int> (std::ceil (stringWidth (font, text))) + idealHeight + idealHeight / 2;
            idealWidth = width - width / 5;
            return;
        }

        auto font = getPopupMenuFont();

        if (standardMenuItemHeight == 0)
        {
            // With no standard height, the height follows the menu font: 15 × 1.3 = 19.5, which
            // rounds to 20.
            idealHeight = juce::roundToInt (font.getHeight() * 1.3f);
        }
        else
        {
            idealHeight = standardMenuItemHeight;

            // The same cap as in drawPopupMenuItem, so the measured width matches the font that
            // will actually be drawn.
            const auto largestFontHeight = static_cast<float> (standardMenuItemHeight) * menuFontToItemHeight;

            if (font.getHeight() > largestFontHeight)
                font.setHeight (largestFontHeight);
        }

        // Two item heights beyond the text leave room for the icon column at the left and the
        // arrow and gap at the right.
        idealWidth = static_cast<int> (std::ceil (stringWidth (font, text))) + 2 * idealHeight;
    }

    // No border, so items run to the panel's edge; each item keeps its own 1 px inset.
    int LookNFeel::getPopupMenuBorderSize() { return 0; }

    //==============================================================================
    void LookNFeel::drawComboBox (juce::Graphics& g, int width, int height, bool,
                                  int buttonX, int buttonY, int buttonW, int buttonH, juce::ComboBox& box)
    {
        g.setColour (box.findColour (juce::ComboBox::backgroundColourId));
        // The whole box gets a rounded background; the button area has no separate fill.
        g.fillRoundedRectangle (0.0f, 0.0f, static_cast<float> (width), static_cast<float> (height), menuCornerSize);

        // Up and down arrows, one above the other.
        juce::Path arrows;
        // Two triangles with their bounds from (4, 4.8) to (12, 19.2): one pointing up above y 12,
        // one pointing down below it.
        arrows.addTriangle (8.0f, 4.8f, 12.0f, 10.8f, 4.0f, 10.8f);
        arrows.addTriangle (8.0f, 19.2f, 12.0f, 13.2f, 4.0f, 13.2f);

        juce::DrawablePath drawable;
        drawable.setPath (arrows.createPathWithRoundedCorners (1.0f));
        // A disabled box dims the arrows to 30% of the arrow colour's alpha.
        drawable.setFill (box.findColour (juce::ComboBox::arrowColourId).withMultipliedAlpha (box.isEnabled() ? 1.0f : 0.3f));

        const auto bx = static_cast<float> (buttonX);
        const auto by = static_cast<float> (buttonY);
        const auto bw = static_cast<float> (buttonW);
        const auto bh = static_cast<float> (buttonH);
        // stretchToFit maps the arrows' bounds onto the middle half of the button's width and the
        // middle 60% of its height, without keeping their proportions.
        drawable.drawWithin (g, { bx + 0.25f * bw, by + 0.2f * bh, 0.5f * bw, 0.6f * bh },
                             juce::RectanglePlacement::stretchToFit, 1.0f);
    }

    juce::Font LookNFeel::getComboBoxFont (juce::ComboBox& box)
    {
        // 0.9 of the box height, at most 15: a 14-high box gets 12.6, a 24-high box gets 15.
        return defaultFamilyFont (std::min (0.9f * static_cast<float> (box.getHeight()), 15.0f));
    }

    juce::Label* LookNFeel::createComboBoxTextBox (juce::ComboBox& box)
    {
        // Every box's text, so that an editable one takes typed keys in hosts.
        auto* label = new FieldLabel();
        // BorderSize takes top, left, bottom, right, so there is 2 px padding everywhere except on
        // the right.
        label->setBorderSize (juce::BorderSize<int> (2, 2, 2, 0));
        // The label takes over the colours set explicitly on the box, so a box restyled by its
        // owner keeps that look in its text.
        box.copyAllExplicitColoursTo (*label);
        return label;
    }

    void LookNFeel::positionComboBoxText (juce::ComboBox& box, juce::Label& label)
    {
        // The label ends 3 px inside the square button area at the right. A 120×24 box gives a
        // label 99 wide.
        label.setBounds (1, 0, box.getWidth() - box.getHeight() + 3, box.getHeight());

        const auto font = getComboBoxFont (box);

        if (label.getFont() != font)
            label.setFont (font);
    }

    juce::Label* LookNFeel::createSliderTextBox (juce::Slider& slider)
    {
        // Starts from JUCE's V2 slider text box and changes only its font to the default family at
        // 13.
        auto* label = juce::LookAndFeel_V2::createSliderTextBox (slider);
        const auto font = defaultFamilyFont (13.0f);

        if (label->getFont() != font)
            label->setFont (font);

        return label;
    }

    //==============================================================================
    int LookNFeel::getTabButtonSpaceAroundImage() { return 0; }
    // A negative overlap spaces tabs apart instead of overlapping them. In getTabButtonBestWidth
    // it takes 2 px off the width.
    int LookNFeel::getTabButtonOverlap (int) { return -1; }

    int LookNFeel::getTabButtonBestWidth (juce::TabBarButton& button, int tabDepth)
    {
        const auto depth = static_cast<float> (tabDepth);
        // Worked example for tab depth 30: the font is 16.5 high; 50 px of text gives 50 − 2 + 12
        // = 60, plus 2 is 62, within [60, 240]. Text 20 wide gives 32, which is raised to 60.
        auto width = static_cast<int> (std::ceil (stringWidth (defaultFamilyFont (0.55f * depth), button.getButtonText().trim())))
                     + 2 * getTabButtonOverlap (tabDepth) + 12;

        if (auto* extra = button.getExtraComponent())
            width += button.getTabbedButtonBar().isVertical() ? extra->getHeight() : extra->getWidth();

        return juce::jlimit (2 * tabDepth, 8 * tabDepth, width + 2);
    }

    juce::Rectangle<int> LookNFeel::getTabButtonExtraComponentBounds (const juce::TabBarButton& button, juce::Rectangle<int>& textArea,
                                                                      juce::Component& extraComponent)
    {
        // JUCE's V2 placement, shrunk by 4 px at the top and bottom.
        return juce::LookAndFeel_V2::getTabButtonExtraComponentBounds (button, textArea, extraComponent).reduced (0, 4);
    }

    void LookNFeel::drawTabButton (juce::TabBarButton& button, juce::Graphics& g, bool isMouseOver, bool isMouseDown)
    {
        const auto front = button.isFrontTab();
        auto area = button.getActiveArea().toFloat();

        // Back tabs shrink less on hover (1 px) than when idle (1.5 px), so hovering grows them by
        // half a pixel; pressing shrinks them by 2 px.
        if (! front)
            area = area.reduced (isMouseDown ? 2.0f : (isMouseOver ? 1.0f : 1.5f));

        g.setColour (schemeColour (button, front ? colorid::backgroundtop : colorid::backgroundmiddle));
        // The fill leaves 1.5 px free at the top and bottom of the area.
        g.fillRect (area.getX(), area.getY() + 1.5f, area.getWidth(), std::max (0.0f, area.getHeight() - 3.0f));

        // Text alpha is 76 when disabled, 255 on hover or press, and 204 otherwise. The base
        // colour is black or white, whichever contrasts with the tab's background.
        const auto alpha = ! button.isEnabled() ? 76 : (isMouseOver || isMouseDown ? 255 : 204);
        auto textColour = contrastingMark (button.getTabBackgroundColour(), 0xff, 0xff).withAlpha (static_cast<juce::uint8> (alpha));

        const auto textColourId = front ? juce::TabbedButtonBar::frontTextColourId : juce::TabbedButtonBar::tabTextColourId;
        auto& bar = button.getTabbedButtonBar();

        // An explicit colour on the bar wins, then one on this look-and-feel. Either replaces the
        // contrast colour entirely, including its disabled dimming.
        if (bar.isColourSpecified (textColourId))
            textColour = bar.findColour (textColourId);
        else if (isColourSpecified (textColourId))
            textColour = findColour (textColourId);

        const auto textArea = button.getTextArea().toFloat();
        const auto orientation = bar.getOrientation();
        const auto sideways = orientation == juce::TabbedButtonBar::TabsAtLeft || orientation == juce::TabbedButtonBar::TabsAtRight;
        // The text is laid out in an unrotated length × depth box and then turned into place for
        // side tabs.
        const auto length = sideways ? textArea.getHeight() : textArea.getWidth();
        const auto depth = sideways ? textArea.getWidth() : textArea.getHeight();

        auto font = defaultFamilyFont (0.55f * depth);
        font.setUnderline (button.hasKeyboardFocus (false));

        juce::AttributedString string;
        string.setJustification (juce::Justification::centred);
        string.setWordWrap (juce::AttributedString::byWord);
        string.append (button.getButtonText().trim(), font, textColour);

        juce::TextLayout layout;
        layout.createLayout (string, length);

        auto transform = juce::AffineTransform::translation (textArea.getX(), textArea.getY());

        // Tabs at the left rotate by −90° about (x, bottom), so the text reads bottom to top. Tabs
        // at the right rotate by +90° about (right, y), so it reads top to bottom.
        if (orientation == juce::TabbedButtonBar::TabsAtLeft)
            transform = juce::AffineTransform::rotation (-juce::MathConstants<float>::halfPi).translated (textArea.getX(), textArea.getBottom());
        else if (orientation == juce::TabbedButtonBar::TabsAtRight)
            transform = juce::AffineTransform::rotation (juce::MathConstants<float>::halfPi).translated (textArea.getRight(), textArea.getY());

        // Restores the graphics transform when the function returns, so the rotation does not leak
        // into later drawing.
        juce::Graphics::ScopedSaveState saved (g);
        g.addTransform (transform);
        layout.draw (g, { 0.0f, 0.0f, length, depth });
    }

    juce::Font LookNFeel::getTabButtonFont (juce::TabBarButton&, float)
    {
        // Fixed at bold 15, whatever the tab's height.
        return fontRegular15().boldened();
    }

    // Neither the bar background nor the area behind the front tab is painted, so the parent shows
    // through.
    void LookNFeel::drawTabbedButtonBarBackground (juce::TabbedButtonBar&, juce::Graphics&) {}
    void LookNFeel::drawTabAreaBehindFrontButton (juce::TabbedButtonBar&, juce::Graphics&, int, int) {}

    //==============================================================================
    void LookNFeel::drawTableHeaderBackground (juce::Graphics& g, juce::TableHeaderComponent& header)
    {
        g.setColour (schemeColour (header, colorid::backgroundtop));
        g.fillAll();

        // The column names are drawn in this colour.
        g.setColour (schemeColour (header, colorid::textmain));
    }

    void LookNFeel::drawTableHeaderColumn (juce::Graphics& g, juce::TableHeaderComponent&, const juce::String& columnName,
                                           int, int width, int height, bool, bool, int)
    {
        // Bold 13 in the colour currently set on `g`. The name is inset 4 px on each side, with
        // ligatures, and ellipsised when it is too long.
        g.setFont (defaultFamilyFont (13.0f, "Bold"));
        g.drawText (withLigatures (columnName),
                    juce::Rectangle<float> (4.0f, 0.0f, static_cast<float> (width - 8), static_cast<float> (height)),
                    juce::Justification::centredLeft, true);
    }

    //==============================================================================
    void LookNFeel::drawCallOutBoxBackground (juce::CallOutBox& box, juce::Graphics& g, const juce::Path& path, juce::Image&)
    {
        // Both colours are looked up on the box itself, so explicit colours on the box or its
        // parents come before this look-and-feel's table. The path is filled and stroked directly
        // on every call, without the cached image.
        g.setColour (box.findColour (calloutBackgroundColourId));
        g.fillPath (path);

        g.setColour (box.findColour (calloutOutlineColourId).withAlpha (static_cast<juce::uint8> (0x99)));
        // Thin 0.8-wide outline with mitered joins and butt ends.
        g.strokePath (path, juce::PathStrokeType (0.8f, juce::PathStrokeType::mitered, juce::PathStrokeType::butt));
    }

    // Space CallOutBox keeps between its content and its own edge.
    int LookNFeel::getCallOutBoxBorderSize (const juce::CallOutBox&) { return 20; }
} // namespace hvk
