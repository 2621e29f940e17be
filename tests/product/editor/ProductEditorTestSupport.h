#pragma once

// A new user's product processor with its editor in the scaling wrapper, as a
// host opens it.
#include "framework/core/StateTestSupport.h"
#include "editor/QuorlinGUI.h"
#include "processor/QuorlinAudioProcessor.h"
#include "processor/QuorlinIdentifiers.h"

#include "core/AppDataFolder.h"
#include "core/Identifiers.h"
#include "gui/editor/ScalablePluginEditor.h"

#include <memory>

namespace quorlin::test
{
    class ProductEditorTest : public statetest::FreshUser
    {
    protected:
        /** Opens the editor the way a host does: createEditor, then owned here. */
        void openEditor()
        {
            wrapper.reset (dynamic_cast<hvk::ScalablePluginEditor*> (processor->createEditor()));
            ASSERT_NE (wrapper, nullptr);
            // The change messages of the construction settle first.
            dispatchMessages();
            processor->undoManager.clearUndoHistory();
        }

        QuorlinGUI& editor() const { return *dynamic_cast<QuorlinGUI*> (wrapper->innerEditor.get()); }
        GlobalSettingsPane& pane() const { return *editor().settingsPane; }

        juce::ValueTree globalParams() const { return processor->globalParamsTree; }
        juce::ValueTree params() const { return processor->paramsTree; }

        /** Copies the shipped colour schemes into this user's scheme folder. */
        static void installShippedSchemes()
        {
            const auto target = hvk::getAppDataSubfolder ("ColorSchemes");
            for (const auto* name : { "bright.xml", "dark.xml" })
                juce::File (QUORLIN_SOURCE_DIR).getChildFile ("resources/ColorSchemes").getChildFile (name).copyFileTo (target.getChildFile (name));
        }

        ~ProductEditorTest() override
        {
            wrapper.reset();
            processor.reset();
        }

        std::unique_ptr<QuorlinAudioProcessor> processor = std::make_unique<QuorlinAudioProcessor>();
        std::unique_ptr<hvk::ScalablePluginEditor> wrapper;
    };
} // namespace quorlin::test
