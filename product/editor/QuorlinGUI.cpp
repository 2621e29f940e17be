/*
 * Main editor of the plug-in. It builds the header (settings button, preset section, undo and
 * redo, enable switch), the knob column and the frequency view, and binds the controls to the
 * `params` tree through the processor's undo manager. It listens to that undo manager to enable
 * undo and redo, listens to `globalparams` to rebuild itself when the colour scheme changes, and
 * polls host bypass ten times a second. The settings pane is owned here and shown over a blocker;
 * closeOverlay and the pane's hide take the two down. A scheme change replaces this editor inside
 * its scaling wrapper asynchronously and carries over whether settings were showing.
 */
#include "editor/QuorlinGUI.h"
#include "editor/FrequencyViewHelpers.h"

#include "processor/QuorlinAudioProcessor.h"
#include "processor/QuorlinIdentifiers.h"
#include "processor/QuorlinRanges.h"

#include "core/AppDataFolder.h"
#include "core/GlobalRanges.h"
#include "core/Identifiers.h"
#include "gui/look/ColorIdentifiers.h"
#include "gui/look/FontHelpers.h"
#include "gui/look/Icons.h"
#include "gui/editor/ScalablePluginEditor.h"

#include <cmath>

namespace
{
    /** The command key's name in shortcut texts: Cmd is Ctrl on this platform. */
#if JUCE_MAC
    const juce::String commandKeyName = "Cmd";
#else
    const juce::String commandKeyName = "Ctrl";
#endif

    const juce::String settingsTip = "Click to open the plugin settings and info page.";
    const juce::String listenTip = "Listen to the signal the algorithm extracts from the input. \n\n"
                                   "This is the audio that normally gets added during processing.";
    const juce::String enableTip = "Enable audio processing. When disabled, the audio goes through the plugin unaltered. "
                                   "Supported hosts hook up plugin bypass to this button.";
    const juce::String resolutionTip = "Use this knob to tweak what gets extracted from the detection algorithm. \n\n"
                                       "It defines the threshold at which parts of the signal are considered to be masked "
                                       "by other information. The higher resolution is, the more \"hidden\" the extracted "
                                       "signal was before the process.\n \n"
                                       "Makeup gain is applied automatically based on this value to keep the level constant.";
    const juce::String gainTip = "This gain is applied to the detected masked signal before it is mixed to the output.";

    /** How long a snapshot's message stays, in milliseconds. */
    constexpr int snapshotNoticeMs = 6000;

    /** A band point nearer than this (pixels) is the one under the mouse. */
    constexpr float bandHoverDistance = 10.0f;

    /** Whether a key is the given letter, in either case. */
    bool isLetter (const juce::KeyPress& key, char letter)
    {
        const auto code = key.getKeyCode();
        // The letter is lowered once; key codes up to 255 are lowered too, so the codes of both
        // 'Z' and 'z' match 'z'.
        const auto lower = static_cast<int> (juce::CharacterFunctions::toLowerCase (static_cast<juce::juce_wchar> (letter)));

        return code == lower
               || (code <= 255 && static_cast<int> (juce::CharacterFunctions::toLowerCase (static_cast<juce::juce_wchar> (code))) == lower);
    }

    bool hasExactly (const juce::KeyPress& key, int modifierFlags)
    {
        // Mouse buttons are dropped so a held button does not spoil the match; any extra modifier,
        // such as Shift with Cmd-Z, makes it false, and that is what tells undo from redo.
        return key.getModifiers().withoutMouseButtons().getRawFlags() == modifierFlags;
    }

    void setParameterId (juce::Component& component, int index)
    {
        component.getProperties().set (hvk::id::parameterid, index);
    }

    void styleCaption (juce::Label& caption, const juce::String& text, const juce::String& tip, int parameterIndex)
    {
        caption.setText (text, juce::dontSendNotification);
        caption.setTooltip (tip);
        caption.setFont (hvk::fontRegular13());
        caption.setJustificationType (juce::Justification::centred);
        caption.setEditable (false, false, false);
        caption.setColour (juce::TextEditor::backgroundColourId, juce::Colour());
        caption.setColour (juce::TextEditor::textColourId, juce::Colours::black);
        setParameterId (caption, parameterIndex);
    }

