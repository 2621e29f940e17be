/*
 * Drives the preset menu and its dialogs: loading a listed preset, saving under a typed name,
 * importing, exporting and revealing the presets folder. showPresetMenu stores the calling editor,
 * target and current name, builds the menu, and sends the chosen id to presetMenuAction, which
 * branches into the flows. Files reach the processor only through loadCallback and saveCallback,
 * which post GUI events on the data tree and return their Result. Every dialog goes through the
 * matching override in `dialogs` when set, else through JUCE's own windows. Asynchronous answers
 * pass through a SafePointer, so a manager deleted meanwhile drops them, and failures end in
 * showFailure.
 */
#include "gui/presets/PresetGUIManager.h"

#include "gui/widgets/TextInputSheet.h"

#include "core/AppDataFolder.h"
#include "core/GuiEvents.h"
#include "core/Identifiers.h"
#include "core/ParseGuard.h"
#include "core/PresetFiles.h"
#include "core/PresetFolderScan.h"
#include "platform/FileBrowser.h"
#include "platform/UserDataDirectory.h"

#include <algorithm>

namespace hvk
{
    namespace
    {
        /** What the menu lists and export saves. */
        juce::String listingWildcard (const juce::String& extension)
        {
            // For extension "ext" this gives "*.ext"; the menu's listing and export's save filter
            // use this single pattern, while import accepts every entry of `extensions`.
            return "*." + extension;
        }

        /** The name part of a program name: what follows its last slash or backslash. */
        juce::String lastNamePart (const juce::String& name)
        {
            // lastIndexOfChar gives -1 when the character is absent, so the max picks the later
            // separator of either kind: "Bass/Deep\Sub" cuts at 9 and gives "Sub", and a name
            // without separators comes back whole.
            const auto cut = std::max (name.lastIndexOfChar ('/'), name.lastIndexOfChar ('\\'));
            return cut >= 0 ? name.substring (cut + 1) : name;
        }
    } // namespace

    PresetGUIManager::PresetGUIManager (const juce::ValueTree& tree,
                                        const juce::String& header,
                                        const juce::String& extension,
                                        FeatureLevel level,
                                        juce::File folder,
                                        juce::Identifier loadEventType,
                                        juce::Identifier saveEventType)
        : featureLevel (level)
        , dataTree (tree)
        , extensions { extension }
        , menu (header, listingWildcard (extension), std::move (folder), level == FeatureLevel::Full)
    {
        // The lambdas capture this and the event type; load and save succeed or fail by the Result
        // that postGuiEvent returns, not by any file access here.
        loadCallback = [this, loadEventType] (const juce::String& path) { return postGuiEvent (dataTree, loadEventType, path); };
        saveCallback = [this, saveEventType] (const juce::String& path) { return postGuiEvent (dataTree, saveEventType, path); };
    }

    PresetGUIManager::~PresetGUIManager() = default;

    //==============================================================================
    juce::String PresetGUIManager::getPresetWildcard() const
    {
        // No extensions lists any file; otherwise the patterns join with semicolons, so {"a", "b"}
        // gives "*.a;*.b".
        if (extensions.empty())
            return "*.*";

        auto wildcard = "*." + extensions.front();
        for (size_t i = 1; i < extensions.size(); ++i)
            wildcard += ";*." + extensions[i];

        return wildcard;
    }

    bool PresetGUIManager::hasPresetExtension (const juce::File& file) const
    {
        // getFileExtension includes the dot, hence the "." prefix; case is ignored, so "X.EXT"
        // matches "ext".
        for (const auto& extension : extensions)
            if (file.getFileExtension().equalsIgnoreCase ("." + extension))
                return true;

        return false;
    }

    juce::Component* PresetGUIManager::getDialogParent() const
    {
        if (auto* owner = dialogOwner.getComponent())
            return owner;

        // Outside an editor the dialogs go over the window the menu came from.
        if (auto* target = menuTarget.getComponent())
            return target->getTopLevelComponent();

        // A null parent makes saveCurrentProgramFlow stop without a prompt; the other dialogs are
        // shown with no parent.
        return nullptr;
    }

    void PresetGUIManager::setDialogOwner (PresetHost* editor)
    {
        dialogHost = editor;
        // Host and component are set together, and null clears both, so a menu opened outside an
        // editor cannot reuse the previous editor.
        dialogOwner = editor != nullptr ? &editor->getEditorComponent() : nullptr;
    }

