#pragma once

#include "gui/look/ColorScheme.h"

#include "core/StaticIdentifier.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>
#include <vector>

namespace hvk
{
    /** The framework's look-and-feel, one instance shared by every open editor
        of the process (the editor base creates it with the first editor, makes
        it JUCE's default and deletes it with the last one, whatever its
        reference count says).

        It serves the two embedded typefaces for the default font family and
        for the family "Mevola", and draws JUCE's standard widgets in the
        framework's style. Most colours come from the colour scheme of the
        editor that holds the widget; a widget outside every editor (an alert
        window, which Linux draws as a JUCE window of its own) gets the
        default scheme's colours instead, so it stays legible.

        The menu, combo-box, scrollbar, tab, table-header, call-out and
        tree-view overrides live in LookNFeelMenus.cpp. Message thread only. */
    class LookNFeel : public juce::LookAndFeel_V3,
                      public juce::ReferenceCountedObject
    {
    public:
        /** Colour ids of this look-and-feel's own table. */
        enum ColourIds
        {
            calloutBackgroundColourId = 0x70000000,
            calloutOutlineColourId = 0x70000001, ///< only its RGB is used: the outline is drawn at alpha 0x99
            tooltipBackgroundColourId = 0x70000002,
            tooltipTextColourId = 0x70000003,
            alertIconColourId = 0x70000004
        };

        /** Sets its own colour ids and the alert-window colours from the default scheme. */
        LookNFeel();
        ~LookNFeel() override;

        //==============================================================================
        // Scrollbars (LookNFeelMenus.cpp)
        bool areScrollbarButtonsVisible() override;
        void drawScrollbar (juce::Graphics&, juce::ScrollBar&, int x, int y, int width, int height,
                            bool isScrollbarVertical, int thumbStartPosition, int thumbSize,
                            bool isMouseOver, bool isMouseDown) override;
        juce::ImageEffectFilter* getScrollbarEffect() override;
        int getMinimumScrollbarThumbSize (juce::ScrollBar&) override;
        int getDefaultScrollbarWidth() override;
        int getScrollbarButtonSize (juce::ScrollBar&) override;

        /** Fonts of the embedded family (EmbeddedTypefaces::faceFor) resolve to
            regularTypeface or boldTypeface. Every other request, and any
            request whose face failed to load, goes to JUCE's own lookup.

            JUCE asks only its default look-and-feel (and caches the answer),
            so this serves fonts only while this instance is the default. */
        juce::Typeface::Ptr getTypefaceForFont (const juce::Font& font) override;

        //==============================================================================
        // Buttons
        void drawButtonBackground (juce::Graphics&, juce::Button&, const juce::Colour& backgroundColour,
                                   bool shouldDrawButtonAsHighlighted, bool shouldDrawButtonAsDown) override;

        /** Default family, "Regular", height round (min (0.8 × buttonHeight, 13)). */
        juce::Font getTextButtonFont (juce::TextButton&, int buttonHeight) override;
        void drawButtonText (juce::Graphics&, juce::TextButton&,
                             bool shouldDrawButtonAsHighlighted, bool shouldDrawButtonAsDown) override;
        int getTextButtonWidthToFitText (juce::TextButton&, int buttonHeight) override;
        void drawToggleButton (juce::Graphics&, juce::ToggleButton&,
                               bool shouldDrawButtonAsHighlighted, bool shouldDrawButtonAsDown) override;

        void drawTreeviewPlusMinusBox (juce::Graphics&, const juce::Rectangle<float>& area,
                                       juce::Colour backgroundColour, bool isOpen, bool isMouseOver) override;

        /** As JUCE's, with an icon that fits whole inside the column JUCE's
            layout leaves for it, in `alertIconColourId`. */
        void drawAlertBox (juce::Graphics&, juce::AlertWindow&, const juce::Rectangle<int>& textArea, juce::TextLayout&) override;

        /** Also gives the editor its selection and focus-outline colour from the scheme. */
        void fillTextEditorBackground (juce::Graphics&, int width, int height, juce::TextEditor&) override;

        /** A black folder outline, made on the first call and owned here. */
        const juce::Drawable* getDefaultFolderImage() override;

        //==============================================================================
        // Pop-up menus (LookNFeelMenus.cpp)
        void drawPopupMenuBackground (juce::Graphics&, int width, int height) override;
        void drawPopupMenuBackgroundWithOptions (juce::Graphics&, int width, int height,
                                                 const juce::PopupMenu::Options&) override;
        void drawPopupMenuItem (juce::Graphics&, const juce::Rectangle<int>& area,
                                bool isSeparator, bool isActive, bool isHighlighted, bool isTicked, bool hasSubMenu,
                                const juce::String& text, const juce::String& shortcutKeyText,
                                const juce::Drawable* icon, const juce::Colour* textColourToUse) override;
        void drawPopupMenuSectionHeader (juce::Graphics&, const juce::Rectangle<int>& area,
                                         const juce::String& sectionName) override;
        juce::Font getPopupMenuFont() override;

        /** A negative standard height is asked for section headers. */
        void getIdealPopupMenuItemSize (const juce::String& text, bool isSeparator, int standardMenuItemHeight,
                                        int& idealWidth, int& idealHeight) override;
        int getPopupMenuBorderSize() override;

        //==============================================================================
        // Combo boxes, labels, slider text boxes
        void drawComboBox (juce::Graphics&, int width, int height, bool isButtonDown,
                           int buttonX, int buttonY, int buttonW, int buttonH, juce::ComboBox&) override;
        juce::Font getComboBoxFont (juce::ComboBox&) override;
        juce::Label* createComboBoxTextBox (juce::ComboBox&) override;
        void positionComboBoxText (juce::ComboBox&, juce::Label&) override;

        void drawLabel (juce::Graphics&, juce::Label&) override;

        /** The label's font; a bold one under 22 high without extra kerning gets 0.03. */
        juce::Font getLabelFont (juce::Label&) override;

        juce::Label* createSliderTextBox (juce::Slider&) override;

        //==============================================================================
        // Tool-tips
        juce::Rectangle<int> getTooltipBounds (const juce::String& tipText, juce::Point<int> screenPos,
                                               juce::Rectangle<int> parentArea) override;
        void drawTooltip (juce::Graphics&, const juce::String& text, int width, int height) override;

        //==============================================================================
        // Tab bars, table headers, call-out boxes (LookNFeelMenus.cpp)
        int getTabButtonSpaceAroundImage() override;
        int getTabButtonOverlap (int tabDepth) override;
        int getTabButtonBestWidth (juce::TabBarButton&, int tabDepth) override;
        juce::Rectangle<int> getTabButtonExtraComponentBounds (const juce::TabBarButton&, juce::Rectangle<int>& textArea,
                                                               juce::Component& extraComponent) override;
        void drawTabButton (juce::TabBarButton&, juce::Graphics&, bool isMouseOver, bool isMouseDown) override;
        juce::Font getTabButtonFont (juce::TabBarButton&, float height) override;
        void drawTabbedButtonBarBackground (juce::TabbedButtonBar&, juce::Graphics&) override;
        void drawTabAreaBehindFrontButton (juce::TabbedButtonBar&, juce::Graphics&, int w, int h) override;

        void drawTableHeaderBackground (juce::Graphics&, juce::TableHeaderComponent&) override;
        void drawTableHeaderColumn (juce::Graphics&, juce::TableHeaderComponent&, const juce::String& columnName,
                                    int columnId, int width, int height, bool isMouseOver, bool isMouseDown,
                                    int columnFlags) override;

        void drawCallOutBoxBackground (juce::CallOutBox&, juce::Graphics&, const juce::Path&, juce::Image& cachedImage) override;
        int getCallOutBoxBorderSize (const juce::CallOutBox&) override;

        //==============================================================================
        /** One piece of a tool-tip text: the tool-tip's "**" markers switch
            between regular and bold, starting regular, and are not drawn. */
        struct TooltipRun
        {
            juce::String text;
            bool bold = false;

            bool operator== (const TooltipRun& other) const { return text == other.text && bold == other.bold; }
        };

        /** The pieces between the markers, empty ones included (each still
            switches the style). */
        static std::vector<TooltipRun> splitTooltipRuns (const juce::String& text);

        /** The tool-tip text laid out at most 250 wide, 13 high, in `colour`. */
        static juce::TextLayout layoutTooltipText (const juce::String& text, juce::Colour colour);

        /** The text as drawn on labels, buttons and table headers: "fi" and
            "fl" become the ligature characters U+FB01 and U+FB02. */
        static juce::String withLigatures (const juce::String& text);

        //==============================================================================
        /** The folder icon, made on first use; null until then. */
        std::unique_ptr<juce::DrawablePath> folderImage;

        /** The embedded Book and Bold faces, each wrapped so that characters
            it lacks are drawn from installed fonts (FallbackTypeface); null
            until the editor base loads them. */
        juce::Typeface::Ptr regularTypeface;
        juce::Typeface::Ptr boldTypeface;

    private:
        /** The colour of the editor that holds `widget`; the default scheme's
            when no editor holds it. */
        juce::Colour schemeColour (const juce::Component& widget, const StaticIdentifier& colorId) const;

        /** The framework's palette, for widgets outside every editor. */
        const ColorScheme defaultScheme { juce::File() };

        JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (LookNFeel)
    };
} // namespace hvk