    void styleKnob (juce::Slider& knob, const juce::String& tip, int parameterIndex)
    {
        knob.setTooltip (tip);
        // Range 0..1 with no interval, so the knob moves continuously.
        knob.setRange (0.0, 1.0, 0.0);
        knob.setSliderStyle (juce::Slider::RotaryHorizontalVerticalDrag);
        knob.setTextBoxStyle (juce::Slider::NoTextBox, false, 80, 20);
        setParameterId (knob, parameterIndex);
    }
} // namespace

//==============================================================================
QuorlinGUI::QuorlinGUI (QuorlinAudioProcessor& processorToEdit)
    : hvk::PluginEditor (processorToEdit)
    , productColoursRegistered (registerProductColours())
    , quorlinProcessor (processorToEdit)
{
    // registerProductColours has already run in the initialiser list, so the product colours exist
    // before the children are built and before the scheme, which may override them, is loaded.
    buildChildren();

    // bindControls reads this handle, so it must be set before the controls are bound.
    paramsTree = hvk::DataTree (dataTree.getChildWithName (hvk::id::params), &processorToEdit.undoManager);

    presetManager = std::make_unique<hvk::PresetGUIManager> (dataTree, juce::String(), "qrlnpreset",
                                                             hvk::PresetGUIManager::FeatureLevel::Full,
                                                             hvk::getAppDataSubfolder ("Presets"),
                                                             hvk::id::loadprogram, hvk::id::exportprogram);

    // Created once and kept as a hidden child; showGlobalSettings only makes it visible and
    // centres it.
    settingsPane = std::make_unique<GlobalSettingsPane> (*this);
    addChildComponent (*settingsPane);

    // A click on the product name reaches the transparent settings button under it.
    productNameLabel.setInterceptsMouseClicks (false, false);

    undoButton.setTooltip ("**Undo** the last step.\nShortcut: " + commandKeyName + "-Z");
    redoButton.setTooltip ("**Redo** the last undo step.\nShortcut: Shift-" + commandKeyName + "-Z, " + commandKeyName + "-Y");

    setSize (600, 250);
    setOpaque (true);

    // A click anywhere in the editor gives it the keys, so that its shortcuts
    // work once the user has clicked into it, as in any window.
    setWantsKeyboardFocus (true);

    // The scheme file may override the product colours like any other.
    globalParamsTree = dataTree.getChildWithName (hvk::id::globalparams);
    colorScheme->loadScheme (globalParamsTree[hvk::id::guicolorscheme].toString());
    // The listener goes on after this first load, so only later scheme changes lead to
    // postRebuild.
    globalParamsTree.addListener (this);

    // The icons take the button-content colour of the scheme just loaded, so this step must follow
    // loadScheme.
    setIcons();

    processorToEdit.undoManager.addChangeListener (this);
    // Sets the first enabled state; later changes come from the undo manager's change messages.
    updateUndoButtons();

    undoButton.onClick = [this] { onUndoClicked(); };
    redoButton.onClick = [this] { onRedoClicked(); };
    settingsButton.onClick = [this] { showGlobalSettings(); };
    gearButton.onClick = settingsButton.onClick;
    gearButton.hoverTarget = &settingsButton;

    bindControls();

    // Caption colours are set after the scheme load rather than in buildChildren.
    for (auto* caption : { &resolutionLabel, &gainLabel, &deltaLabel })
        caption->setColour (juce::Label::textColourId, juce::Colour (getColor (hvk::colorid::textmain.getText())));
}

QuorlinGUI::~QuorlinGUI()
{
    // The listeners come off first, so no callback reaches a half-destroyed editor.
    quorlinProcessor.undoManager.removeChangeListener (this);
    globalParamsTree.removeListener (this);

    // The pane and blocker reach into this editor while they go.
    guiBlocker.reset();
    settingsPane.reset();
}

