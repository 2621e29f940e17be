/*
 * Draws and drives a preset bar: the preset name label, an "i" button that opens a description
 * editor in a call-out box, and two arrow buttons that step through preset files. The section
 * listens to the params tree, so changes to `progname` and `presetdesc` from anywhere update the
 * label and tooltip. Edits to the name and description go back into the same tree through the
 * host's undo manager. Preset loads are posted as `loadprogram` GUI events, and a failed load is
 * reported through the preset manager, or an alert when there is none. Timers, listeners and the
 * open call-out are all torn down in the destructor before the child widgets are freed.
 */
#include "gui/presets/PresetSection.h"

#include "gui/look/ColorIdentifiers.h"
#include "gui/look/FontHelpers.h"
#include "gui/look/LookNFeel.h"
#include "gui/presets/PresetGUIManager.h"

#include "core/AppDataFolder.h"
#include "core/GuiEvents.h"
#include "core/Identifiers.h"
#include "core/ParseGuard.h"
#include "core/PresetFiles.h"
#include "core/PresetFolderScan.h"

namespace hvk
{
    namespace
    {
        /** A triangle of side 10 centred on the origin, pointing down or up, corners rounded by 1. */
        std::unique_ptr<juce::Drawable> createArrow (bool pointingDown, juce::Colour colour)
        {
            // Half the height of an equilateral triangle of side 10, which is 10·√3/2 ≈ 8.66, so
            // the shape spans -4.33 to 4.33 on y.
            constexpr float halfHeight = 4.330127f;
            // JUCE's y axis grows downward. For a down arrow, the base sits at y = -4.33 and the
            // apex at +4.33; an up arrow swaps the signs.
            const auto tip = pointingDown ? halfHeight : -halfHeight;

            juce::Path triangle;
            triangle.addTriangle (-5.0f, -tip, 5.0f, -tip, 0.0f, tip);

            auto arrow = std::make_unique<juce::DrawablePath>();
            arrow->setPath (triangle.createPathWithRoundedCorners (1.0f));
            arrow->setFill (colour);
            return arrow;
        }

        /** Most files named in one failure message. */
        constexpr int failuresListed = 5;
    } // namespace

    //==============================================================================
    PresetInfoEditor::PresetInfoEditor (const juce::ValueTree& paramsTree, juce::UndoManager* undoManagerToUse)
        : tree (paramsTree)
        , undoManager (undoManagerToUse)
        , textEditor (std::make_unique<juce::TextEditor> ("preset info editor"))
    {
        textEditor->setMultiLine (true, true);
        textEditor->setReturnKeyStartsNewLine (true);
        textEditor->setReadOnly (false);
        textEditor->setScrollbarsShown (true);
        textEditor->setCaretVisible (true);
        textEditor->setPopupMenuEnabled (true);
        // Typed and pasted text stops at the limit, as the processor would cut it.
        textEditor->setInputRestrictions (longestDescriptionLength);
        // Sends no change message, so loading the current text writes nothing back to the tree.
        // The listener is added only afterwards for the same reason.
        textEditor->setText (tree[id::presetdesc].toString(), false);
        textEditor->addListener (this);
        addAndMakeVisible (*textEditor);

        setSize (300, 180);
    }

    PresetInfoEditor::~PresetInfoEditor()
    {
        // The box may already be deleted, and the SafePointer is then null, so there is nothing to
        // unhook.
        if (auto* holder = keyHolder.getComponent())
            holder->removeKeyListener (this);

        focusKeeper.reset();
        textEditor->removeListener (this);
    }

    void PresetInfoEditor::takeKeyboard (juce::Component& box)
    {
        // Keys that land on the modal box itself, rather than on the text, come to keyPressed
        // below.
        keyHolder = &box;
        box.addKeyListener (this);
        focusKeeper = std::make_unique<FieldFocusKeeper> (*textEditor);
    }

    bool PresetInfoEditor::keyPressed (const juce::KeyPress& key, juce::Component*)
    {
        // Only keys that miss the text: typed ones reach it directly.
        return focusKeeper != nullptr && ! textEditor->hasKeyboardFocus (false) && focusKeeper->forwardKey (key);
    }

