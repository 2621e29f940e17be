/*
 * Builds and runs the settings-and-about panel. The constructor creates and styles the child
 * controls, listens to the `globalparams` tree and shows the stored scale and rate without writing
 * them. Edits flow the other way: comboBoxChanged parses or checks a box's text and writes one
 * property through the processor's undo manager, and the tree listener then shows the stored value
 * again. Static helpers hold the clamping and display rules and the manual, update and website
 * targets, which are opened through the replaceable `openTarget`. Closing asks the owning editor
 * to drop its overlay, then detaches the panel from its parent.
 */
#include "editor/GlobalSettingsPane.h"

#include "core/AppDataFolder.h"
#include "core/Identifiers.h"
#include "core/PluginProcessor.h"
#include "gui/look/ColorIdentifiers.h"
#include "gui/look/Icons.h"
#include "platform/DesktopOpener.h"

#include <cmath>

namespace
{
    // Goes between number and percent sign in the scale box's text, and replaces every blank in
    // the items of both number boxes.
    const juce::String thinSpace = juce::String::charToString (0x2009);

    // What the boxes accept and show; the scale's upper limit of 500 is below the 800 % that
    // displayedScalePercent still treats as a valid setting.
    constexpr double minScalePercent = 25.0;
    constexpr double maxScalePercent = 500.0;
    constexpr double minRedrawRate = 1.0;
    constexpr double maxRedrawRate = 250.0;

    const juce::String tooltipsTip = "Display tooltips on many controls after hovering with the mouse pointer for a while.";
    const juce::String updateTip = "Launch your default browser to check online for updates to the plugin.";
    const juce::String manualTip = "Open the Quorlin manual in the default PDF reader.";
    const juce::String websiteTip = "Click to visit havelund.com in your default browser.";
    const juce::String scaleTip = "The scale at which to draw the user interface. On windows, tweaking this setting helps to work "
                                  "around scaling problems in various hosts. Changing the scale might lead to a bad window size. "
                                  "In that case reopen the plugin editor window. ";
    const juce::String rateTip = "The number of interface redraws per second. A slow computer might not be able to reach high "
                                 "rates. High refresh rates will only work well with small host audio buffer sizes.";
    const juce::String schemeTip = "Choose the dark or bright color scheme. Advanced users can create their own custom scheme "
                                   "as explained in the manual.";

    /** The number at the start of typed text, clamped; the minimum for text
        that starts with no number, nothing for NaN and infinities. */
    std::optional<double> typedValue (const juce::String& text, double minimum, double maximum)
    {
        // getDoubleValue reads the leading number and gives 0 for text without one, so "abc"
        // clamps to the minimum and "150 %" reads as 150.
        const auto value = text.getDoubleValue();
        if (! std::isfinite (value))
            return std::nullopt;

        // For the scale box, 1000 becomes 500 and 0 becomes 25.
        return juce::jlimit (minimum, maximum, value);
    }

    juce::String aboutText (const hvk::PluginEditor& editor)
    {
        return editor.getBuildInfoText() + "\n"
               + "(c) " + JucePlugin_Manufacturer + juce::Time::getCompilationDate().formatted (" %Y") + ", havelund.com\n"
               + "\n"
               + "code & design\n"
               + "the Havelund audio team\n"
               + "\n"
               + "Opus codec by the Xiph.Org Foundation";
    }
} // namespace

