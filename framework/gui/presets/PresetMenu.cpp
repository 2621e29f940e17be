/*
 * Builds the preset menu from a scan of the Presets folder. A recursive walk turns each sub-folder
 * into a sub-menu and each file into a numbered item, recording id -> full path in `ids`, which
 * fileFor reads later. build adds the header, the tree and then the fixed action items. The id map
 * matches only the menu last built, so a choice must be looked up before the next build.
 */
#include "gui/presets/PresetMenu.h"

#include "core/PresetFolderScan.h"
#include "platform/FileBrowser.h"

namespace hvk
{
    namespace
    {
        // True when the menu has any entry that is not a separator. This lets an empty
        // sub-folder's sub-menu be left out.
        bool holdsAnyItem (const juce::PopupMenu& menu)
        {
            for (juce::PopupMenu::MenuItemIterator it (menu); it.next();)
                if (! it.getItem().isSeparator)
                    return true;

            return false;
        }
    } // namespace

    PresetMenu::PresetMenu (const juce::String& headerText, const juce::String& wildcard, juce::File folder, bool importExport)
        : header (headerText)
        , listingWildcard (wildcard)
        , presetsFolder (std::move (folder))
        , withImportExport (importExport)
    {
    }

    juce::PopupMenu PresetMenu::build (const juce::String& currentFile)
    {
        juce::PopupMenu menu;

        if (header.isNotEmpty())
            menu.addSectionHeader (header);

        PresetFolderScan scan (listingWildcard, presetsFolder);
        // Depth 0 clears `ids`, so ids from the previous build are dropped and numbering restarts
        // at firstPresetItemId.
        addPresetFolderToMenu (menu, ids, presetsFolder, scan, currentFile, 0);

        menu.addSeparator();
        menu.addItem (saveItemId, "save current preset..");

        if (withImportExport)
        {
            menu.addItem (importItemId, "import preset..");
            menu.addItem (exportItemId, "export current preset..");
        }

        menu.addItem (revealItemId, "manage presets in " + platform::fileBrowserName() + "..");
        return menu;
    }

    void PresetMenu::addPresetFolderToMenu (juce::PopupMenu& menu,
                                            std::map<int, juce::String>& idsToFill,
                                            const juce::File& folder,
                                            PresetFolderScan& scan,
                                            const juce::String& currentFile,
                                            int depth,
                                            const ItemAdder& adder)
    {
        // Only the top call clears the map; nested calls share it, so numbering continues across
        // sub-menus.
        if (depth == 0)
            idsToFill.clear();

        const auto listing = scan.list (folder, depth);

        // Sub-folders are walked before this folder's files, so their files take ids first. With
        // folder A holding one file plus a root file x, A's file gets 1024 and x gets 1025.
        for (const auto& subfolder : listing.folders)
        {
            juce::PopupMenu submenu;
            addPresetFolderToMenu (submenu, idsToFill, subfolder, scan, currentFile, depth + 1, adder);

            // The whole folder name: a dot in it starts no extension.
            if (holdsAnyItem (submenu))
                menu.addSubMenu (subfolder.getFileName(), submenu);
        }

        for (const auto& file : listing.files)
        {
            // Each listed file adds one map entry, so the size gives the next free id in walk
            // order.
            const auto id = firstPresetItemId + static_cast<int> (idsToFill.size());
            const auto ticked = file.getFullPathName() == currentFile;

            if (adder)
                adder (menu, id, file, ticked);
            else
                menu.addItem (id, file.getFileNameWithoutExtension(), true, ticked);

            idsToFill[id] = file.getFullPathName();
        }
    }

    juce::PopupMenu::Options PresetMenu::optionsFor (juce::Component* target, const juce::Component* area)
    {
        auto options = juce::PopupMenu::Options().withMaximumNumColumns (1);

        if (target == nullptr)
            return options;

        const auto screenArea = (area != nullptr ? area : target)->getScreenBounds();

        return options.withTargetComponent (target)
            .withTargetScreenArea (screenArea)
            .withMinimumWidth (target->getLocalArea (nullptr, screenArea).getWidth());
    }

    juce::String PresetMenu::fileFor (int id) const
    {
        // Action ids fall below firstPresetItemId, so they and unknown ids give an empty string.
        if (id >= firstPresetItemId)
            if (const auto found = ids.find (id); found != ids.end())
                return found->second;

        return {};
    }
} // namespace hvk