    void PresetInfoEditor::paint (juce::Graphics& g)
    {
        // Both colours are looked up on every paint rather than stored once.
        textEditor->setColour (juce::TextEditor::focusedOutlineColourId, juce::Colour (findColor (this, colorid::selectionmain.getText())));
        g.fillAll (juce::Colour (findColor (this, colorid::popupbackground.getText())));
    }

    void PresetInfoEditor::resized()
    {
        textEditor->setBounds (getLocalBounds());
    }

    void PresetInfoEditor::textEditorTextChanged (juce::TextEditor& editor)
    {
        // After commitAndDetach the tree is empty, so change messages that arrive late are dropped
        // instead of written.
        if (tree.isValid())
            tree.setProperty (id::presetdesc, editor.getText(), undoManager);
    }

    void PresetInfoEditor::commitAndDetach()
    {
        // Writes only when the text differs, so closing an unchanged editor adds no undo step.
        if (tree.isValid() && tree[id::presetdesc].toString() != textEditor->getText())
            tree.setProperty (id::presetdesc, textEditor->getText(), undoManager);

        // Clearing both means any later textEditorTextChanged fails its isValid test and touches
        // nothing.
        tree = {};
        undoManager = nullptr;
    }

    //==============================================================================
    //==============================================================================
    PresetSection::PresetSection (PresetHost& editor)
        : host (editor)
    {
        // Set first, ahead of the colour and child-tree look-ups below.
        ownerEditor = &editor;

        const auto colour = [this] (const StaticIdentifier& colorId) { return juce::Colour (getColor (colorId.getText())); };
        const auto presetText = colour (colorid::presettext);

        paramsTree = getChildTree (id::params);
        // Keeps the name label and the description tooltip in step with the tree through
        // valueTreePropertyChanged.
        paramsTree.addListener (this);

        descriptionButton = std::make_unique<juce::TextButton> ("new button");
        addAndMakeVisible (*descriptionButton);
        // The button shows no text of its own; the "i" label drawn over it supplies the glyph.
        descriptionButton->setButtonText ({});
        descriptionButton->setTooltip (paramsTree[id::presetdesc].toString());
        descriptionButton->setColour (juce::TextButton::textColourOnId, presetText);
        descriptionButton->setColour (juce::TextButton::textColourOffId, presetText);
        descriptionButton->setColour (juce::TextButton::buttonColourId, juce::Colours::transparentBlack);
        descriptionButton->onClick = [this] { showDescriptionEditor(); };
        // It draws no focus: focused, it would take the next Return unseen.
        descriptionButton->setWantsKeyboardFocus (false);

        infoLabel = std::make_unique<juce::Label> ("new label", "i");
        addAndMakeVisible (*infoLabel);
        infoLabel->setTooltip ("Show a user-editable description of the current preset.");
        infoLabel->setFont (juce::Font (juce::Font::getDefaultSansSerifFontName(), "Bold", 17.0f));
        infoLabel->setJustificationType (juce::Justification::centred);
        infoLabel->setEditable (false, false, false);
        // Clicks pass through the label to the description button beneath, which it covers one
        // pixel wider.
        infoLabel->setInterceptsMouseClicks (false, false);
        infoLabel->setColour (juce::TextEditor::backgroundColourId, juce::Colours::transparentBlack);
        infoLabel->setColour (juce::Label::textColourId, presetText);

        nameLabel = std::make_unique<LabelLeftEllipses> ("preset name", "Preset Name");
        addAndMakeVisible (*nameLabel);
        nameLabel->setTooltip ("The name of the current preset.\nClick to switch presets. Double-click to edit the name.\n"
                               "This name is used when adding presets to the presets menu.");
        nameLabel->setFont (fontRegular15());
        nameLabel->setJustificationType (juce::Justification::centred);
        // Only a double-click starts editing, so a single click is left for the preset menu.
        // Losing focus commits the typed name rather than discarding it.
        nameLabel->setEditable (false, true, false);
        const auto border = nameLabel->getBorderSize();
        nameLabel->setBorderSize ({ border.getTop(), 2, border.getBottom(), 2 });
        nameLabel->setColour (juce::Label::textColourId, presetText);
        nameLabel->setColour (juce::Label::backgroundColourId, juce::Colour (0x00FFFFFF));
        nameLabel->setColour (juce::Label::backgroundWhenEditingColourId, juce::Colours::transparentBlack);
        nameLabel->setColour (juce::Label::textWhenEditingColourId, presetText);
        nameLabel->setColour (juce::Label::outlineWhenEditingColourId, colour (colorid::selectionmain));

        // The label shows the name and hands typed names to labelTextChanged,
        // which refuses those that are no preset names before anything is written.
        nameLabel->setText (paramsTree[id::progname].toString(), juce::dontSendNotification);
        nameLabel->addListener (this);
        // The section itself ignores clicks (see setInterceptsMouseClicks below), so it hears the
        // label's clicks through this mouse listener.
        nameLabel->addMouseListener (this, false);

        const auto makeArrow = [&] (const juce::String& name, const juce::String& tooltip, bool pointingDown, int direction) {
            auto button = std::make_unique<IconButtonVT> (name);
            addAndMakeVisible (*button);
            button->setTooltip (tooltip);
            button->iconMargin = 1.5f;
            button->iconOffset = { 0.0f, 0.25f };
            const auto arrow = createArrow (pointingDown, presetText);
            button->setImages (arrow.get());
            button->setColour (juce::TextButton::buttonColourId, juce::Colours::transparentBlack);
            // The next arrow passes 1 and the previous arrow passes 0. stepPreset turns anything
            // other than 1 into a backward step.
            button->onClick = [this, direction] { stepPreset (direction); };
            return button;
        };

        nextButton = makeArrow ("next preset",
                                "Replace the currently loaded preset file with the next one inside the same folder (alphabetically).",
                                true, 1);
        prevButton = makeArrow ("prev preset",
                                "Replace the currently loaded preset file with the previous one inside the same folder (alphabetically).",
                                false, 0);

        // Only the children take clicks; the bar's own background does not.
        setInterceptsMouseClicks (false, true);
        setWantsKeyboardFocus (true);
        setSize (280, 20);
    }

