#pragma once

// Shared by the preset manager and preset bar tests: a product-shaped
// processor for a fresh user with an editor that owns a preset manager, whose
// dialogs answer from a script instead of waiting for a person.

#include "framework/gui/EditorTestSupport.h"
#include "framework/core/StateTestSupport.h"

#include "core/GuiEvents.h"
#include "gui/presets/PresetGUIManager.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <optional>
#include <ostream>
#include <vector>

namespace juce
{
    // Readable failure messages for the texts these tests compare.
    inline void PrintTo (const String& text, std::ostream* out) { *out << '"' << text << '"'; }
    inline void PrintTo (const StringArray& lines, std::ostream* out) { *out << "{ \"" << lines.joinIntoString ("\", \"") << "\" }"; }
} // namespace juce

namespace presettest
{
    using hvk::PresetGUIManager;

    /** Answers the manager's dialogs as a user would. With `deferred` set the
        completions are kept instead, to be run later by the test. */
    struct ScriptedDialogs
    {
        struct Message
        {
            juce::String title;
            juce::String text;
        };

        // Answers.
        std::optional<juce::String> typedName; ///< OK with this text; Cancel when empty
        bool confirm = true;                   ///< the answer to OK/Cancel questions
        juce::Array<juce::File> chosenFiles;   ///< what the file chooser returns
        bool deferred = false;

        // What the manager did.
        std::vector<Message> questions;
        std::vector<Message> failures;
        std::vector<PresetGUIManager::FileRequest> fileRequests;
        juce::String proposedName;
        std::vector<juce::File> revealedFolders;
        std::vector<juce::PopupMenu> menusShown;
        std::vector<std::function<void()>> pending;

        void install (PresetGUIManager& manager)
        {
            PresetGUIManager::Dialogs dialogs;

            dialogs.showMenu = [this] (const juce::PopupMenu& menu, const juce::PopupMenu::Options&, std::function<void (int)> done) {
                menusShown.push_back (menu);
                // The menu itself is checked through createPresetMenu; here it waits for a choice.
                pending.push_back ([done] { done (hvk::PresetMenu::saveItemId); });
            };

            dialogs.askForText = [this] (juce::Component&, const juce::String&, const juce::String&, const juce::String& proposed,
                                         std::function<void (bool, const juce::String&)> done) {
                proposedName = proposed;
                answer ([this, done] { done (typedName.has_value(), typedName.value_or (juce::String())); });
            };

            dialogs.askOkCancel = [this] (juce::Component*, const juce::String& title, const juce::String& text, std::function<void (bool)> done) {
                questions.push_back ({ title, text });
                answer ([this, done] { done (confirm); });
            };

            dialogs.tellFailure = [this] (juce::Component*, const juce::String& title, const juce::String& text) {
                failures.push_back ({ title, text });
            };

            dialogs.chooseFiles = [this] (const PresetGUIManager::FileRequest& request, PresetGUIManager::ChosenFilesCallback done) {
                fileRequests.push_back (request);
                answer ([this, done] { done (chosenFiles); });
            };

            dialogs.revealFolder = [this] (const juce::File& folder) {
                revealedFolders.push_back (folder);
                return juce::Result::ok();
            };

            manager.dialogs = dialogs;
        }

        void answer (std::function<void()> completion)
        {
            if (deferred)
                pending.push_back (std::move (completion));
            else
                completion();
        }

        /** Runs the completions kept so far, as the message loop would. */
        void runPending()
        {
            auto toRun = std::move (pending);
            pending.clear();
            for (auto& completion : toRun)
                completion();
        }
    };

    /** Counts the events posted into a processor's mailbox. */
    struct EventCounter : private juce::ValueTree::Listener
    {
        explicit EventCounter (juce::ValueTree mailboxToWatch)
            : mailbox (std::move (mailboxToWatch)) { mailbox.addListener (this); }
        ~EventCounter() override { mailbox.removeListener (this); }

        int posted = 0;

    private:
        juce::ValueTree mailbox;
        void valueTreeChildAdded (juce::ValueTree&, juce::ValueTree&) override { ++posted; }
    };

    /** A fresh user with a processor shaped like the product and an editor
        whose preset manager answers through ScriptedDialogs. */
    class PresetFixture : public statetest::FreshUser
    {
    protected:
        PresetFixture()
        {
            editor = std::make_unique<quorlin::test::TestEditor> (processor);
            editor->presetManager = makeManager();
            dialogs.install (*editor->presetManager);
            manager().setDialogOwner (editor.get());
        }

        ~PresetFixture() override
        {
            editor.reset();
        }

        std::unique_ptr<PresetGUIManager> makeManager (PresetGUIManager::FeatureLevel level = PresetGUIManager::FeatureLevel::Full)
        {
            return std::make_unique<PresetGUIManager> (processor.pluginData, juce::String(), hvk::presetFileExtension(), level,
                                                       presetsFolder(), hvk::id::loadprogram, hvk::id::exportprogram);
        }

        PresetGUIManager& manager() { return *editor->presetManager; }

        juce::String programName() const { return processor.paramsTree[hvk::id::progname].toString(); }

        void setProgramName (const juce::String& name)
        {
            processor.paramsTree.setProperty (hvk::id::progname, name, nullptr);
        }

        /** A preset file that loads, with `marker` (else its path) as its
            description so that a test can tell which one loaded. */
        juce::File writePreset (const juce::String& relativePath, const juce::String& marker = {})
        {
            const auto description = marker.isEmpty() ? relativePath : marker;
            const auto file = presetsFolder().getChildFile (relativePath);
            EXPECT_TRUE (file.getParentDirectory().createDirectory().wasOk());
            EXPECT_TRUE (file.replaceWithText (statetest::presetXml ("presetdesc=\"" + description + "\"")));
            return file;
        }

        /** A file with the preset extension that no processor accepts. */
        juce::File writeBrokenPreset (const juce::String& relativePath)
        {
            const auto file = presetsFolder().getChildFile (relativePath);
            EXPECT_TRUE (file.getParentDirectory().createDirectory().wasOk());
            EXPECT_TRUE (file.replaceWithText ("not a preset"));
            return file;
        }

        juce::String loadedDescription() const { return processor.paramsTree[hvk::id::presetdesc].toString(); }

        statetest::StateTestProcessor processor;
        std::unique_ptr<quorlin::test::TestEditor> editor;
        ScriptedDialogs dialogs;
    };
} // namespace presettest