    PresetHost* PresetGUIManager::getDialogHost() const
    {
        // The stored host counts only while dialogOwner is non-null, so a late callback gets null
        // rather than the stored dialogHost pointer.
        return dialogOwner != nullptr ? dialogHost : nullptr;
    }

    juce::UndoManager* PresetGUIManager::getOwnerUndoManager() const
    {
        // Without a host the save runs with no undo manager, and writeAndRename then restores the
        // old properties by hand when the write fails.
        if (auto* editor = getDialogHost())
            return &editor->getEditorUndoManager();

        return nullptr;
    }

    void PresetGUIManager::showFailure (const juce::String& title, const juce::String& message)
    {
        // An injected handler replaces the JUCE alert entirely and receives the same parent, which
        // may be null.
        if (dialogs.tellFailure)
        {
            dialogs.tellFailure (getDialogParent(), title, message);
            return;
        }

        juce::AlertWindow::showMessageBoxAsync (juce::MessageBoxIconType::WarningIcon, title, message, "OK", getDialogParent());
    }

    void PresetGUIManager::askOkCancel (const juce::String& title, const juce::String& message, std::function<void()> onOk)
    {
        // onOk runs only on OK and only while this manager exists; callers pass lambdas that
        // capture this directly and rely on this check.
        auto answer = [safeThis = SafePointer<PresetGUIManager> (this), onOk = std::move (onOk)] (bool ok) {
            if (ok && safeThis != nullptr)
                onOk();
        };

        if (dialogs.askOkCancel)
        {
            dialogs.askOkCancel (getDialogParent(), title, message, std::move (answer));
            return;
        }

        // The JUCE box reports 1 for the first button, OK, and 0 for Cancel or dismissal, hence
        // result == 1.
        juce::AlertWindow::showOkCancelBox (juce::MessageBoxIconType::QuestionIcon, title, message, " OK ", "Cancel",
                                            getDialogParent(),
                                            juce::ModalCallbackFunction::create ([answer] (int result) { answer (result == 1); }));
    }

    void PresetGUIManager::chooseFiles (const FileRequest& request, std::function<void (PresetGUIManager&, const juce::Array<juce::File>&)> onChosen)
    {
        // A cancelled chooser gives an empty array, which still reaches onChosen; the import and
        // export handlers ignore anything but exactly one file.
        auto chosen = [safeThis = SafePointer<PresetGUIManager> (this), onChosen = std::move (onChosen)] (const juce::Array<juce::File>& files) {
            if (auto* manager = safeThis.getComponent())
                onChosen (*manager, files);
        };

        if (dialogs.chooseFiles)
        {
            dialogs.chooseFiles (request, std::move (chosen));
            return;
        }

        // JUCE's own chooser: the native one on Linux runs a helper program
        // that changes the host's working folder and environment.
        fileChooser = std::make_unique<juce::FileChooser> (request.title, request.initialFileOrFolder, request.filter, false);

        using Browser = juce::FileBrowserComponent;
        // saveMode lets the user type a new name; warnAboutOverwriting checks only the name as
        // typed, which exportChosenFile makes up for after appending an extension.
        const auto chooserFlags = Browser::canSelectFiles
                                  | (request.saving ? Browser::saveMode | Browser::warnAboutOverwriting : Browser::openMode);

        // The chooser is kept in a member so it lives until launchAsync calls back; a new request
        // replaces and destroys the previous chooser.
        fileChooser->launchAsync (chooserFlags, [chosen] (const juce::FileChooser& chooser) { chosen (chooser.getResults()); });
    }

    //==============================================================================
    void PresetGUIManager::showPresetMenu (PresetHost* editor,
                                           juce::Component& target,
                                           const juce::Component* area,
                                           const juce::String& nameOfCurrent,
                                           const juce::String& currentFile)
    {
        // These are stored before the menu opens because the reply comes later and
        // presetMenuAction, the save flow and getDialogParent read them then.
        currentName = nameOfCurrent;
        menuTarget = &target;
        setDialogOwner (editor);

        auto chosen = [safeThis = SafePointer<PresetGUIManager> (this)] (int id) {
            if (auto* manager = safeThis.getComponent())
                manager->presetMenuAction (id);
        };

        const auto options = PresetMenu::optionsFor (&target, area);
        auto built = menu.build (currentFile);

        // An override receives the built menu instead of showing it; either way the chosen id
        // comes back through the SafePointer lambda.
        if (dialogs.showMenu)
            dialogs.showMenu (built, options, std::move (chosen));
        else
            built.showMenuAsync (options, std::move (chosen));
    }