    PresetSection::~PresetSection()
    {
        // Stopped first, so a pending single-click timer cannot open the menu while the bar is
        // being torn down.
        stopTimer();

        // Commits any typed description and removes the modal call-out while the tree and the host
        // still exist.
        closeDescriptionEditor();

        // Listeners are removed before the widgets they point at are freed.
        paramsTree.removeListener (this);
        nameLabel->removeMouseListener (this);
        nameLabel->removeListener (this);

        prevButton.reset();
        nameLabel.reset();
        infoLabel.reset();
        descriptionButton.reset();
        nextButton.reset();
    }

    juce::UndoManager* PresetSection::getUndoManager()
    {
        return &host.getEditorUndoManager();
    }

    void PresetSection::showFailure (const juce::String& title, const juce::String& message)
    {
        // Without a preset manager, the message appears in an alert over the editor component.
        if (auto* manager = host.getPresetManager())
            manager->showFailure (title, message);
        else
            juce::AlertWindow::showMessageBoxAsync (juce::MessageBoxIconType::WarningIcon, title, message, "OK", &host.getEditorComponent());
    }

    //==============================================================================
    void PresetSection::paint (juce::Graphics& g)
    {
        g.setColour (juce::Colour (getColor (colorid::presetbackground.getText())));
        g.fillRoundedRectangle (getLocalBounds().toFloat(), 4.0f);
    }

    void PresetSection::resized()
    {
        const auto w = getWidth();
        const auto h = getHeight();

        // With the default 280 × 20 size, the name label spans x 16 to 246, the previous arrow
        // sits at 246 and the next arrow at 262, leaving 2 pixels at the right edge.
        descriptionButton->setBounds (1, 0, 15, h);
        infoLabel->setBounds (1, 0, 16, h);
        nameLabel->setBounds (16, 1, w - 50, h - 2);
        prevButton->setBounds (w - 34, 0, 16, h);
        nextButton->setBounds (w - 18, 0, 16, h);
    }

