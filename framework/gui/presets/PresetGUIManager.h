#pragma once

#include "gui/presets/PresetHost.h"
#include "gui/presets/PresetMenu.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <map>
#include <memory>
#include <vector>

namespace hvk
{
    /** The editor-side owner of everything the user does with preset files:
        the preset menu (the Presets folder as a tree, then save, import,
        export and an item that opens the folder in the file browser), the
        save flow on the text-input sheet with its overwrite confirmation, and
        the import and export choosers.

        It never reads or writes a preset itself: it posts `loadprogram` and
        `exportprogram` events into the data tree's `guievents`, which the
        processor handles before the post returns, and reads the processor's
        answer (`error`) from the event. Failures are shown to the user and
        change nothing.

        A component only so that the completions of its menus and dialogs can
        tell whether it still exists; it is never shown. Each editor owns one.
        Message thread only. */
    class PresetGUIManager : public juce::Component
    {
    public:
        enum class FeatureLevel
        {
            Full = 0, ///< every item; saving also renames the current program
            Limited   ///< no import and export; saving keeps the program's name
        };

        /** What a file chooser is asked for. */
        struct FileRequest
        {
            bool saving = false;
            juce::String title;
            juce::File initialFileOrFolder;
            juce::String filter;
        };

        using ChosenFilesCallback = std::function<void (const juce::Array<juce::File>& chosen)>;

        /** Everything the manager asks of the user or the desktop. An entry
            left empty does it the standard way (JUCE's pop-up menu, the
            editor's text-input sheet, asynchronous alert windows, JUCE's own
            file chooser, the desktop's file browser); tests put in their own.
            Completions run later on the message thread, at most once; the
            manager ignores those that arrive after it is gone. */
        struct Dialogs
        {
            std::function<void (const juce::PopupMenu&, const juce::PopupMenu::Options&, std::function<void (int chosenId)>)> showMenu;
            std::function<void (juce::Component& parent, const juce::String& title, const juce::String& prompt,
                                const juce::String& defaultText, std::function<void (bool ok, const juce::String& text)>)>
                askForText;
            std::function<void (juce::Component* owner, const juce::String& title, const juce::String& message,
                                std::function<void (bool ok)>)>
                askOkCancel;
            std::function<void (juce::Component* owner, const juce::String& title, const juce::String& message)> tellFailure;
            std::function<void (const FileRequest&, ChosenFilesCallback)> chooseFiles;
            std::function<juce::Result (const juce::File& folder)> revealFolder;
        };

        /** Posts an event for a file path and gives the processor's answer. */
        using PostCallback = std::function<juce::Result (const juce::String& path)>;

        /** @param dataTree       the processor's `plugindata` node
            @param menuHeader     section header at the top of the menu; none when empty
            @param extension      preset file extension without dot
            @param presetsFolder  root of the preset tree
            @param loadEventType  event type posted to load a file (`loadprogram`)
            @param saveEventType  event type posted to write the state into a file (`exportprogram`) */
        PresetGUIManager (const juce::ValueTree& dataTree,
                          const juce::String& menuHeader,
                          const juce::String& extension,
                          FeatureLevel featureLevel,
                          juce::File presetsFolder,
                          juce::Identifier loadEventType,
                          juce::Identifier saveEventType);

        ~PresetGUIManager() override;

        /** Builds the preset menu and shows it beside `target` (the clicked
            component), over `area` (the target when null). The dialogs that
            follow belong to `editor`; without one they go over the target's
            window. `currentName` becomes the current name; the file whose
            full path equals `currentFile` is ticked. The choice goes to
            presetMenuAction. */
        void showPresetMenu (PresetHost* editor,
                             juce::Component& target,
                             const juce::Component* area,
                             const juce::String& currentName,
                             const juce::String& currentFile);

        /** The preset menu as showPresetMenu shows it; rebuilds the id map. */
        juce::PopupMenu createPresetMenu (const juce::String& currentFile) { return menu.build (currentFile); }

        /** Carries out a choice from the menu last built; 0 does nothing. */
        void presetMenuAction (int id);

        /** Asks for a name, then writes the current state into the preset of
            that name (asking before replacing one). With `Full` the program
            takes the name, through `undoManager` (may be null), once the file
            is really written; otherwise it keeps its name. */
        void saveCurrentProgramFlow (juce::UndoManager* undoManager, const juce::String& nameToPropose);

        /** "*.ext" for the first extension ("*.*" without one), then ";*.ext"
            for each further one. */
        juce::String getPresetWildcard() const;

        /** Makes the file's folder and asks the processor to write the current
            state into it; fails with the reason. Nothing is posted once the
            manager is gone. */
        static juce::Result writePresetFile (const juce::File& file, juce::Component::SafePointer<PresetGUIManager> manager);

        /** Shows a failure to the user over the editor. */
        void showFailure (const juce::String& title, const juce::String& message);

        void setCurrentName (const juce::String& name) { currentName = name; }
        const juce::String& getCurrentName() const { return currentName; }

        const juce::File& getPresetsFolder() const { return menu.getPresetsFolder(); }
        const std::map<int, juce::String>& getMenuIds() const { return menu.getIds(); }

        /** The editor that dialogs belong to: given to showPresetMenu. */
        juce::Component* getDialogOwner() const { return dialogOwner.getComponent(); }
        void setDialogOwner (PresetHost* editor);

        PostCallback loadCallback;
        PostCallback saveCallback;

        Dialogs dialogs;

    private:
        juce::String currentName;
        FeatureLevel featureLevel;
        /** `dialogHost` is valid exactly while `dialogOwner`, its component, lives. */
        juce::Component::SafePointer<juce::Component> dialogOwner;
        PresetHost* dialogHost = nullptr;
        juce::Component::SafePointer<juce::Component> menuTarget;
        juce::ValueTree dataTree;
        std::unique_ptr<juce::FileChooser> fileChooser;
        std::vector<juce::String> extensions;
        PresetMenu menu;

        juce::Component* getDialogParent() const;
        PresetHost* getDialogHost() const;
        juce::UndoManager* getOwnerUndoManager() const;

        void saveUnderName (const juce::String& name, juce::UndoManager* undoManager);
        void writeAndRename (const juce::File& file, const juce::String& name, juce::UndoManager* undoManager);

        void importPreset();
        void importChosenFile (const juce::Array<juce::File>& chosen);
        void exportCurrentPreset();
        void exportChosenFile (const juce::Array<juce::File>& chosen);
        void exportTo (const juce::File& file);
        juce::File getExportStartFolder() const;
        void loadPresetPath (const juce::String& path, const juce::String& failureTitle);
        void revealPresetsFolder();

        bool hasPresetExtension (const juce::File& file) const;
        void askOkCancel (const juce::String& title, const juce::String& message, std::function<void()> onOk);
        void chooseFiles (const FileRequest& request, std::function<void (PresetGUIManager&, const juce::Array<juce::File>&)> onChosen);

        JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (PresetGUIManager)
    };
} // namespace hvk
