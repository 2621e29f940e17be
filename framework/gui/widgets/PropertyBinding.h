#pragma once

#include <juce_data_structures/juce_data_structures.h>

#include <functional>

namespace hvk
{
    /** Binds a widget to one property of one data-tree node: the widget hears
        every change of that property (undo, presets, the host) and writes its
        own edits through the undo manager it was given. Attaching again drops
        the former node and property, with their callback.

        The callback runs on the thread that changes the property: the message
        thread for everything the editor shows. */
    class PropertyBinding : private juce::ValueTree::Listener
    {
    public:
        using Callback = std::function<void (const juce::var& value)>;

        PropertyBinding() = default;
        ~PropertyBinding() override;

        /** Follows `property` of `node` from now on; `onChange` (may be empty)
            hears each change, but is not called for the current value.
            @param undoManager not owned, may be null; must outlive the binding */
        void attach (juce::ValueTree node, const juce::Identifier& property, juce::UndoManager* undoManager, Callback onChange);

        /** Follows nothing any more. */
        void detach();

        bool isAttached() const { return node.isValid(); }

        /** The property's value; void when absent or unattached. */
        juce::var get() const { return node.getProperty (property); }

        /** Writes `value` through the undo manager; nothing while unattached. */
        void set (const juce::var& value);

        juce::UndoManager* getUndoManager() const { return undoManager; }

    private:
        juce::ValueTree node;
        juce::Identifier property;
        juce::UndoManager* undoManager = nullptr;
        Callback onChange;

        /** Called on the thread that changes the property. */
        void valueTreePropertyChanged (juce::ValueTree& changedNode, const juce::Identifier& changedProperty) override;

        JUCE_DECLARE_NON_COPYABLE (PropertyBinding)
    };
} // namespace hvk