std::unique_ptr<juce::AudioProcessorEditor> QuorlinGUI::createScaledEditor (QuorlinAudioProcessor& processorToEdit)
{
    // What the host gets: a scaling wrapper that owns a new editor of this class; rebuildEditor
    // later swaps that inner editor.
    return std::make_unique<hvk::ScalablePluginEditor> (processorToEdit, std::make_unique<QuorlinGUI> (processorToEdit), false);
}

bool QuorlinGUI::registerProductColours()
{
    // Returns true only so that it can initialise productColoursRegistered, which makes it run
    // during construction.
    colorScheme->setColor (QuorlinIdentifiers::spectrum.getText(), 0x801c6bb8);
    colorScheme->setColorOkhsl (QuorlinIdentifiers::eqline.getText(), 68, 100, 76, 255);
    colorScheme->setColorOkhsl (QuorlinIdentifiers::eqglow.getText(), 68, 100, 76, 89);
    return true;
}

void QuorlinGUI::buildChildren()
{
    const auto colour = [this] (const hvk::StaticIdentifier& colorId) { return juce::Colour (getColor (colorId.getText())); };

    settingsButton.setButtonText ({});
    settingsButton.setTooltip (settingsTip);
    // Like every button here it draws no focus, so it takes none: Return
    // and Space never press it unseen.
    settingsButton.setWantsKeyboardFocus (false);
    // Zero-alpha colours in JUCE's ARGB form: the button draws nothing and only catches clicks
    // over the gear and the product name.
    settingsButton.setColour (juce::TextButton::buttonColourId, juce::Colour (0x00ffffff));
    settingsButton.setColour (juce::TextButton::buttonOnColourId, juce::Colour (0x004444ff));

    productNameLabel.setText (JucePlugin_Name, juce::dontSendNotification);
    productNameLabel.setFont (juce::Font (juce::Font::getDefaultSansSerifFontName(), "Bold", 23.0f));
    productNameLabel.setJustificationType (juce::Justification::centredLeft);
    productNameLabel.setEditable (false, false, false);
    productNameLabel.setColour (juce::Label::textColourId, colour (hvk::colorid::texttitle));

    gearButton.setTooltip (settingsTip);
    gearButton.setColour (juce::TextButton::buttonColourId, juce::Colour());

    for (auto* button : { &undoButton, &redoButton })
        button->setColour (juce::TextButton::buttonColourId, juce::Colour());
    undoButton.setButtonText ("U");
    redoButton.setButtonText ("R");

    listenButton.setButtonText ("s");
    listenButton.setTooltip (listenTip);
    setParameterId (listenButton, QuorlinAudioProcessor::listenParam);
    listenButton.setColour (juce::TextButton::buttonColourId, colour (hvk::colorid::backgroundtopmost));
    listenButton.setColour (juce::TextButton::buttonOnColourId, colour (hvk::colorid::selectionmain));
    listenButton.setColour (juce::TextButton::textColourOffId, colour (hvk::colorid::buttoncontent));
    listenButton.setColour (juce::TextButton::textColourOnId, colour (hvk::colorid::buttoncontent));

    enableButton.setButtonText ("E");
    enableButton.setTooltip (enableTip);
    setParameterId (enableButton, QuorlinAudioProcessor::bypassParam);
    enableButton.setColour (juce::TextButton::buttonColourId, colour (hvk::colorid::backgroundtop));

    styleKnob (resolutionKnob, resolutionTip, QuorlinAudioProcessor::resolutionParam);
    styleCaption (resolutionLabel, "resolution", resolutionTip, QuorlinAudioProcessor::resolutionParam);
    styleKnob (gainKnob, gainTip, QuorlinAudioProcessor::gainParam);
    styleCaption (gainLabel, "gain", gainTip, QuorlinAudioProcessor::gainParam);
    styleCaption (deltaLabel, "delta", listenTip, QuorlinAudioProcessor::listenParam);

    // Only the right edge has a border: the left column's separator is painted.
    frequencyView.borderRight = true;
    frequencyView.borderLeft = false;
    frequencyView.borderTop = false;
    frequencyView.borderBottom = false;
    frequencyView.repaint();

    snapshotNotice.setFont (hvk::fontRegular13());
    snapshotNotice.setJustificationType (juce::Justification::centredLeft);
    snapshotNotice.setColour (juce::Label::textColourId, colour (hvk::colorid::textmain));
    snapshotNotice.setColour (juce::Label::backgroundColourId, colour (hvk::colorid::backgroundtop));

    for (auto* child : std::initializer_list<juce::Component*> { &settingsButton, &productNameLabel, &gearButton, &presetSection,
                                                                 &undoButton, &redoButton, &listenButton, &enableButton,
                                                                 &resolutionKnob, &resolutionLabel, &gainKnob, &gainLabel,
                                                                 &frequencyView, &deltaLabel })
        addAndMakeVisible (child);

    // Added hidden; showSnapshotNotice makes it visible.
    addChildComponent (snapshotNotice);
}

