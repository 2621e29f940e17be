#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace hvk
{
    /** What the parts of an editor may ask of the editor they sit in: its
        colours, its data tree and the undo manager its edits go through.
        The framework's editor base is the one implementation; widgets,
        graphs, presets and the look-and-feel reach their editor through this,
        so none of them depends on the editor itself. Message thread only. */
    class EditorContext
    {
    public:
        virtual ~EditorContext() = default;

        /** The editor's colour for `colorId`, else for `fallbackId` (an empty
            text means none); 0 without a scheme. ARGB. */
        virtual juce::uint32 getColor (const juce::String& colorId, const juce::String& fallbackId = {}) const = 0;

        /** The processor's `plugindata` node, shared with the processor. */
        virtual juce::ValueTree getEditorDataTree() const = 0;

        /** The undo manager that edits made in the editor go through. */
        virtual juce::UndoManager& getEditorUndoManager() = 0;

        /** The editor as a component: the owner of its dialogs and the frame
            that areas inside it are measured in. */
        virtual juce::Component& getEditorComponent() = 0;
    };
} // namespace hvk
