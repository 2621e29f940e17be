#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <map>

namespace hvk
{
    class PresetFolderScan;

    /** The preset menu's items and the map from their ids to preset files:
        the Presets folder as a tree, then save, (with `withImportExport`)
        import and export, and an item that opens the folder in the file
        browser. Builds menus only; what a choice does is up to its owner.
        Message thread. */
    class PresetMenu
    {
    public:
        enum ItemId
        {
            saveItemId = 1,
            importItemId = 2,
            exportItemId = 3,
            revealItemId = 9,
            extensionItemId = 10,    ///< handed to the editor; no menu of the framework adds it
            firstPresetItemId = 1024 ///< + n: the n-th preset file listed
        };

        /** Builds one menu entry for a preset file instead of the plain item. */
        using ItemAdder = std::function<void (juce::PopupMenu& menu, int id, const juce::File& file, bool ticked)>;

        /** @param header            section header at the top of the menu; none when empty
            @param listingWildcard   the files listed, e.g. "*.ext"
            @param presetsFolder     root of the preset tree
            @param withImportExport  whether import and export are offered */
        PresetMenu (const juce::String& header, const juce::String& listingWildcard, juce::File presetsFolder, bool withImportExport);

        /** The whole menu; the file whose full path equals `currentFile` is
            ticked. Rebuilds the id map. */
        juce::PopupMenu build (const juce::String& currentFile);

        /** Fills `menu` with one folder of presets: its sub-folders (as
            sub-menus, each only when it lists a preset somewhere) and then its
            files, both in preset order, numbering the files from
            firstPresetItemId in menu order and recording id -> full path in
            `ids`. Depth 0 clears `ids` first. */
        static void addPresetFolderToMenu (juce::PopupMenu& menu,
                                           std::map<int, juce::String>& ids,
                                           const juce::File& folder,
                                           PresetFolderScan& scan,
                                           const juce::String& currentFile,
                                           int depth,
                                           const ItemAdder& adder = {});

        /** Where the menu should open: beside `target` (the clicked
            component), over the screen area of `area` (of `target` when null)
            and at least as wide. */
        static juce::PopupMenu::Options optionsFor (juce::Component* target, const juce::Component* area);

        /** The preset file of a menu id from the menu last built; empty when none. */
        juce::String fileFor (int id) const;

        const std::map<int, juce::String>& getIds() const { return ids; }
        const juce::File& getPresetsFolder() const { return presetsFolder; }

    private:
        juce::String header;
        juce::String listingWildcard;
        juce::File presetsFolder;
        bool withImportExport;
        std::map<int, juce::String> ids;
    };
} // namespace hvk