void QuorlinGUI::setIcons()
{
    const auto content = juce::Colour (getColor (hvk::colorid::buttoncontent.getText()));

    // One icon factory serves both buttons, told apart by its first argument.
    undoButton.setImages (hvk::createUndoIcon (false, content).get());
    redoButton.setImages (hvk::createUndoIcon (true, content).get());
    enableButton.setImages (hvk::createPowerIcon (content).get());
    listenButton.setImages (hvk::createListenIcon (content).get());

    undoButton.iconMargin = 1.0f;
    redoButton.iconMargin = 1.0f;
    enableButton.iconMargin = 1.5f;
    listenButton.iconMargin = 2.0f;
}

void QuorlinGUI::bindControls()
{
    auto* undoManager = &quorlinProcessor.undoManager;

    // Each control writes through the processor's undo manager, so a knob move becomes an undo
    // step that updateUndoButtons then reflects.
    resolutionKnob.attachToProperty (paramsTree.tree, QuorlinIdentifiers::resolution, &hvk::pr::percent, undoManager);
    // Alt-click goes to the middle of the scale, not to the parameter's default of 75.
    resolutionKnob.hasResetValue = true;
    resolutionKnob.resetValue = 50.0;

    gainKnob.attachToProperty (paramsTree.tree, hvk::id::gain, &bandGainRange, undoManager);

    listenButton.setClickingTogglesState (true);
    listenButton.attachToProperty (paramsTree.tree, QuorlinIdentifiers::listenmasked, undoManager);

    enableButton.setClickingTogglesState (true);
    enableButton.onClick = [this] { onEnableClicked(); };
    // The plug-in's own bypass reaches onBypassChanged through the tree; host bypass is read by
    // polling, ten times a second.
    paramsTree.watchProperty (hvk::id::bypass, [this] (const juce::var& value) { onBypassChanged (value); });
    hostBypassWatch.onTick = [this] { updateEnableButton(); };
    hostBypassWatch.startTimerHz (10);
}

//==============================================================================
void QuorlinGUI::paint (juce::Graphics& g)
{
    const auto width = static_cast<float> (getWidth());
    const auto height = static_cast<float> (getHeight());
    const auto fill = [&] (const hvk::StaticIdentifier& colorId, float x, float y, float w, float h) {
        g.setColour (juce::Colour (getColor (colorId.getText())));
        g.fillRect (x, y, w, h);
    };

    // Painted in layers. The dark separator strips go first; the header band then covers all of
    // the horizontal strip but the row from 27 to 28, and the column and display fills leave only
    // x 74..75 of the vertical strip showing.
    fill (hvk::colorid::backgroundbottom, -2.0f, 26.0f, width + 4.0f, 4.0f);
    fill (hvk::colorid::backgroundbottom, 72.0f, 26.0f, 4.0f, height - 24.0f);
    fill (hvk::colorid::backgroundmiddle, -2.0f, 0.0f, width + 4.0f, 27.0f);
    fill (hvk::colorid::backgroundtop, 0.0f, 28.0f, 74.0f, height - 28.0f);
    fill (hvk::colorid::dispbackground, 75.0f, 28.0f, width - 75.0f, height - 28.0f);
}

