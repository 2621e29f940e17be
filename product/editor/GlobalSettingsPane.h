#pragma once

#include "gui/look/PluginComponent.h"
#include "gui/editor/PluginEditor.h"
#include "gui/widgets/ComboBoxLargeItems.h"
#include "gui/widgets/IconButtonVT.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <optional>

/** The settings and about page: a 400 by 200 panel that the main editor shows
    over a blocker.

    The right half edits the process-wide settings of `globalparams` (tool-tips,
    GUI scale, redraw rate, colour scheme) through the processor's undo
    manager; the left half shows the product, its version and credits, and
    buttons that open the manual, the maker's update-check page and website.

    The boxes only show what the settings hold: opening the page writes
    nothing, and only a user's edit writes. Message thread only. */
class GlobalSettingsPane : public juce::Component,
                           public hvk::PluginComponent,
                           public juce::Button::Listener,
                           public juce::ComboBox::Listener
{
public:
    /** @param owner the editor that owns and shows this page; outlives it. */
    explicit GlobalSettingsPane (hvk::PluginEditor& owner);
    ~GlobalSettingsPane() override;

    /** Refills the colour-scheme list from the scheme files at every showing. */
    void visibilityChanged() override;
    void paint (juce::Graphics& g) override;
    void resized() override;

    /** Shows a changed `guiscale`, `guirate` or `guicolorscheme` in its box,
        without writing anything back. */
    void valueTreePropertyChanged (juce::ValueTree& tree, const juce::Identifier& property) override;

    void buttonClicked (juce::Button* button) override;

    /** A user's edit of a box, written through the undo manager. */
    void comboBoxChanged (juce::ComboBox* box) override;

    /** Hides the page: invisible and out of its parent (which still owns it). */
    void hide();

    /** Replaces each blank of every item's text with a thin space (U+2009), keeping its id. */
    static void applyThinSpaces (juce::ComboBox& box);

    //==============================================================================
    /** The scale a `guiscale` setting gives the editor, in whole percent as the
        box shows it: what the scaling wrapper makes of the setting (100 for a
        missing, corrupt or out-of-range value) within the box's 25..500. */
    static int displayedScalePercent (const juce::var& setting);

    /** The redraw rate a `guirate` setting gives, per second, in whole numbers
        within the box's 1..250. */
    static int displayedRedrawRate (const juce::var& setting);

    /** The value to write for text typed into the scale box (25..500) or the
        rate box (1..250): the number at the start of the text, clamped, and
        the minimum when the text starts with no number. Nothing for text that
        reads as NaN or infinity. */
    static std::optional<double> typedScalePercent (const juce::String& text);
    static std::optional<double> typedRedrawRate (const juce::String& text);

    /** The maker's update-check page, with the plug-in version as `v`. */
    static juce::URL updateCheckAddress();

    /** The maker's home page. */
    static juce::URL websiteAddress();

    /** Where the manual would be: "Quorlin Manual.pdf" in the data folder;
        an invalid file without data folder. */
    static juce::File manualFile();

    /** Opens a document or web address; the desktop's opener unless a test
        puts something else here. Returns whether it could start. */
    std::function<bool (const juce::String& target)> openTarget;

    //==============================================================================
    hvk::PluginEditor* editor = nullptr;
    juce::ValueTree globalParams;

    hvk::IconButtonVT closeButton { "new button" };
    juce::Label aboutLabel { "information text" };
    juce::ToggleButton tooltipsToggle { "new toggle button" };
    juce::TextButton updateButton { "new button" };
    juce::TextButton manualButton { "new button" };
    juce::Label titleLabel { "new label" };
    juce::Label versionLabel { "new label" };
    juce::TextButton websiteButton { "new button" };
    hvk::ComboBoxLargeItems guiScaleBox { "new combo box" };
    juce::Label guiScaleLabel { "new label" };
    hvk::ComboBoxLargeItems redrawRateBox { "new combo box" };
    juce::Label redrawRateLabel { "new label" };
    hvk::ComboBoxLargeItems colorSchemeBox { "new combo box" };
    juce::Label colorSchemeLabel { "new label" };

private:
    juce::UndoManager* getUndoManager() const;

    void buildChildren();
    void setColours();
    void showSetting (const juce::Identifier& property);
    void writeSetting (const juce::Identifier& property, const juce::var& value);
    void openManual();
    /** Tells the user that the chosen scheme does not load and stays unused. */
    void refuseScheme (const juce::String& name);

    juce::Font regularFont;
    juce::Font boldFont;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (GlobalSettingsPane)
};