    void PresetGUIManager::presetMenuAction (int id)
    {
        // Fixed item ids are handled first; import and export run only at FeatureLevel::Full, the
        // same flag the menu was built with, and every other id is looked up as a preset file.
        switch (id)
        {
            case PresetMenu::saveItemId:
                // The undo manager is taken from the current host now and carried through the name
                // prompt to the write.
                saveCurrentProgramFlow (getOwnerUndoManager(), currentName);
                return;

            case PresetMenu::importItemId:
                if (featureLevel == FeatureLevel::Full)
                    importPreset();
                return;

            case PresetMenu::exportItemId:
                if (featureLevel == FeatureLevel::Full)
                    exportCurrentPreset();
                return;

            case PresetMenu::revealItemId:
                revealPresetsFolder();
                return;

            case PresetMenu::extensionItemId:
                if (auto* editor = getDialogHost())
                    editor->presetMenuExtensionChosen();
                return;

            default:
                break;
        }

        // An id that maps to no file gives an empty path, and nothing is loaded.
        if (const auto file = menu.fileFor (id); file.isNotEmpty())
            loadPresetPath (file, "Cannot load the preset");
    }

    void PresetGUIManager::loadPresetPath (const juce::String& path, const juce::String& failureTitle)
    {
        // Only failure is reported; on success nothing more happens here, since the load runs
        // through the posted event.
        if (const auto loaded = loadCallback (path); loaded.failed())
            showFailure (failureTitle, loaded.getErrorMessage());
    }

    //==============================================================================
    void PresetGUIManager::saveCurrentProgramFlow (juce::UndoManager* undoManager, const juce::String& nameToPropose)
    {
        // Without a parent the name prompt cannot be shown, so saving silently does nothing.
        auto* parent = getDialogParent();
        if (parent == nullptr)
            return;

        auto answered = [safeThis = SafePointer<PresetGUIManager> (this), undoManager] (bool ok, const juce::String& name) {
            // Any answer other than OK, including cancel, drops the typed name.
            if (auto* manager = safeThis.getComponent(); manager != nullptr && ok)
                manager->saveUnderName (name, undoManager);
        };

        const juce::String title = "Add preset to menu.";
        const juce::String prompt = "Edit the preset name here. Create preset subfolders by adding path separators (\"Category/Presetname\").";

        if (dialogs.askForText)
        {
            dialogs.askForText (*parent, title, prompt, nameToPropose, std::move (answered));
            return;
        }

        showTextInputSheet (
            title.toStdString(), prompt.toStdString(), nameToPropose.toStdString(), *parent,
            [answered] (int result, std::string text) {
                // The text sheet reports 0 for confirmation and returns UTF-8 text;
                // longestPresetNameLength caps what can be typed.
                answered (result == 0, juce::String::fromUTF8 (text.c_str()));
            },
            longestPresetNameLength);
    }

    void PresetGUIManager::saveUnderName (const juce::String& name, juce::UndoManager* undoManager)
    {
        // The name is validated before any file is derived from it, with a message that says what
        // is wrong with it.
        if (! isValidPresetName (name))
        {
            showFailure ("Invalid preset name", describeInvalidPresetName (name));
            return;
        }

        const auto file = presetFileForName (getPresetsFolder(), name);
        // An invalid file here means no usable presets folder, reported as such rather than as a
        // name error.
        if (! isValidFile (file))
        {
            showFailure ("Cannot save the preset", "There is no presets folder to save into.");
            return;
        }

        if (! file.exists())
        {
            writeAndRename (file, name, undoManager);
            return;
        }

        // The Init preset gets its own warning, matched on the bare file name without case, so
        // "Pads/INIT" counts too.
        const auto isInit = file.getFileNameWithoutExtension().equalsIgnoreCase ("init");
        const auto title = isInit ? "Replace Init preset?" : "Replace existing preset?";
        const auto message = isInit ? juce::String ("The Init preset gets automatically loaded when new instances of " JucePlugin_Name
                                                    " are created. Do you want to overwrite the initial settings?")
                                    : "\"" + name + "\" already exists in the presets folder. Do you want to overwrite the file?";

        // Overwriting is confirmed first; the lambda captures this directly and is covered by
        // askOkCancel's SafePointer check.
        askOkCancel (title, message, [this, file, name, undoManager] { writeAndRename (file, name, undoManager); });
    }