void QuorlinGUI::resized()
{
    const auto w = getWidth();
    const auto h = getHeight();

    settingsButton.setBounds (0, 1, 140, 26);
    gearButton.setBounds (3, 3, 22, 22);
    productNameLabel.setBounds (22, 0, 125, 26);

    // Laid out once at its own place first, so that its name label has its
    // final bounds; then moved so that the preset name sits in the middle.
    presetSection.setBounds (0, 5, 220, 18);
    const auto& name = *presetSection.nameLabel;
    // With width 600 and a name label at x 50 that is 120 wide, x = 300 - 50 - 60 = 190, which
    // puts the label's centre at 300.
    presetSection.setBounds (w / 2 - name.getX() - name.getWidth() / 2, 5, 220, 18);

    // Undo and redo follow the preset section, so they move with it.
    undoButton.setBounds (presetSection.getRight() + 4, 4, 20, 20);
    redoButton.setBounds (undoButton.getRight(), 4, 20, 20);
    enableButton.setBounds (w - 24, 4, 20, 20);
    // The same 75, 28 origin as the display fill in paint.
    frequencyView.setBounds (75, 28, w - 75, h - 28);
    resolutionLabel.setBounds (1, 108, 72, 20);
    resolutionKnob.setBounds (12, 126, 50, 50);
    gainLabel.setBounds (1, 35, 72, 20);
    gainKnob.setBounds (12, 53, 50, 50);
    deltaLabel.setBounds (1, 189, 72, 20);
    listenButton.setBounds (25, 207, 24, 24);

    snapshotNotice.setBounds (79, h - 22, w - 83, 18);

    // The blocker and the pane follow a resize only while they are shown.
    if (guiBlocker != nullptr)
        guiBlocker->setBounds (getLocalBounds());

    if (isShowingSettings())
        settingsPane->setCentrePosition (getLocalBounds().getCentre());
}

//==============================================================================
bool QuorlinGUI::keyPressed (const juce::KeyPress& key)
{
    using juce::ModifierKeys;
    // commandModifier is Cmd on macOS and Ctrl elsewhere, matching commandKeyName in the tooltips.
    const auto command = ModifierKeys::commandModifier;

    if (isLetter (key, 'z') && hasExactly (key, command))
    {
        onUndoClicked();
        return true;
    }

    if ((isLetter (key, 'z') && hasExactly (key, command | ModifierKeys::shiftModifier))
        || (isLetter (key, 'y') && hasExactly (key, command)))
    {
        onRedoClicked();
        return true;
    }

    // Ctrl+S is the host's own save key on this platform and must reach it.
    if (isLetter (key, 's') && hasExactly (key, ModifierKeys::ctrlModifier | ModifierKeys::altModifier))
    {
        writeSnapshot();
        return true;
    }

    // Unhandled keys return false, so they go on to the parent and the host.
    return false;
}

juce::File QuorlinGUI::snapshotFile()
{
    // A fixed name in the user's pictures folder; writeSnapshot works out a numbered sibling when
    // that file exists.
    return juce::File::getSpecialLocation (juce::File::userPicturesDirectory).getChildFile ("Quorlin.pdf");
}

juce::Result QuorlinGUI::writeSnapshot()
{
    const auto target = snapshotFile();

    // The name renderToPdf will pick: the file itself, or its numbered sibling.
    const auto written = target.exists() ? target.getNonexistentSibling (true) : target;

    // renderToPdf gets the plain target path; the notice reports the name chosen above.
    const auto result = renderToPdf (*this, target.getFullPathName());

    if (result.failed())
        showSnapshotNotice ("Snapshot not written: " + result.getErrorMessage());
    else
        showSnapshotNotice ("Snapshot written to " + written.getFullPathName());

    return result;
}

