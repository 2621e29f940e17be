#pragma once

#include "gui/look/ColorScheme.h"
#include "gui/look/LookNFeel.h"
#include "gui/presets/PresetGUIManager.h"
#include "gui/presets/PresetHost.h"

#include "core/PluginProcessor.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <atomic>
#include <memory>

namespace hvk
{
    /** The framework's base of every product editor.

        The first editor of the process creates the shared look-and-feel (the
        embedded faces, the framework's colours, JUCE's default) and the last
        one deletes it. Each editor counts itself in `editorsopen`, owns the
        colour scheme named by `guicolorscheme`, shows tool-tips while
        `tooltips` is on and runs a timer at the `guirate` setting that closes
        the current undo step once the user pauses and then calls frameUpdate.

        Everything here runs on the message thread: construction and
        destruction by the host, the timer, tree callbacks and mouse events. */
    class PluginEditor : public juce::AudioProcessorEditor,
                         public juce::Timer,
                         public juce::ValueTree::Listener,
                         public PresetHost
    {
    public:
        explicit PluginEditor (PluginProcessor& processorToEdit);
        ~PluginEditor() override;

        /** Empty; the product lays out. */
        void resized() override {}

        /** The host parameter a control edits: from `component` up its parent
            chain, the `parameterid` property of the first visible component
            that has one; -1 when there is none, or while Alt alone is held. */
        int getControlParameterIndex (juce::Component& component) override;

        /** Kept free for products built on the framework; returns 0 here. */
        virtual int reservedHook58() { return 0; }

        /** Follows `guirate` (timer period) and `tooltips` (tool-tip window) of
            globalparams, and hands `progname` of params to the preset manager.
            Products that override this call it first. */
        void valueTreePropertyChanged (juce::ValueTree& tree, const juce::Identifier& property) override;

        /** Kept free for products built on the framework; empty here. */
        virtual void reservedHook60() {}

        /** Kept free for products built on the framework; empty here. */
        virtual void reservedHook61() {}

        /** Closes whatever overlay the product shows; empty here. */
        virtual void closeOverlay() {}

        /** Called for preset-menu item 10, which a product may add; empty here. */
        virtual void handlePresetMenuItem10() {}

        /** Kept free for products built on the framework; empty here. */
        virtual void reservedHook65() {}

        /** Called at the end of every timer tick; empty here. */
        virtual void frameUpdate() {}

        /** While true, the timer closes no undo step. */
        virtual bool isEditInProgress() { return false; }

        /** Closes the undo step once the user has paused, then calls frameUpdate. */
        void timerCallback() override;

        //==============================================================================
        /** JUCE's wrapper type code of the instance (`wrappertype` of params). */
        int getWrapperType() const;

        /** Wrapper, architecture, operating system and compilation date (yymmdd),
            each followed by a space: "lv2 x64 Linux 261216 ". */
        juce::String getBuildInfoText() const;

        /** Writes `component` with its children into a one-page PDF of the
            component's size (one pixel per point) at `path`, or beside it
            under a numbered name ("name(2).pdf") when something exists there:
            an existing file is never replaced. The folder is made when
            missing. Nothing is written without a usable home folder or a full
            path. While the component paints, isPdfBeingWritten() is true.
            @returns whether the file was written, with the reason when not. */
        static juce::Result renderToPdf (juce::Component& component, const juce::String& path);

        /** This editor's colour for `colorId`, else for `fallbackId` (an empty
            text means none); 0 without a scheme. ARGB. */
        juce::uint32 getColor (const juce::String& colorId, const juce::String& fallbackId = {}) const override;

        /** `dataTree`. */
        juce::ValueTree getEditorDataTree() const override { return dataTree; }

        /** The processor's undo manager. */
        juce::UndoManager& getEditorUndoManager() override { return pluginProcessor.undoManager; }

        juce::Component& getEditorComponent() override { return *this; }

        /** `presetManager`. */
        PresetGUIManager* getPresetManager() override { return presetManager.get(); }

        /** Calls handlePresetMenuItem10. */
        void presetMenuExtensionChosen() override { handlePresetMenuItem10(); }

        //==============================================================================
        /** Hears mouse-wheel events anywhere in the editor, so that a wheel
            gesture keeps its edits in one undo step. */
        class MouseWheelCountdown : public juce::MouseListener
        {
        public:
            void mouseWheelMove (const juce::MouseEvent&, const juce::MouseWheelDetails&) override { msLeft = 250.0; }

            /** Milliseconds of the wheel pause still to run; below 0 once it has run out. */
            double msLeft = 0.0;
        };

        /** The number of live editors in the process. */
        static std::atomic<int> openEditorCount;

        /** The look-and-feel all editors share; null while no editor exists. */
        static LookNFeel* sharedLookAndFeel;

        PluginProcessor& getPluginProcessor() const { return pluginProcessor; }

        //==============================================================================
        /** The preset menu and file flows; empty until the product sets it. */
        std::unique_ptr<PresetGUIManager> presetManager;

        std::unique_ptr<ColorScheme> colorScheme;
        juce::ValueTree dataTree;
        juce::ValueTree globalParams;

        /** Milliseconds until the next undo step may begin. */
        int undoCountdownMs = 500;

        /** Exists exactly while `tooltips` is on. */
        std::unique_ptr<juce::TooltipWindow> tooltipWindow;

        MouseWheelCountdown wheelCountdown;

    protected:
        PluginProcessor& pluginProcessor;

    private:
        static void createSharedLookAndFeel();
        static void deleteSharedLookAndFeel();
        static void loadEmbeddedTypefaces (LookNFeel& lookAndFeel);

        void countOpenEditor (int change);
        void takeMenuAndTooltipColours();
        void showTooltips (bool shouldShow);

        JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (PluginEditor)
    };
} // namespace hvk
