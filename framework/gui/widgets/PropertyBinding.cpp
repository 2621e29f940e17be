/*
 * Holds one node, property, undo manager and callback, and listens on the node to pass changes of
 * that one property to the callback. attach() replaces all four at once, detach() replaces them
 * with empty ones, and set() writes only while a valid node is held.
 */
#include "gui/widgets/PropertyBinding.h"

namespace hvk
{
    PropertyBinding::~PropertyBinding()
    {
        node.removeListener (this);
    }

    void PropertyBinding::attach (juce::ValueTree nodeToFollow, const juce::Identifier& propertyToFollow,
                                  juce::UndoManager* undoManagerToUse, Callback callback)
    {
        // The old node must lose this listener first, or its changes would still arrive and be
        // compared against the new property.
        node.removeListener (this);
        node = std::move (nodeToFollow);
        property = propertyToFollow;
        undoManager = undoManagerToUse;
        onChange = std::move (callback);
        node.addListener (this);
    }

    void PropertyBinding::detach()
    {
        attach ({}, {}, nullptr, {});
    }

    void PropertyBinding::set (const juce::var& value)
    {
        // An invalid node, as after detach(), makes the write a no-op.
        if (node.isValid())
            node.setProperty (property, value, undoManager);
    }

    void PropertyBinding::valueTreePropertyChanged (juce::ValueTree& changedNode, const juce::Identifier& changedProperty)
    {
        // The listener hears the whole subtree; only this node's property counts.
        if (changedNode == node && changedProperty == property && onChange)
            onChange (node.getProperty (property));
    }
} // namespace hvk