//==============================================================================
GlobalSettingsPane::GlobalSettingsPane (hvk::PluginEditor& owner)
    : openTarget (hvk::platform::openWithDesktop)
    , editor (&owner)
    , regularFont (juce::Font::getDefaultSansSerifFontName(), "Regular", 14.0f)
    , boldFont (juce::Font::getDefaultSansSerifFontName(), "Bold", 16.0f)
{
    ownerEditor = &owner;

    // Children are built before applyThinSpaces runs below, because that step rewrites the items
    // that buildChildren adds.
    buildChildren();

    aboutLabel.setText (aboutText (owner), juce::dontSendNotification);
    setOpaque (false);
    setSize (400, 200);

    applyThinSpaces (guiScaleBox);
    applyThinSpaces (redrawRateBox);

    // The listener goes on before the first showSetting calls and comes off in the destructor; any
    // later change to these properties reaches valueTreePropertyChanged.
    globalParams = getChildTree (hvk::id::globalparams);
    globalParams.addListener (this);

    // A change of `tooltips` moves the switch and a click writes it, through
    // the undo manager; nothing is written by merely referring to it.
    tooltipsToggle.getToggleStateValue().referTo (globalParams.getPropertyAsValue (hvk::id::tooltips, getUndoManager()));

    // Only scale and rate are shown here; the scheme box is filled and shown in visibilityChanged,
    // together with the list of scheme files.
    showSetting (hvk::id::guiscale);
    showSetting (hvk::id::guirate);

    setColours();
}

GlobalSettingsPane::~GlobalSettingsPane()
{
    // The toggle stops referring to the tree's property before the tree listener is removed and
    // the pane is torn down.
    tooltipsToggle.getToggleStateValue().referTo (juce::Value());
    globalParams.removeListener (this);
}

void GlobalSettingsPane::buildChildren()
{
    closeButton.addListener (this);
    // The close icon takes the button-content colour once, at construction; setColours does not
    // touch it.
    closeButton.setImages (hvk::createCloseIcon (juce::Colour (getColor (hvk::colorid::buttoncontent.getText()))).get());
    closeButton.iconMargin = 1.0f;
    // A default Colour is transparent black, so the button draws no face of its own.
    closeButton.setColour (juce::TextButton::buttonColourId, juce::Colour());

    aboutLabel.setFont (regularFont);
    aboutLabel.setJustificationType (juce::Justification::centredTop);
    aboutLabel.setEditable (false, false, false);

    tooltipsToggle.setButtonText ("tooltips");
    tooltipsToggle.setTooltip (tooltipsTip);

    updateButton.setTooltip (updateTip);
    updateButton.setButtonText ("update check..");
    updateButton.addListener (this);
    manualButton.setTooltip (manualTip);
    manualButton.setButtonText ("view manual..");
    manualButton.addListener (this);

    titleLabel.setText ("GLOBAL", juce::dontSendNotification);
    titleLabel.setFont (regularFont.withExtraKerningFactor (0.03f));
    titleLabel.setJustificationType (juce::Justification::centredLeft);
    titleLabel.setEditable (false, false, false);

    versionLabel.setFont (boldFont);
    versionLabel.setJustificationType (juce::Justification::centred);
    versionLabel.setEditable (false, false, false);
    versionLabel.setText (juce::String (JucePlugin_Manufacturer) + " " + JucePlugin_Name + " " + JucePlugin_VersionString,
                          juce::dontSendNotification);

    websiteButton.setTooltip (websiteTip);
    websiteButton.setButtonText ("Havelund website..");
    websiteButton.addListener (this);

    // The buttons draw no focus: focused by a click or Tab, they would take
    // the next Return unseen ("view manual.." from the redraw-rate box).
    for (auto* button : std::initializer_list<juce::Button*> { &tooltipsToggle, &updateButton, &manualButton, &websiteButton })
        button->setWantsKeyboardFocus (false);

    // Shared setup for the two editable number boxes: item ids run from 1 in list order, and the
    // nothing-selected text is one of the items.
    const auto setUpNumberBox = [this] (juce::ComboBox& box, const juce::String& tip, const juce::String& nothingSelected,
                                        const juce::StringArray& items) {
        box.setTooltip (tip);
        box.setEditableText (true);
        box.setJustificationType (juce::Justification::centred);
        box.setTextWhenNothingSelected (nothingSelected);
        box.setTextWhenNoChoicesAvailable ("(no choices)");
        box.addItemList (items, 1);
        box.addListener (this);
    };

    const auto setUpSettingLabel = [this] (juce::Label& label, const juce::String& text, const juce::String& tip) {
        label.setText (text, juce::dontSendNotification);
        label.setTooltip (tip);
        label.setFont (regularFont);
        label.setJustificationType (juce::Justification::centredRight);
        label.setEditable (false, false, false);
    };

    // The item texts still have ordinary blanks here; the constructor swaps them for thin spaces
    // afterwards.
    setUpNumberBox (guiScaleBox, scaleTip, "100 %", { "50 %", "75 %", "100 %", "125 %", "150 %", "200 %" });
    setUpSettingLabel (guiScaleLabel, "gui scale", scaleTip);
    setUpNumberBox (redrawRateBox, rateTip, "20", { "20", "30", "60" });
    setUpSettingLabel (redrawRateLabel, "redraw rate", rateTip);

    colorSchemeBox.setTooltip (schemeTip);
    // The scheme can only be picked from the list, which visibilityChanged fills with the scheme
    // files.
    colorSchemeBox.setEditableText (false);
    colorSchemeBox.setJustificationType (juce::Justification::centred);
    colorSchemeBox.setTextWhenNothingSelected ("bright");
    colorSchemeBox.setTextWhenNoChoicesAvailable ("(no choices)");
    colorSchemeBox.addItemList ({ "bright", "dark" }, 1);
    colorSchemeBox.addListener (this);
    setUpSettingLabel (colorSchemeLabel, "color scheme", schemeTip);

    for (auto* label : { &aboutLabel, &titleLabel, &versionLabel, &guiScaleLabel, &redrawRateLabel, &colorSchemeLabel })
    {
        label->setColour (juce::TextEditor::textColourId, juce::Colours::black);
        label->setColour (juce::TextEditor::backgroundColourId, juce::Colour());
    }

    for (auto* child : std::initializer_list<juce::Component*> { &closeButton, &aboutLabel, &tooltipsToggle, &updateButton,
                                                                 &manualButton, &titleLabel, &versionLabel, &websiteButton,
                                                                 &guiScaleBox, &guiScaleLabel, &redrawRateBox, &redrawRateLabel,
                                                                 &colorSchemeBox, &colorSchemeLabel })
        addAndMakeVisible (child);
}

