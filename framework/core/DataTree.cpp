/*
 * Keeps a DataTree subscribed to its node and turns the node's change notifications into the
 * registered per-property callbacks and the optional general hooks. Every constructor subscribes
 * and the destructor unsubscribes, so nothing is called once the object is gone. Property
 * callbacks run only for changes on the node itself, while the three hooks hear every level below
 * it too.
 */
#include "core/DataTree.h"

namespace hvk
{
    DataTree::DataTree (juce::UndoManager* undoManagerToUse)
        : undoManager (undoManagerToUse)
    {
        tree.addListener (this);
    }

    DataTree::DataTree (const juce::Identifier& nodeType)
        : tree (nodeType)
    {
        tree.addListener (this);
    }

    DataTree::DataTree (juce::ValueTree node, juce::UndoManager* undoManagerToUse)
        : tree (std::move (node)), undoManager (undoManagerToUse)
    {
        tree.addListener (this);
    }

    DataTree& DataTree::operator= (const DataTree& other)
    {
        // A juce::ValueTree carries its listeners along when it is reassigned,
        // so this object leaves the old node and hears the new one.
        tree = other.tree;
        undoManager = other.undoManager;
        tree.addListener (this);
        return *this;
    }

    DataTree::~DataTree()
    {
        tree.removeListener (this);
    }

    void DataTree::watchProperty (const juce::Identifier& property, PropertyCallback callback)
    {
        propertyCallbacks[property] = callback;

        if (callback)
            callback (juce::var (tree.getProperty (property)));
    }

    void DataTree::initProperty (const juce::Identifier& property, const juce::var& value, PropertyCallback callback)
    {
        // On an invalid node nothing is written, yet the callback below still receives `value`.
        if (tree.isValid())
            tree.setProperty (property, value, undoManager);

        // Registered only after the write, because setProperty notifies listeners before it
        // returns.
        propertyCallbacks[property] = callback;

        if (callback)
            callback (value);
    }

    void DataTree::valueTreePropertyChanged (juce::ValueTree& changedNode, const juce::Identifier& property)
    {
        if (onPropertyChanged)
            onPropertyChanged (changedNode, property);

        // A change to a child's property of the same name, say its gain, reaches onPropertyChanged
        // above but never this node's own gain callback.
        if (changedNode != tree)
            return;

        const auto found = propertyCallbacks.find (property);
        if (found == propertyCallbacks.end() || ! found->second)
            return;

        // A copy, so a callback may re-register its own property while it runs.
        const auto callback = found->second;
        // The value is read back from the node at call time rather than kept from an earlier
        // notification.
        callback (juce::var (changedNode.getProperty (property)));
    }

    void DataTree::valueTreeChildAdded (juce::ValueTree& parent, juce::ValueTree& child)
    {
        if (onChildAdded)
            onChildAdded (parent, child);
    }

    void DataTree::valueTreeChildRemoved (juce::ValueTree& parent, juce::ValueTree& child, int formerIndex)
    {
        if (onChildRemoved)
            onChildRemoved (parent, child, formerIndex);
    }
} // namespace hvk
