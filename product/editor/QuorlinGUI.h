#pragma once

#include "editor/FrequencyView.h"
#include "editor/GlobalSettingsPane.h"

#include "core/DataTree.h"
#include "gui/editor/GUIBlocker.h"
#include "gui/editor/PluginEditor.h"
#include "gui/presets/PresetSection.h"
#include "gui/widgets/GearButton.h"
#include "gui/widgets/IconButtonVT.h"
#include "gui/widgets/hvKnob2.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

#include <memory>
#include <utility>
#include <vector>

class QuorlinAudioProcessor;

/** Quorlin's editor, designed at 600 by 250 and shown scaled by its wrapper.

    A top bar (settings button under the product name and gear, the preset
    bar, undo and redo, the enable switch), a left column (gain and resolution
    knobs, listen switch) and the frequency view filling the rest. It owns the
    settings page and shows it over a blocker, answers the undo, redo and
    snapshot keys, keeps undo and redo enabled only when there is something to
    take back, tells the host the parameter under the mouse, and rebuilds
    itself once the colour scheme changes.

    Everything runs on the message thread. */
class QuorlinGUI : public hvk::PluginEditor,
                   public juce::ChangeListener
{
public:
    explicit QuorlinGUI (QuorlinAudioProcessor& processorToEdit);
    ~QuorlinGUI() override;

    /** The product's editor in the scaling wrapper that follows `guiscale`. */
    static std::unique_ptr<juce::AudioProcessorEditor> createScaledEditor (QuorlinAudioProcessor& processorToEdit);

    //==============================================================================
    /** A click on the editor's own background does nothing. */
    void mouseDown (const juce::MouseEvent&) override {}
    void paint (juce::Graphics& g) override;

    /** Ctrl+Z undo; Ctrl+Shift+Z and Ctrl+Y redo; Ctrl+Alt+S writes the
        snapshot. Every other key is left to the host. */
    bool keyPressed (const juce::KeyPress& key) override;
    void resized() override;

    /** Over the frequency view: the band nearest the mouse (4 + band), else
        the base's `parameterid` lookup. */
    int getControlParameterIndex (juce::Component& component) override;

    /** The base's settings, then a changed colour scheme: one rebuild. */
    void valueTreePropertyChanged (juce::ValueTree& tree, const juce::Identifier& property) override;

    /** Removes and deletes the blocker; nothing without one. */
    void closeOverlay() override;

    /** Kept free for later use; this editor needs nothing here. */
    void reservedHook65() override {}

    void frameUpdate() override;

    /** While a press on a band may still become a double-click: its undo
        step stays open, so that the double-click can take it back whole. */
    bool isEditInProgress() override { return frequencyView.isHoldingPressStep(); }

    /** The undo manager changed: undo and redo enabled exactly when they can act. */
    void changeListenerCallback (juce::ChangeBroadcaster* source) override;

    /** Shows the settings page over a blocker (from either state). */
    void showGlobalSettings();

    /** Whether the settings page is showing. */
    bool isShowingSettings() const;

    //==============================================================================
    /** The host parameter of the band nearest to `mouseX` (view pixels): 4 +
        band when that band's point is less than 10 pixels away, else -1. The
        first of equally near bands wins. */
    static int bandParameterNear (const std::vector<std::pair<float, float>>& bandPoints, int mouseX);

    /** Where the snapshot goes: Quorlin.pdf in the user's pictures folder. */
    static juce::File snapshotFile();

    /** Writes the snapshot and shows where it went, or why it did not. */
    juce::Result writeSnapshot();

    //==============================================================================
    std::unique_ptr<GlobalSettingsPane> settingsPane;
    std::unique_ptr<hvk::GUIBlocker> guiBlocker;
    hvk::DataTree paramsTree { nullptr };
    juce::ValueTree globalParamsTree;

private:
    /** First member: the product colours exist before any child is built. */
    const bool productColoursRegistered;

public:
    juce::TextButton settingsButton { "new button" };
    juce::Label productNameLabel { "new label" };
    hvk::GearButton gearButton { "new button" };
    hvk::PresetSection presetSection { *this };
    hvk::IconButtonVT undoButton { "new button" };
    hvk::IconButtonVT redoButton { "new button" };
    hvk::IconButtonVT listenButton { "check delta" };
    hvk::IconButtonVT enableButton { "new button" };
    hvk::hvKnob2 resolutionKnob { "resolution" };
    juce::Label resolutionLabel { "new label" };
    hvk::hvKnob2 gainKnob { "delta gain" };
    juce::Label gainLabel { "new label" };
    FrequencyView frequencyView { *this };
    juce::Label deltaLabel { "new label" };

    /** Where the last snapshot went, or why it failed; hidden otherwise. */
    juce::Label snapshotNotice { "snapshot notice" };

private:
    bool registerProductColours();
    void buildChildren();
    void setIcons();
    void bindControls();
    void updateUndoButtons();

    void onUndoClicked();
    void onRedoClicked();
    void onEnableClicked();
    void onBypassChanged (const juce::var& value);
    void updateEnableButton();
    void onBlockerClicked();

    /** Polls the host's own bypass on the message thread; the switch shows it. */
    struct HostBypassWatch : juce::Timer
    {
        std::function<void()> onTick;
        void timerCallback() override { onTick(); }
    };
    HostBypassWatch hostBypassWatch;

    void showSnapshotNotice (const juce::String& text);

    /** Posts the one rebuild for a scheme change; the rebuild does nothing
        once the wrapper is gone. */
    void postRebuild();
    static void rebuildEditor (juce::Component::SafePointer<juce::Component> wrapper,
                               QuorlinAudioProcessor& processorToEdit,
                               juce::Component* formerEditor,
                               bool settingsShowing);

    QuorlinAudioProcessor& quorlinProcessor;
    bool rebuildPending = false;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (QuorlinGUI)
};