    void PresetGUIManager::writeAndRename (const juce::File& file, const juce::String& name, juce::UndoManager* undoManager)
    {
        // Renaming needs the Full level and a params child; the old name and stamp are read before
        // any change so that a failed write can put them back.
        auto params = dataTree.getChildWithName (id::params);
        const auto renames = featureLevel == FeatureLevel::Full && params.isValid();
        const auto previousName = params[id::progname];
        const auto previousStamp = params[id::presetundotimestamp];

        // The file holds the new name, so the program takes it before the
        // write, in an undo step of its own that a failed write takes back.
        if (renames)
        {
            // A fresh transaction makes the rename one undo step apart from earlier edits, so
            // undoCurrentTransactionOnly can remove it alone.
            if (undoManager != nullptr)
                undoManager->beginNewTransaction();

            params.setProperty (id::progname, name, undoManager);
            // The stamp is the start time of the transaction just begun, in milliseconds, and 0
            // without an undo manager.
            const auto stamp = undoManager != nullptr ? undoManager->getTimeOfUndoTransaction().toMilliseconds() : juce::int64 { 0 };
            params.setProperty (id::presetundotimestamp, stamp, undoManager);
        }

        const auto written = writePresetFile (file, SafePointer<PresetGUIManager> (this));
        if (written.wasOk())
            return;

        if (renames)
        {
            if (undoManager != nullptr)
            {
                // Only the rename transaction begun above is undone; earlier history stays.
                undoManager->undoCurrentTransactionOnly();
            }
            else
            {
                // Without undo the previous values are written back directly, unrecorded.
                params.setProperty (id::progname, previousName, nullptr);
                params.setProperty (id::presetundotimestamp, previousStamp, nullptr);
            }
        }

        showFailure ("Cannot save the preset", written.getErrorMessage());
    }

    juce::Result PresetGUIManager::writePresetFile (const juce::File& file, SafePointer<PresetGUIManager> manager)
    {
        // createDirectory also succeeds when the folder already exists, so only a real failure
        // stops the save, and the message names the folder.
        if (const auto folder = file.getParentDirectory().createDirectory(); folder.failed())
            return juce::Result::fail ("Cannot create the folder \"" + file.getParentDirectory().getFullPathName()
                                       + "\": " + folder.getErrorMessage());

        if (manager == nullptr)
            return juce::Result::fail ("The preset manager has closed.");

        // The write itself happens wherever the save event is handled; its Result passes through
        // unchanged.
        return manager->saveCallback (file.getFullPathName());
    }

    //==============================================================================
    void PresetGUIManager::importPreset()
    {
        const auto wildcard = getPresetWildcard();
        // Where the user last exported to, else the presets folder: never the
        // host's working folder, which is often the root.
        const auto lastFolder = dataTree.getChildWithName (id::globalparams)[id::lastexportfolder].toString();
        // juce::File::isAbsolutePath accepts a leading ~, so that case is excluded explicitly; the
        // remembered folder must also exist, else the presets folder is used.
        const auto start = juce::File::isAbsolutePath (lastFolder) && ! lastFolder.startsWithChar ('~') && juce::File (lastFolder).isDirectory()
                               ? juce::File (lastFolder)
                               : getPresetsFolder();
        // Open mode for a single file; the filter lists every known extension, as does the title.
        chooseFiles ({ false, "Import a preset file (" + wildcard + ")", start, wildcard },
                     [] (PresetGUIManager& manager, const juce::Array<juce::File>& chosen) { manager.importChosenFile (chosen); });
    }

