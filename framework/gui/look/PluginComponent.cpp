/*
 * Lets a component that mixes in PluginComponent, and any component through the two free
 * functions, reach the enclosing EditorContext for data-tree children and colours. getOwnerEditor
 * finds the editor once, by walking up from the component's parent, and caches it; getChildTree
 * and getColor go through it and give an invalid tree or 0 without one. findColor and
 * isHeldByEditor walk up from a component and stop at the first PluginComponent or EditorContext
 * they meet.
 */
#include "gui/look/PluginComponent.h"

namespace hvk
{
    juce::ValueTree PluginComponent::getChildTree (const juce::Identifier& type)
    {
        if (auto* editor = getOwnerEditor())
            return editor->getEditorDataTree().getChildWithName (type);

        return {};
    }

    juce::uint32 PluginComponent::getColor (const juce::String& colorId, const juce::String& fallbackId)
    {
        if (auto* editor = getOwnerEditor())
            return editor->getColor (colorId, fallbackId);

        return 0;
    }

    EditorContext* PluginComponent::getOwnerEditor()
    {
        if (ownerEditor != nullptr)
            return ownerEditor;

        // The mix-in is not itself a juce::Component, so the cast finds the component part; a null
        // result leaves ownerEditor null, and since null is not cached the search repeats on each
        // call.
        if (auto* self = dynamic_cast<juce::Component*> (this))
            ownerEditor = self->findParentComponentOfClass<EditorContext>();

        return ownerEditor;
    }

    juce::uint32 findColor (const juce::Component* component, const juce::String& colorId, const juce::String& fallbackId)
    {
        for (auto* c = component; c != nullptr; c = c->getParentComponent())
        {
            // getColor and getOwnerEditor are non-const because the lookup caches, hence the
            // const_cast; a PluginComponent is tested first, so one that is also an editor answers
            // through its owner editor.
            if (auto* pluginComponent = dynamic_cast<PluginComponent*> (const_cast<juce::Component*> (c)))
                return pluginComponent->getColor (colorId, fallbackId);

            if (auto* editor = dynamic_cast<const EditorContext*> (c))
                return editor->getColor (colorId, fallbackId);
        }

        return 0;
    }

    bool isHeldByEditor (const juce::Component& component)
    {
        for (auto* c = &component; c != nullptr; c = c->getParentComponent())
        {
            if (auto* pluginComponent = dynamic_cast<PluginComponent*> (const_cast<juce::Component*> (c)))
                return pluginComponent->getOwnerEditor() != nullptr;

            if (dynamic_cast<const EditorContext*> (c) != nullptr)
                return true;
        }

        return false;
    }
} // namespace hvk