void GlobalSettingsPane::setColours()
{
    // Each colour is looked up by id through getColor on every call, so running setColours again
    // picks up the current scheme.
    const auto colour = [this] (const hvk::StaticIdentifier& colorId) { return juce::Colour (getColor (colorId.getText())); };

    const auto buttonContent = colour (hvk::colorid::buttoncontent);
    const auto textMain = colour (hvk::colorid::textmain);

    versionLabel.setColour (juce::Label::textColourId, buttonContent);
    aboutLabel.setColour (juce::Label::textColourId, buttonContent);

    for (auto* button : { &updateButton, &manualButton, &websiteButton })
    {
        button->setColour (juce::TextButton::buttonColourId, colour (hvk::colorid::backgroundtop));
        button->setColour (juce::TextButton::textColourOnId, textMain);
        button->setColour (juce::TextButton::textColourOffId, textMain);
    }

    for (auto* label : { &titleLabel, &guiScaleLabel, &redrawRateLabel, &colorSchemeLabel })
        label->setColour (juce::Label::textColourId, textMain);

    tooltipsToggle.setColour (juce::ToggleButton::textColourId, textMain);
    tooltipsToggle.setColour (juce::TextButton::buttonColourId, colour (hvk::colorid::backgroundtopmost));

    for (auto* box : { &guiScaleBox, &redrawRateBox, &colorSchemeBox })
    {
        box->setColour (juce::ComboBox::textColourId, buttonContent);
        box->setColour (juce::ComboBox::arrowColourId, buttonContent);
        box->setColour (juce::ComboBox::backgroundColourId, colour (hvk::colorid::backgroundtopmost));
        box->setColour (juce::TextEditor::highlightedTextColourId, buttonContent);
    }
}