void QuorlinGUI::showSnapshotNotice (const juce::String& text)
{
    snapshotNotice.setText (text, juce::dontSendNotification);
    snapshotNotice.setTooltip (text);
    snapshotNotice.setVisible (true);
    snapshotNotice.toFront (false);

    // The SafePointer guards against the label being deleted with its editor during the six
    // seconds.
    juce::Component::SafePointer<juce::Label> notice (&snapshotNotice);
    juce::Timer::callAfterDelay (snapshotNoticeMs, [notice, text] {
        // A later snapshot's message keeps its own time.
        if (notice != nullptr && notice->getText() == text)
            notice->setVisible (false);
    });
}

//==============================================================================
int QuorlinGUI::bandParameterNear (const std::vector<std::pair<float, float>>& bandPoints, int mouseX)
{
    const auto nearest = findNearestBand (bandPoints, static_cast<float> (mouseX));

    // The negated < also rejects a NaN distance, and with no dots the band is -1. With dots at 100
    // and 130 and the mouse at 108, band 0 is 8 pixels away, under 10, so the first band parameter
    // is returned.
    if (nearest.band < 0 || ! (nearest.distance < bandHoverDistance))
        return -1;

    return QuorlinAudioProcessor::firstBandParam + nearest.band;
}

int QuorlinGUI::getControlParameterIndex (juce::Component& component)
{
    if (&component == &frequencyView)
    {
        // The mouse's screen position in the view's coordinates; only x is used, because band dots
        // are matched along the width.
        const auto mouse = frequencyView.getLocalPoint (nullptr, juce::Desktop::getInstance().getMainMouseSource().getScreenPosition());
        return bandParameterNear (frequencyView.bandPoints, juce::roundToInt (mouse.x));
    }

    return hvk::PluginEditor::getControlParameterIndex (component);
}

//==============================================================================
void QuorlinGUI::changeListenerCallback (juce::ChangeBroadcaster* source)
{
    // Only the undo manager is listened to; any other broadcaster is ignored.
    if (source == &quorlinProcessor.undoManager)
        updateUndoButtons();
}

void QuorlinGUI::updateUndoButtons()
{
    undoButton.setEnabled (quorlinProcessor.undoManager.canUndo());
    redoButton.setEnabled (quorlinProcessor.undoManager.canRedo());
}

void QuorlinGUI::onUndoClicked()
{
    quorlinProcessor.undoManager.undo();
}

void QuorlinGUI::onRedoClicked()
{
    quorlinProcessor.undoManager.redo();
}

void QuorlinGUI::onEnableClicked()
{
    auto& params = paramsTree.tree;
    if (! params.isValid())
        return;

    // While the host bypasses the plug-in the switch shows that, and a
    // click could change nothing the user sees: it writes nothing, so it
    // leaves no undo step either.
    if (quorlinProcessor.isHostBypassing())
    {
        updateEnableButton();
        return;
    }

    // The click has already toggled the button; updateEnableButton then sets it from the stored
    // value, so button and setting cannot drift apart.
    const auto bypassed = static_cast<bool> (params[hvk::id::bypass]);
    params.setProperty (hvk::id::bypass, ! bypassed, paramsTree.undoManager);
    updateEnableButton();
}

void QuorlinGUI::onBypassChanged (const juce::var&)
{
    updateEnableButton();
}

void QuorlinGUI::updateEnableButton()
{
    const bool ownBypass = paramsTree.tree.isValid() && static_cast<bool> (paramsTree.tree[hvk::id::bypass]);
    // The switch is lit only when neither the plug-in's own bypass nor the host's is on: with own
    // bypass off and the host bypassing, it shows off.
    const bool enabled = ! (ownBypass || quorlinProcessor.isHostBypassing());

    // Set without notification, so onClick does not run and write bypass again.
    if (enableButton.getToggleState() != enabled)
        enableButton.setToggleState (enabled, juce::dontSendNotification);
}

//==============================================================================
bool QuorlinGUI::isShowingSettings() const
{
    // Showing means attached to a parent and visible; the pane's hide clears both.
    return settingsPane != nullptr && settingsPane->getParentComponent() != nullptr && settingsPane->isVisible();
}

