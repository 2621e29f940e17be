#include "core/PluginProcessor.h"

#include "core/AppDataFolder.h"
#include "core/Identifiers.h"
#include "core/PresetFiles.h"
#include "core/StateFormat.h"
#include "core/Tuning.h"
#include "core/ValueText.h"
#include "platform/AtomicFileWriter.h"
#include "platform/RegularFile.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>
#include <mutex>
#include <type_traits>

namespace hvk
{
    int PluginProcessor::getNumPrograms()
    {
        // Audio Unit hosts list programs themselves; the others expect at least one.
        return wrapperType == wrapperType_AudioUnit ? 0 : 1;
    }

    const juce::String PluginProcessor::getProgramName (int)
    {
        const auto name = callerOwnsLiveTree()
                              ? paramsTree[id::progname].toString()
                              : stateHandover.currentProgramName();

        // Hosts show "/" as a path; "|" keeps sub-folder names readable.
        return name.replaceCharacter ('/', '|');
    }

    void PluginProcessor::changeProgramName (int, const juce::String& newName)
    {
        const auto name = newName.replaceCharacter ('|', '/');

        // The name later becomes a path below Presets; one that could leave it is refused.
        if (! isValidPresetName (name))
            return;

        if (callerOwnsLiveTree())
        {
            paramsTree.setProperty (id::progname, name, nullptr);
            return;
        }

        stateHandover.handOverProgramName (name);
        messageThreadWork.triggerAsyncUpdate();
    }

    void PluginProcessor::initialiseState()
    {
        juce::MemoryBlock defaults;
        getStateInformation (defaults);

        defaultState = parseStateBytes (defaults.getData(), defaults.getSize());
        if (defaultState.isValid())
            stripRuntimeState (defaultState);

        const auto initFile = getInitPresetFile();
        const auto hasInitFile = [&initFile] { return isValidFile (initFile) && initFile.existsAsFile(); };

        // Written once per user; the flag is set only once the file really is
        // there, so a failed write is tried again by the next instance.
        if (isValidFile (initFile) && ! initFile.exists() && ! static_cast<bool> (globalParamsTree[id::initpresetcreated]))
            if (platform::writeFileAtomically (initFile, defaults).wasOk())
                globalParamsTree.setProperty (id::initpresetcreated, true, nullptr);

        if (! hasInitFile() || loadPresetFile (initFile).failed())
            applyStateInformation (defaults.getData(), static_cast<int> (defaults.getSize()));

        referenceState = pluginData.createCopy();
        undoManager.clearUndoHistory();
        paramsTree.setProperty (id::presetundotimestamp, juce::int64 { 0 }, nullptr);

        refreshHostParameterDefaults();

        // The instance is whole: from now on the message thread owns the tree.
        activate();
    }

    juce::Result PluginProcessor::loadPresetFile (const juce::File& file)
    {
        if (presetLoading)
            return juce::Result::fail ("Another preset is loading.");

        presetLoading = true;
        const juce::ScopeGuard endLoading { [this] { presetLoading = false; } };

        if (! isValidFile (file))
            return juce::Result::fail ("Cannot read the preset \"" + file.getFullPathName() + "\".");

        // The preset list, its arrows and a file chooser can all hand over a
        // FIFO or a link to a device: only a regular file is read, boundedly.
        juce::MemoryBlock bytes;
        if (const auto read = platform::readRegularFile (file, largestDocumentBytes, bytes); read.failed())
            return read;

        // The name becomes the program name, which every later state carries.
        const auto name = presetNameForFile (getPresetsFolder(), file);
        if (! isValidPresetName (name))
            return juce::Result::fail (describeInvalidPresetName (name));

        const auto result = applyStateInformation (bytes.getData(), static_cast<int> (bytes.getSize()));
        if (result.failed())
            return result;

        paramsTree.setProperty (id::progname, name, &undoManager);
        return juce::Result::ok();
    }

    juce::Result PluginProcessor::exportPresetFile (const juce::File& file)
    {
        // A preset that could not be loaded again is not written at all.
        juce::MemoryBlock bytes;
        if (const auto written = writeCurrentState (bytes); written.failed())
            return juce::Result::fail ("Cannot export the preset \"" + file.getFullPathName() + "\". " + written.getErrorMessage());

        const auto result = platform::writeFileAtomically (file, bytes);

        const auto initFile = getInitPresetFile();
        if (result.wasOk() && isValidFile (initFile)
            && file.getFullPathName().equalsIgnoreCase (initFile.getFullPathName()))
            referenceState = pluginData.createCopy();

        return result;
    }

    void PluginProcessor::handleGuiEvent (juce::ValueTree& event)
    {
        const auto path = event[id::filepath].toString();

        // Editors post full paths; anything else would land relative to
        // whatever folder the host happens to run in.
        const auto file = juce::File::isAbsolutePath (path) && ! path.startsWithChar ('~') ? juce::File (path) : juce::File();

        auto result = juce::Result::ok();

        if (event.hasType (id::exportprogram))
            result = exportPresetFile (file);
        else if (event.hasType (id::loadprogram))
            result = loadPresetFile (file);

        if (result.failed())
            event.setProperty (id::error, result.getErrorMessage(), nullptr);
    }
} // namespace hvk