void GlobalSettingsPane::applyThinSpaces (juce::ComboBox& box)
{
    // Ids are kept, so lookups and selection by id still work; "100 %" becomes number, thin space,
    // percent sign.
    for (int i = 0; i < box.getNumItems(); ++i)
        box.changeItemText (box.getItemId (i), box.getItemText (i).replace (" ", thinSpace));
}

//==============================================================================
int GlobalSettingsPane::displayedScalePercent (const juce::var& setting)
{
    // The wrapper's rule: 25..800 % as given, anything else (0, missing,
    // corrupt) draws at 100 %.
    const auto percent = static_cast<double> (hvk::PluginProcessor::settingAsNumber (setting));
    // A setting of 0, 10 or a missing value gives 100, not 25; 600 passes as valid here, and the
    // clamp below then shows it as 500.
    const auto effective = (percent >= minScalePercent && percent <= 800.0) ? percent : 100.0;

    // The cast truncates, so 133.7 shows as 133.
    return static_cast<int> (juce::jlimit (minScalePercent, maxScalePercent, effective));
}

int GlobalSettingsPane::displayedRedrawRate (const juce::var& setting)
{
    // There is no fallback value here: a setting of 0 shows as 1, 1000 shows as 250, and fractions
    // are truncated.
    const auto rate = static_cast<double> (hvk::PluginProcessor::settingAsNumber (setting));
    return static_cast<int> (juce::jlimit (minRedrawRate, maxRedrawRate, rate));
}

std::optional<double> GlobalSettingsPane::typedScalePercent (const juce::String& text)
{
    return typedValue (text, minScalePercent, maxScalePercent);
}

std::optional<double> GlobalSettingsPane::typedRedrawRate (const juce::String& text)
{
    return typedValue (text, minRedrawRate, maxRedrawRate);
}

juce::URL GlobalSettingsPane::updateCheckAddress()
{
    return juce::URL ("https://havelund.com/updates/quorlin").withParameter ("v", JucePlugin_VersionString);
}

juce::URL GlobalSettingsPane::websiteAddress()
{
    return juce::URL (JucePlugin_ManufacturerWebsite);
}

juce::File GlobalSettingsPane::manualFile()
{
    const auto folder = hvk::getAppDataFolder();
    // Without a valid data folder the result is a default juce::File, which openManual treats as a
    // missing manual.
    if (! hvk::isValidFile (folder))
        return {};

    return folder.getChildFile ("Quorlin Manual.pdf");
}

//==============================================================================
void GlobalSettingsPane::showSetting (const juce::Identifier& property)
{
    // Shown only: a box's own change message would write the shown value
    // back, and opening the page must change no setting.
    if (property == hvk::id::guiscale)
        guiScaleBox.setText (juce::String (displayedScalePercent (globalParams[property])) + thinSpace + "%", juce::dontSendNotification);
    else if (property == hvk::id::guirate)
        redrawRateBox.setText (juce::String (displayedRedrawRate (globalParams[property])), juce::dontSendNotification);
    else if (property == hvk::id::guicolorscheme)
        colorSchemeBox.setText (globalParams[property].toString(), juce::dontSendNotification);
}

void GlobalSettingsPane::valueTreePropertyChanged (juce::ValueTree& tree, const juce::Identifier& property)
{
    // JUCE also reports changes of child trees to this callback; only the own properties of
    // globalparams are shown, and showSetting ignores every property but the three box settings.
    if (tree == globalParams)
        showSetting (property);
}

void GlobalSettingsPane::writeSetting (const juce::Identifier& property, const juce::var& value)
{
    // An invalid tree handle makes the edit a no-op, so nothing is written anywhere.
    if (globalParams.isValid())
        globalParams.setProperty (property, value, getUndoManager());
}

