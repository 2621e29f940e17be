#pragma once

#include "gui/look/EditorContext.h"

namespace hvk
{
    class PresetGUIManager;

    /** An editor that offers presets, as the preset bar and the preset menu
        see it. Message thread only. */
    class PresetHost : public EditorContext
    {
    public:
        /** The editor's preset menu and file flows; null until the product
            sets them. */
        virtual PresetGUIManager* getPresetManager() = 0;

        /** Carries out the menu item a product may add to the preset menu
            (PresetMenu::extensionItemId). */
        virtual void presetMenuExtensionChosen() = 0;
    };
} // namespace hvk
