#pragma once

// A processor on the framework's base and a small editor derived from the
// editor base, standing in for the product's until it has one.
#include "core/Identifiers.h"
#include "core/PluginProcessor.h"
#include "gui/editor/PluginEditor.h"

namespace quorlin::test
{
    class EditorTestProcessor : public hvk::PluginProcessor
    {
    public:
        EditorTestProcessor()
            : hvk::PluginProcessor (0)
        {
            undoManager.setMaxNumberOfStoredUnits (100000000, 1000);
        }

        void releaseResources() override {}
        juce::AudioProcessorEditor* createEditor() override { return nullptr; }
        bool hasEditor() const override { return false; }
        double getTailLengthSeconds() const override { return 0.0; }

        int editorsOpen() const { return static_cast<int> (paramsTree[hvk::id::editorsopen]); }

        /** An undoable edit, as a widget makes one. */
        void edit (int value) { paramsTree.setProperty ("testvalue", value, &undoManager); }

        /** How many steps undo can take back. */
        int countUndoSteps()
        {
            int steps = 0;
            while (undoManager.undo())
                ++steps;
            return steps;
        }
    };

    /** The design size of the product's editor. */
    class TestEditor : public hvk::PluginEditor
    {
    public:
        explicit TestEditor (hvk::PluginProcessor& processorToEdit)
            : hvk::PluginEditor (processorToEdit)
        {
            setSize (600, 250);
        }

        void frameUpdate() override { ++frames; }
        bool isEditInProgress() override { return editInProgress; }

        int frames = 0;
        bool editInProgress = false;
    };
} // namespace quorlin::test