void GlobalSettingsPane::comboBoxChanged (juce::ComboBox* box)
{
    if (box == &guiScaleBox)
    {
        // The box text, such as "150" + thin space + "%", reads as 150; the write comes back
        // through valueTreePropertyChanged, which then reformats the box.
        if (const auto percent = typedScalePercent (guiScaleBox.getText()))
            writeSetting (hvk::id::guiscale, *percent);
    }
    else if (box == &redrawRateBox)
    {
        // Typing "300" writes 250, and "abc" writes 1.
        if (const auto rate = typedRedrawRate (redrawRateBox.getText()))
            writeSetting (hvk::id::guirate, *rate);
    }
    else if (box == &colorSchemeBox)
    {
        // Refilling the list also reports a change, with the scheme in use
        // shown again: only a different, real name is the user's choice.
        const auto name = colorSchemeBox.getText();
        if (name.isEmpty() || name == globalParams[hvk::id::guicolorscheme].toString())
            return;

        // A file listed as a scheme may have changed since: a broken one
        // would show the default colours and stay in the settings.
        if (editor != nullptr && editor->colorScheme != nullptr && ! editor->colorScheme->canLoadScheme (name))
        {
            // The box goes back to the stored scheme before the warning, so it shows only the
            // scheme in use.
            showSetting (hvk::id::guicolorscheme);
            refuseScheme (name);
            return;
        }

        writeSetting (hvk::id::guicolorscheme, name);
    }
}

void GlobalSettingsPane::refuseScheme (const juce::String& name)
{
    // The alert is asynchronous and has no callback: the method returns at once, and the single
    // button only dismisses the box.
    const auto options = juce::MessageBoxOptions()
                             .withIconType (juce::MessageBoxIconType::WarningIcon)
                             .withTitle ("Color scheme not readable.")
                             .withMessage ("\"" + name + "\" cannot be read as a color scheme, so the current scheme stays in use. "
                                                         "A scheme is an XML file in the ColorSchemes folder with one element per color, as the manual explains.")
                             .withButton (" OK ")
                             .withAssociatedComponent (this);

    juce::AlertWindow::showAsync (options, nullptr);
}

void GlobalSettingsPane::visibilityChanged()
{
    // Without an owning editor or its scheme manager, the list stays as buildChildren left it,
    // with "bright" and "dark".
    if (editor == nullptr || editor->colorScheme == nullptr)
        return;

    // Refilling replaces the list; showSetting then puts the stored name back as the box's text.
    editor->colorScheme->fillComboBox (colorSchemeBox);
    showSetting (hvk::id::guicolorscheme);
}

void GlobalSettingsPane::hide()
{
    // Made invisible as well, so that the next showing lists the scheme files anew.
    setVisible (false);

    // The parent keeps ownership; the editor's showGlobalSettings adds the pane back with
    // addAndMakeVisible.
    if (auto* parent = getParentComponent())
        parent->removeChildComponent (this);
}

//==============================================================================
void GlobalSettingsPane::buttonClicked (juce::Button* button)
{
    if (button == &closeButton)
    {
        // The overlay closes first, so the blocker is gone before the pane leaves its parent.
        if (editor != nullptr)
            editor->closeOverlay();

        hide();
    }
    else if (button == &updateButton)
    {
        // The success flag from openTarget is ignored; toString (true) keeps the query parameters
        // in the address.
        openTarget (updateCheckAddress().toString (true));
    }
    else if (button == &manualButton)
    {
        openManual();
    }
    else if (button == &websiteButton)
    {
        openTarget (websiteAddress().toString (true));
    }
}