    void PresetGUIManager::importChosenFile (const juce::Array<juce::File>& chosen)
    {
        // Cancel gives no files and multiple selection is off, so anything other than exactly one
        // file is ignored.
        if (chosen.size() != 1)
            return;

        const auto& file = chosen.getReference (0);
        const juce::String title = "Cannot import the preset";

        // Existence is checked before the extension, each with its own message, and only then is
        // the load attempted.
        if (! file.existsAsFile())
            showFailure (title, "\"" + file.getFullPathName() + "\" does not exist.");
        else if (! hasPresetExtension (file))
            showFailure (title, "\"" + file.getFileName() + "\" is no preset file (" + getPresetWildcard() + ").");
        else
            loadPresetPath (file.getFullPathName(), title);
    }

    juce::File PresetGUIManager::getExportStartFolder() const
    {
        // The setting comes from a file the user can edit: only an existing
        // folder given by its full path counts.
        const auto lastFolder = dataTree.getChildWithName (id::globalparams)[id::lastexportfolder].toString();
        // Same rule as for import, but the fallback is Documents and then the home folder rather
        // than the presets folder.
        if (juce::File::isAbsolutePath (lastFolder) && ! lastFolder.startsWithChar ('~') && juce::File (lastFolder).isDirectory())
            return juce::File (lastFolder);

        const auto documents = juce::File::getSpecialLocation (juce::File::userDocumentsDirectory);
        if (documents.isDirectory())
            return documents;

        return platform::getUserHomeDirectory();
    }

    void PresetGUIManager::exportCurrentPreset()
    {
        const auto programName = dataTree.getChildWithName (id::params)[id::progname].toString();
        // Only the last part of the program name is proposed, so "Keys/Soft" suggests "Soft"
        // inside the start folder.
        const auto name = lastNamePart (programName);
        const auto folder = getExportStartFolder();

        // An invalid name leaves the chooser at the folder itself, with no file name filled in.
        const auto initial = isValidPresetName (name) && isValidFile (folder) ? folder.getChildFile (name) : folder;

        chooseFiles ({ true, "Export current preset to disk.", initial, listingWildcard (extensions.front()) },
                     [] (PresetGUIManager& manager, const juce::Array<juce::File>& chosen) { manager.exportChosenFile (chosen); });
    }

    void PresetGUIManager::exportChosenFile (const juce::Array<juce::File>& chosen)
    {
        if (chosen.size() != 1)
            return;

        auto file = chosen.getReference (0);

        // Without its extension the file could not be imported again. The
        // chooser warned only about the name as typed.
        if (! extensions.empty() && ! hasPresetExtension (file))
        {
            // The extension is appended, not swapped: "song.txt" becomes "song.txt.ext" for
            // extension "ext", so the typed name stays whole.
            file = juce::File (file.getFullPathName() + "." + extensions.front());

            // The appended name was never checked by the chooser, so overwriting it is confirmed
            // here.
            if (file.exists())
            {
                askOkCancel ("Replace existing file?",
                             "\"" + file.getFileName() + "\" already exists. Do you want to overwrite the file?",
                             [this, file] { exportTo (file); });
                return;
            }
        }

        exportTo (file);
    }

    void PresetGUIManager::exportTo (const juce::File& file)
    {
        // The folder is remembered only after a successful write and only when globalparams
        // exists; it is set without undo, so it stays out of the edit history.
        if (const auto written = saveCallback (file.getFullPathName()); written.failed())
        {
            showFailure ("Cannot export the preset", written.getErrorMessage());
            return;
        }

        auto settings = dataTree.getChildWithName (id::globalparams);
        if (settings.isValid())
            settings.setProperty (id::lastexportfolder, file.getParentDirectory().getFullPathName(), nullptr);
    }

    //==============================================================================
    void PresetGUIManager::revealPresetsFolder()
    {
        // Made when missing, so that there is somewhere to put presets.
        const auto made = isValidFile (getPresetsFolder()) ? getPresetsFolder().createDirectory()
                                                           : juce::Result::fail ("There is no presets folder.");

        // A failure to create the folder is shown as it is; otherwise the folder opens through the
        // injected revealFolder when set, else in the platform's file browser, and a failure there
        // is shown too.
        const auto opened = made.failed()          ? made
                            : dialogs.revealFolder ? dialogs.revealFolder (getPresetsFolder())
                                                   : platform::openFolderInFileBrowser (getPresetsFolder());

        if (opened.failed())
            showFailure ("Cannot show the presets folder", opened.getErrorMessage());
    }
} // namespace hvk
