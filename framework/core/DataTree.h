#pragma once

#include <juce_data_structures/juce_data_structures.h>

#include <functional>
#include <map>

namespace hvk
{
    /** Holds one node of the data tree with the undo manager its owner writes
        through, and calls a registered callback whenever one named property of
        that node changes.

        Callbacks run synchronously on the thread that changes the property,
        which is the thread that owns the tree: the message thread, or the
        constructing thread before the instance is whole. The render thread
        never changes a tree, so no callback runs there. Nothing here locks. */
    class DataTree : public juce::ValueTree::Listener
    {
    public:
        using PropertyCallback = std::function<void (const juce::var& value)>;

        /** An invalid node, pointed at a real one later by assignment.
            @param undoManager not owned; may be null; must outlive every write. */
        explicit DataTree (juce::UndoManager* undoManager);

        /** A new node of the given type, not yet in any tree, without undo manager. */
        explicit DataTree (const juce::Identifier& nodeType);

        /** Refers to (does not copy) the given node.
            @param undoManager not owned; may be null; must outlive every write. */
        DataTree (juce::ValueTree node, juce::UndoManager* undoManager);

        DataTree (const DataTree&) = delete;

        /** Takes over the other's node and undo manager; this object's own
            callbacks stay as they are and now follow the new node. */
        DataTree& operator= (const DataTree& other);

        ~DataTree() override;

        /** Registers the callback for a property of this node (replacing any
            earlier one) and calls it once at once with the current value (void
            when absent). An empty callback is stored but not called. */
        void watchProperty (const juce::Identifier& property, PropertyCallback callback);

        /** Writes `value` through the undo manager (when the node is valid),
            then registers the callback and calls it once with `value`.
            The write's own notification reaches only an earlier callback. */
        void initProperty (const juce::Identifier& property, const juce::var& value, PropertyCallback callback);

        /** Optional: any property change at or below the node (changed node, property). */
        std::function<void (juce::ValueTree&, const juce::Identifier&)> onPropertyChanged;

        /** Optional: any child added at or below the node (parent, child). */
        std::function<void (juce::ValueTree&, juce::ValueTree&)> onChildAdded;

        /** Optional: any child removed at or below the node (parent, child, former index). */
        std::function<void (juce::ValueTree&, juce::ValueTree&, int)> onChildRemoved;

        /** The node (a shared reference); owners read and write it directly. */
        juce::ValueTree tree;

        /** The undo manager owners write through; not owned, may be null. */
        juce::UndoManager* undoManager = nullptr;

        //==============================================================================
        void valueTreePropertyChanged (juce::ValueTree& changedNode, const juce::Identifier& property) override;
        void valueTreeChildAdded (juce::ValueTree& parent, juce::ValueTree& child) override;
        void valueTreeChildRemoved (juce::ValueTree& parent, juce::ValueTree& child, int formerIndex) override;
        void valueTreeChildOrderChanged (juce::ValueTree&, int, int) override {}
        void valueTreeParentChanged (juce::ValueTree&) override {}

    private:
        std::map<juce::Identifier, PropertyCallback> propertyCallbacks;

        JUCE_LEAK_DETECTOR (DataTree)
    };
} // namespace hvk