    void PresetSection::valueTreePropertyChanged (juce::ValueTree& tree, const juce::Identifier& property)
    {
        // A ValueTree listener also hears property changes in child trees, so only the params tree
        // itself is handled.
        if (tree != paramsTree)
            return;

        if (property == id::presetdesc)
            descriptionButton->setTooltip (tree[property].toString());
        else if (property == id::progname)
            nameLabel->setText (tree[property].toString(), juce::dontSendNotification);
    }

    //==============================================================================
    void PresetSection::mouseDown (const juce::MouseEvent& event)
    {
        // Mouse events from other components are ignored; the mouse listener was added to the name
        // label only.
        if (event.originalComponent != nameLabel.get())
            return;

        // A click opens the menu only once it has proved to be no double-click,
        // which edits the name instead.
        if (event.getNumberOfClicks() > 1)
            stopTimer();
        else
            startTimer (juce::MouseEvent::getDoubleClickTimeout());
    }

    void PresetSection::timerCallback()
    {
        // Stopped at once so the menu opens a single time per click.
        stopTimer();

        // A double-click that arrived just after the timeout may already have started editing, and
        // then no menu is shown.
        if (! nameLabel->isBeingEdited())
            showPresetMenu();
    }

    void PresetSection::showPresetMenu()
    {
        // Nothing happens when the host has no preset manager.
        if (auto* manager = host.getPresetManager())
            manager->showPresetMenu (&host, *nameLabel, this, paramsTree[id::progname].toString(), {});
    }

    void PresetSection::labelTextChanged (juce::Label* label)
    {
        if (label != nameLabel.get() || ! paramsTree.isValid())
            return;

        const auto typed = label->getText();
        const auto current = paramsTree[id::progname].toString();

        // Ending an edit without changing the name writes nothing and adds no undo step.
        if (typed == current)
            return;

        if (! isValidPresetName (typed))
        {
            // The label is restored without notification, so this method is not entered again for
            // the old name.
            label->setText (current, juce::dontSendNotification);
            showFailure ("Invalid preset name", describeInvalidPresetName (typed));
            return;
        }

        // One undo step of its own, apart from whatever came before or after.
        auto* undoManager = getUndoManager();
        if (undoManager != nullptr)
            undoManager->beginNewTransaction();

        // A null undo manager still sets the property, just with no undo entry.
        paramsTree.setProperty (id::progname, typed, undoManager);

        if (undoManager != nullptr)
            undoManager->beginNewTransaction();
    }

    void PresetSection::editorShown (juce::Label* label, juce::TextEditor& editor)
    {
        if (label != nameLabel.get())
            return;

        const auto presetText = juce::Colour (getColor (colorid::presettext.getText()));
        const auto selection = juce::Colour (getColor (colorid::selectionmain.getText()));

        editor.setColour (juce::TextEditor::backgroundColourId, juce::Colours::transparentBlack);
        editor.setColour (juce::TextEditor::textColourId, presetText);
        editor.setColour (juce::TextEditor::highlightColourId, selection);
        editor.setColour (juce::TextEditor::highlightedTextColourId, presetText);
        editor.setColour (juce::TextEditor::focusedOutlineColourId, selection);
        editor.setColour (juce::CaretComponent::caretColourId, presetText);
        editor.applyColourToAllText (presetText);
        // The limit applies to the label's inline editor, which is created anew for each edit.
        editor.setInputRestrictions (longestPresetNameLength);
    }