void QuorlinGUI::showGlobalSettings()
{
    // A blocker is made at the first showing and again after each closeOverlay, which deletes it.
    if (guiBlocker == nullptr)
        guiBlocker = std::make_unique<hvk::GUIBlocker>();

    // The blocker is added before the pane, so the pane lies above it; toFront below makes sure of
    // that.
    addAndMakeVisible (*guiBlocker);
    addAndMakeVisible (*settingsPane);

    guiBlocker->setBounds (getLocalBounds());
    settingsPane->setCentrePosition (getLocalBounds().getCentre());
    settingsPane->toFront (true);

    // The click handler is set again at each showing, on the blocker that may just have been made.
    guiBlocker->onClick = [this] { onBlockerClicked(); };
}

void QuorlinGUI::onBlockerClicked()
{
    // closeOverlay deletes the blocker that runs this: read everything first.
    auto* pane = settingsPane.get();
    if (pane == nullptr || ! pane->isVisible())
        return;

    // Usually this editor itself; the call goes to whichever editor hosts the pane.
    auto* editor = pane->findParentComponentOfClass<hvk::PluginEditor>();
    if (editor != nullptr)
        editor->closeOverlay();

    // The blocker is deleted by now; only the pane, read before, is touched.
    pane->hide();
}

void QuorlinGUI::closeOverlay()
{
    if (guiBlocker == nullptr)
        return;

    // Also called from the blocker's own click, which touches nothing of the
    // blocker after its callback returns.
    removeChildComponent (guiBlocker.get());
    guiBlocker.reset();
}

void QuorlinGUI::frameUpdate()
{
    if (frequencyView.isVisible())
        frequencyView.flushMouseGuides();

    gearButton.animationTick();
}

//==============================================================================
void QuorlinGUI::valueTreePropertyChanged (juce::ValueTree& tree, const juce::Identifier& property)
{
    // The base editor handles every change first.
    hvk::PluginEditor::valueTreePropertyChanged (tree, property);

    // The change arrives once through each handle on globalparams; one rebuild is enough.
    if (tree == globalParamsTree && property == hvk::id::guicolorscheme)
        postRebuild();
}

void QuorlinGUI::postRebuild()
{
    // At most one rebuild is queued; the flag stays set in this editor, which the rebuild
    // replaces.
    if (rebuildPending)
        return;

    rebuildPending = true;

    // Everything the rebuild needs is copied now, because this editor may be gone when the call
    // runs: only the wrapper is held by SafePointer, and the old editor's address is kept just for
    // comparison.
    juce::Component::SafePointer<juce::Component> wrapper (getParentComponent());
    auto* processorToEdit = &quorlinProcessor;
    auto* formerEditor = static_cast<juce::Component*> (this);
    const auto settingsShowing = isShowingSettings();

    juce::MessageManager::callAsync ([wrapper, processorToEdit, formerEditor, settingsShowing] {
        rebuildEditor (wrapper, *processorToEdit, formerEditor, settingsShowing);
    });
}

void QuorlinGUI::rebuildEditor (juce::Component::SafePointer<juce::Component> wrapperPointer,
                                QuorlinAudioProcessor& processorToEdit,
                                juce::Component* formerEditor,
                                bool settingsShowing)
{
    // The processor outlives every editor: while the wrapper lives, so does it.
    auto* wrapper = dynamic_cast<hvk::ScalablePluginEditor*> (wrapperPointer.getComponent());
    // If the wrapper has been deleted, the SafePointer yields null and nothing is rebuilt.
    if (wrapper == nullptr)
        return;

    auto editor = std::make_unique<QuorlinGUI> (processorToEdit);
    // A no-op on a fresh editor without a blocker; it then reopens the settings if the former
    // editor showed them.
    editor->closeOverlay();

    if (settingsShowing)
        editor->showGlobalSettings();

    // Compared only: the former editor may be gone already.
    if (wrapper->getIndexOfChildComponent (formerEditor) >= 0)
        wrapper->removeChildComponent (formerEditor);

    wrapper->innerEditor = std::move (editor);
    wrapper->addAndMakeVisible (*wrapper->innerEditor);
    // The wrapper lays out the new inner editor it now holds.
    wrapper->resized();
}