void GlobalSettingsPane::openManual()
{
    // The file must be valid and must exist; otherwise a warning asks for a reinstall and nothing
    // is opened.
    const auto manual = manualFile();
    if (hvk::isValidFile (manual) && manual.existsAsFile())
    {
        openTarget (manual.getFullPathName());
        return;
    }

    const auto options = juce::MessageBoxOptions()
                             .withIconType (juce::MessageBoxIconType::WarningIcon)
                             .withTitle ("Manual pdf file not found.")
                             .withMessage ("Please run the Quorlin installer again to re-install the manual pdf to the right location.")
                             .withButton (" OK ")
                             .withAssociatedComponent (this);

    juce::AlertWindow::showAsync (options, nullptr);
}

//==============================================================================
juce::UndoManager* GlobalSettingsPane::getUndoManager() const
{
    // Null when there is no editor or its processor is not a PluginProcessor; setProperty then
    // writes without leaving an undo step.
    if (editor == nullptr)
        return nullptr;

    auto* processor = dynamic_cast<hvk::PluginProcessor*> (editor->getAudioProcessor());
    return processor != nullptr ? &processor->undoManager : nullptr;
}

//==============================================================================
void GlobalSettingsPane::paint (juce::Graphics& g)
{
    const auto width = static_cast<float> (getWidth());
    const auto height = static_cast<float> (getHeight());
    // 0.87 is the outline's stroke width. Shrinking by it and starting at half of it (0.435) keeps
    // the whole stroke inside the bounds.
    const auto innerWidth = juce::jmax (width - 0.87f, 0.0f);
    const auto innerHeight = juce::jmax (height - 0.87f, 0.0f);
    constexpr float corner = 6.0f;
    constexpr float edge = 0.435f;

    juce::Path left;
    // Rounded only on its left corners, it ends at 0.435 + 229.565 = 230, overlapping the right
    // part that starts at 228, so no gap shows between the two fills.
    left.addRoundedRectangle (edge, edge, 229.565f, innerHeight, corner, corner, true, false, true, false);
    g.setColour (juce::Colour (getColor (hvk::colorid::backgroundtopmost.getText())));
    g.fillPath (left);

    juce::Path right;
    // It ends at innerWidth + 0.435, the outline's right edge: at 400 pixels wide that is 399.565,
    // giving a width of 171.565.
    right.addRoundedRectangle (228.0f, edge, innerWidth + edge - 228.0f, innerHeight, corner, corner, false, true, false, true);
    g.setColour (juce::Colour (getColor (hvk::colorid::backgroundtop.getText())));
    g.fillPath (right);

    g.setColour (juce::Colour (getColor (hvk::colorid::backgroundbottommost.getText())));
    g.drawRoundedRectangle (edge, edge, innerWidth, innerHeight, corner, 0.87f);
}

void GlobalSettingsPane::resized()
{
    const auto w = getWidth();
    const auto h = getHeight();

    // The left column is a fixed 226 pixels wide; the about text takes the height between the
    // version line and the buttons, which is 137 at the 200-pixel size.
    versionLabel.setBounds (2, 6, 226, 25);
    aboutLabel.setBounds (2, 31, 226, h - 63);
    manualButton.setBounds (64, h - 54, 100, 18);
    websiteButton.setBounds (11, h - 30, 100, 18);
    updateButton.setBounds (117, h - 30, 100, 18);
    // The right-hand controls are placed from the right edge, so they follow a changed width.
    titleLabel.setBounds (w - 168, 10, 140, 17);
    closeButton.setBounds (w - 24, 4, 20, 20);
    tooltipsToggle.setBounds (w - 116, 49, 84, 18);
    guiScaleLabel.setBounds (w - 146, 86, 70, 17);
    guiScaleBox.setBounds (w - 76, 86, 64, 17);
    redrawRateLabel.setBounds (w - 171, 116, 95, 17);
    redrawRateBox.setBounds (w - 76, 116, 64, 17);
    colorSchemeLabel.setBounds (w - 171, 146, 95, 17);
    colorSchemeBox.setBounds (w - 76, 146, 64, 17);
}