    //==============================================================================
    void PresetSection::stepPreset (int direction)
    {
        if (! paramsTree.isValid())
            return;

        // Without the `cycleallpresets` flag, stepping stays inside the current preset's folder.
        const auto cycleAll = static_cast<bool> (getChildTree (id::globalparams)[id::cycleallpresets]);
        const auto presets = getPresetsFolder();
        const auto current = presetFileForName (presets, paramsTree[id::progname].toString());

        if (! isValidFile (current))
            return;

        const auto searchFolder = cycleAll ? presets : current.getParentDirectory();
        if (! searchFolder.isDirectory())
            return;

        PresetFolderScan scan ("*." + presetFileExtension(), presets);
        const auto files = scan.collectFiles (searchFolder, cycleAll ? 0 : PresetFolderScan::deepestLevel);
        const auto count = files.size();

        // With fewer than two files there is no other preset to move to.
        if (count < 2)
            return;

        // Names compare exactly first: on Linux "c" and "C" can be two files.
        auto index = files.indexOf (current);
        if (index < 0)
            for (int i = 0; i < count && index < 0; ++i)
                if (files.getReference (i).getFullPathName().equalsIgnoreCase (current.getFullPathName()))
                    index = i;

        if (index < 0)
            return;

        // Any direction other than 1 steps backward.
        const auto step = direction == 1 ? 1 : -1;
        juce::StringArray failures;

        for (int tries = 1; tries < count; ++tries)
        {
            // Wraps around in both directions. With index 0, step -1, tries 1 and count 5: (0 - 1)
            // % 5 = -1, then (-1 + 5) % 5 = 4, which is the last file.
            const auto& candidate = files.getReference (((index + step * tries) % count + count) % count);
            // Skips an entry with the current file's exact path, so the loaded preset is never
            // reloaded.
            if (candidate.getFullPathName() == current.getFullPathName())
                continue;

            const auto loaded = postGuiEvent (host.getEditorDataTree(), id::loadprogram, candidate.getFullPathName());
            // The first file that loads ends the search.
            if (loaded.wasOk())
                return;

            // Every failure is still tried, but at most five are named in the message.
            if (failures.size() < failuresListed)
                failures.add (presetNameForFile (presets, candidate) + ": " + loaded.getErrorMessage());
        }

        // When every candidate was skipped rather than failed, the list is empty and no message is
        // shown.
        if (! failures.isEmpty())
            showFailure ("Cannot load the " + juce::String (direction == 1 ? "next" : "previous") + " preset",
                         "No other preset in the folder could be loaded.\n\n" + failures.joinIntoString ("\n"));
    }

    //==============================================================================
    void PresetSection::closeDescriptionEditor()
    {
        if (auto* infoEditor = descriptionEditor.getComponent())
            infoEditor->commitAndDetach();

        auto* callout = descriptionCallout.getComponent();
        if (callout == nullptr)
            return;

        // At once, not by a posted message as CallOutBox::dismiss does: the
        // box is modal and belongs to the editor, and left open when the bar
        // goes it would swallow the next click. JUCE deletes it afterwards.
        callout->exitModalState (0);
        callout->setVisible (false);

        if (auto* parent = callout->getParentComponent())
            parent->removeChildComponent (callout);

        // Cleared so that a second call, for example from the destructor, does nothing.
        descriptionCallout = nullptr;
    }

    void PresetSection::showDescriptionEditor()
    {
        auto content = std::make_unique<PresetInfoEditor> (paramsTree, getUndoManager());
        // Taken before `content` is moved into the box, since the unique_ptr is empty afterwards.
        auto& text = *content->textEditor;
        auto* infoEditor = content.get();

        const auto colour = [this] (const StaticIdentifier& colorId) { return juce::Colour (getColor (colorId.getText())); };
        const auto popupText = colour (colorid::popuptext);
        text.setColour (juce::TextEditor::backgroundColourId, colour (colorid::popupbackground));
        text.setColour (juce::TextEditor::textColourId, popupText);
        text.setColour (juce::TextEditor::highlightColourId, colour (colorid::selectionmain));
        text.setColour (juce::TextEditor::highlightedTextColourId, popupText);
        text.setColour (juce::CaretComponent::caretColourId, popupText);
        text.applyColourToAllText (popupText);

        // Only one call-out is open at a time; any earlier one is committed and removed first.
        closeDescriptionEditor();

        auto& box = juce::CallOutBox::launchAsynchronously (std::move (content),
                                                            host.getEditorComponent().getLocalArea (this, descriptionButton->getBounds()),
                                                            &host.getEditorComponent());
        box.setColour (LookNFeel::calloutBackgroundColourId, colour (colorid::popupbackground));
        box.setColour (LookNFeel::calloutOutlineColourId, popupText);
        // SafePointers, so closeDescriptionEditor sees null once JUCE has deleted the box or its
        // content.
        descriptionCallout = &box;
        descriptionEditor = infoEditor;

        // Opens ready for typing, caret and box shown.
        infoEditor->takeKeyboard (box);
    }
} // namespace hvk
