#pragma once

#include "gui/look/EditorContext.h"

#include <juce_gui_basics/juce_gui_basics.h>

namespace hvk
{
    /** Mix-in through which a component inside an editor reaches that
        editor's data tree and colours. A class using it also derives from
        juce::Component; it overrides the tree callbacks it needs and registers
        itself on the trees it watches. Message thread only. */
    class PluginComponent : public juce::ValueTree::Listener
    {
    public:
        PluginComponent() = default;
        ~PluginComponent() override = default;

        /** The first child of the owner editor's data tree of the given type;
            invalid when there is none or no owner editor. */
        juce::ValueTree getChildTree (const juce::Identifier& type);

        /** The owner editor's colour for `colorId`, else for `fallbackId` (an
            empty text means none); 0 (transparent black) without owner editor
            or scheme. ARGB. */
        juce::uint32 getColor (const juce::String& colorId, const juce::String& fallbackId = {});

        /** The editor that contains this component: found by walking up from
            its parent and remembered once found; null while it is in none (the
            walk is then repeated at the next call). */
        EditorContext* getOwnerEditor();

        EditorContext* ownerEditor = nullptr;

    private:
        JUCE_DECLARE_NON_COPYABLE (PluginComponent)
    };

    /** The colour lookup for any component: from `component` up its parent
        chain, the first component that is a PluginComponent (through its owner
        editor) or an editor gives that editor's colour for `colorId`, else
        for `fallbackId`; 0 when there is none. ARGB. Message thread. */
    juce::uint32 findColor (const juce::Component* component,
                            const juce::String& colorId,
                            const juce::String& fallbackId = {});

    /** Whether a colour lookup from `component` reaches an editor, as
        findColor walks: the first PluginComponent or editor on the way up
        decides. Message thread. */
    bool isHeldByEditor (const juce::Component& component);
} // namespace hvk
