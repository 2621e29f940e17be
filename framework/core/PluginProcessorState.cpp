#include "core/PluginProcessor.h"

#include "core/AppDataFolder.h"
#include "core/Identifiers.h"
#include "core/PresetFiles.h"
#include "core/StateFormat.h"
#include "core/Tuning.h"
#include "core/ValueText.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>
#include <mutex>
#include <type_traits>
#include <utility>

namespace hvk
{
    void PluginProcessor::getStateInformation (juce::MemoryBlock& destData)
    {
        juce::MemoryBlock written;
        const auto result = writeCurrentState (written);

        const std::lock_guard<std::mutex> lock (lastReadableStateLock);

        if (result.wasOk())
        {
            lastReadableState = written;
            destData = std::move (written);
            return;
        }

        // Bytes that the next restore refuses would reopen the session at
        // the defaults, and no bytes at all lose it in most hosts: the newest
        // state that reads back loses the least.
        juce::Logger::writeToLog (juce::String (JucePlugin_Name) + ": " + result.getErrorMessage()
                                  + " The state saved before is handed out instead.");
        destData = lastReadableState;
    }

    juce::Result PluginProcessor::writeCurrentState (juce::MemoryBlock& destination)
    {
        juce::ValueTree state;

        if (callerOwnsLiveTree())
        {
            if (activated.load (std::memory_order_acquire))
                runHandedOverWork();

            // A host that sets a parameter and saves at once must save the new
            // value, also while a posted transfer still waits.
            pushHostParameterChangesToPluginData (false);
            state = makeSavedForm();
            layHostValuesOver (state);
        }
        else
        {
            // What the message thread would save: its snapshot, with what is
            // still on its way to the tree laid over it.
            state = stateHandover.copyCurrentState();
            layHostValuesOver (state);
        }

        stampStateHeader (state);
        writeStateBytes (state, destination, saveStateAsXml);

        // What the next restore refuses is never handed out: bytes within the
        // readers' limits that leave no room for what may grow would be.
        if (! readsBack (state, destination))
        {
            if (destination.getSize() > largestDocumentBytes)
                return juce::Result::fail ("The state would take " + juce::String (destination.getSize()) + " bytes, more than the "
                                           + juce::String (largestDocumentBytes) + " that can be read again.");

            return juce::Result::fail ("The state would hold more nodes or properties, or nest deeper, than can be read again.");
        }

        if (! readsBackWhenWritten (state, saveStateAsXml, growingValues()))
            return juce::Result::fail ("The state would take " + juce::String (destination.getSize()) + " bytes, which leaves no room below the "
                                       + juce::String (largestDocumentBytes) + " that can be read again for the longest parameter values and texts.");

        return juce::Result::ok();
    }

    juce::ValueTree PluginProcessor::makeSavedForm()
    {
        auto state = pluginData.createCopy();
        removeNonStateParts (state);
        stripRuntimeState (state);
        return state;
    }

    void PluginProcessor::layHostValuesOver (juce::ValueTree& state) const
    {
        for (size_t i = 0; i < hostParams.size() && i < hostParamPaths.size(); ++i)
        {
            const auto* param = hostParams[i];
            if (hostParamPaths[i].empty() || param->owner == nullptr)
                continue;

            auto node = findNodeByPath (hostParamPaths[i], state);
            if (! node.isValid())
                continue;

            const auto newest = param->value.load();
            const auto saved = readFiniteNumber (node[param->id]);

            if (! saved.has_value() || narrowToFloat (*saved) != newest)
                node.setProperty (param->id, static_cast<double> (newest), nullptr);
        }
    }

    void PluginProcessor::removeHostParameterValues (juce::ValueTree& state) const
    {
        for (size_t i = 0; i < hostParams.size() && i < hostParamPaths.size(); ++i)
        {
            const auto* param = hostParams[i];
            if (hostParamPaths[i].empty() || param->owner == nullptr)
                continue;

            auto node = findNodeByPath (hostParamPaths[i], state);
            if (node.isValid())
                node.removeProperty (param->id, nullptr);
        }
    }

    void PluginProcessor::followNonParameterState (const juce::ValueTree& savedForm)
    {
        auto current = savedForm.createCopy();
        removeHostParameterValues (current);

        // A restore brings the host's own state: news of it would mark a
        // session that has just opened as modified. Whatever was waiting to
        // be told is gone with the state it changed.
        if (std::exchange (stateRestored, false))
            nonParameterStateChanged = false;
        else if (lastNonParameterState.isValid() && ! current.isEquivalentTo (lastNonParameterState))
            nonParameterStateChanged = true;

        lastNonParameterState = current;
    }

    void PluginProcessor::setStateInformation (const void* data, int sizeInBytes)
    {
        if (callerOwnsLiveTree())
        {
            // Whatever a host thread left earlier goes first: it was restored first.
            if (activated.load (std::memory_order_acquire))
                runHandedOverWork();

            applyStateInformation (data, sizeInBytes);

            if (activated.load (std::memory_order_acquire))
                runHandedOverWork();
            return;
        }

        // Wrappers mark their own restore with flags that their listeners read
        // unguarded (JUCE's VST3 wrapper drops a value reported meanwhile):
        // the message thread's calls into the host wait until it is over.
        const HostCallGate::HostBusyScope hostRestoring (hostCallGate);
        handOverState (data, sizeInBytes);
    }

    void PluginProcessor::handOverState (const void* data, int sizeInBytes)
    {
        juce::ValueTree merged;
        if (loadStateForMerge (data, sizeInBytes, merged).failed())
            return;

        // The host and the DSP see the restored values at once; the tree
        // follows on the message thread.
        std::vector<float> values (hostParams.size(), std::numeric_limits<float>::quiet_NaN());

        for (size_t i = 0; i < hostParams.size() && i < hostParamPaths.size(); ++i)
        {
            auto* param = hostParams[i];
            if (hostParamPaths[i].empty() || param->owner == nullptr)
                continue;

            const auto number = readFiniteNumber (findNodeByPath (hostParamPaths[i], merged)[param->id]);
            if (! number.has_value())
                continue;

            const auto value = narrowToFloat (juce::jlimit (static_cast<double> (param->range->getLowerBound()),
                                                            static_cast<double> (param->range->getUpperBound()),
                                                            *number));
            param->value.store (value);
            values[i] = value;
        }

        stateHandover.handOver (merged, std::move (values));
        messageThreadWork.triggerAsyncUpdate();
    }

    void PluginProcessor::runHandedOverWork()
    {
        jassert (isMessageThread());

        if (! activated.load (std::memory_order_acquire))
            return;

        {
            const ScopedTreeWork treeWork (*this);

            auto pending = stateHandover.takePending();

            if (pending.state.isValid())
                mergeHandedOverState (pending);

            if (pending.programName.has_value())
                paramsTree.setProperty (id::progname, *pending.programName, nullptr);

            applyRuntimeProperties();
        }

        if (snapshotStale.load (std::memory_order_acquire))
            refreshSnapshot();
    }

    void PluginProcessor::mergeHandedOverState (StateHandover::Pending& pending)
    {
        // A host value set after the restore was handed over is newer than
        // the restored one: the merge must not undo it.
        std::vector<std::pair<HostParam*, float>> newerHostValues;

        for (size_t i = 0; i < hostParams.size() && i < pending.parameterValues.size(); ++i)
        {
            const auto handed = pending.parameterValues[i];
            const auto now = hostParams[i]->value.load();

            if (! std::isnan (handed) && now != handed)
                newerHostValues.emplace_back (hostParams[i], now);
        }

        mergeIntoLiveTree (pending.state);
        undoManager.clearUndoHistory();
        markRestored();

        for (auto& [param, value] : newerHostValues)
        {
            param->value.store (value);
            hostParamQueue->markPending (param);
        }
    }

    void PluginProcessor::applyRuntimeProperties()
    {
        if (! runtimePropertiesPending.exchange (false, std::memory_order_acquire))
            return;

        paramsTree.setProperty (id::samplerate, preparedSampleRate.load (std::memory_order_relaxed), nullptr);
        paramsTree.setProperty (id::wrappertype, static_cast<int> (wrapperType), nullptr);
        paramsTree.setProperty (id::numinch, preparedInputs.load (std::memory_order_relaxed), nullptr);
        paramsTree.setProperty (id::numoutch, preparedOutputs.load (std::memory_order_relaxed), nullptr);
    }

    void PluginProcessor::refreshSnapshot()
    {
        snapshotStale.store (false, std::memory_order_release);
        auto savedForm = makeSavedForm();
        followNonParameterState (savedForm);
        stateHandover.publishSnapshot (savedForm);
    }

    void PluginProcessor::markRestored()
    {
        stateRestored = true;

        // A state equal to the live one changes nothing in the tree: the
        // next comparison must still take it as the host's.
        markSnapshotStale();
    }

    void PluginProcessor::markSnapshotStale()
    {
        if (snapshotStale.exchange (true, std::memory_order_acq_rel))
            return;

        // Soon after an edit, not only at the next tick, so that a save on a
        // host thread sees it.
        if (activated.load (std::memory_order_acquire))
            messageThreadWork.triggerAsyncUpdate();
    }

    PluginProcessor::ScopedTreeWork::~ScopedTreeWork()
    {
        if (--processor.treeWorkDepth == 0)
            processor.sendQueuedNotifications();
    }

    juce::Result PluginProcessor::applyStateInformation (const void* data, int sizeInBytes)
    {
        juce::ValueTree merged;
        const auto result = loadStateForMerge (data, sizeInBytes, merged);
        if (result.failed())
            return result;

        const ScopedTreeWork treeWork (*this);

        if (presetLoading)
            keepCurrentBypass (merged);

        mergeIntoLiveTree (merged);

        if (presetLoading)
        {
            // JUCE keeps a transaction's time private; the load's own transaction
            // is the newest, and it is made now.
            const auto hasTransaction = undoManager.canUndo() || undoManager.getNumActionsInCurrentTransaction() > 0;
            const auto stamp = hasTransaction ? juce::Time::currentTimeMillis() : juce::int64 { 0 };
            paramsTree.setProperty (id::presetundotimestamp, stamp, &undoManager);
        }
        else
        {
            undoManager.clearUndoHistory();
            markRestored();
        }

        return juce::Result::ok();
    }

    void PluginProcessor::mergeIntoLiveTree (juce::ValueTree& merged)
    {
        mergeTreeByPath (pluginData, merged, &undoManager);

        // What an earlier restore brought and this state lacks goes, so a
        // valid state heals an instance; the parts no state carries stay.
        removeWhatSourceLacks (pluginData, makeSavedForm(), merged, &undoManager);

        stateLoaded();
    }

    juce::Result PluginProcessor::loadStateForMerge (const void* data, int sizeInBytes, juce::ValueTree& merged)
    {
        auto loaded = parseStateBytes (data, static_cast<size_t> (std::max (0, sizeInBytes)));

        if (! loaded.isValid())
            return juce::Result::fail ("The data is no readable state.");

        if (! loaded.hasType (pluginData.getType()) || ! hasValidMagic (loaded))
            return juce::Result::fail (juce::String ("The data is no ") + JucePlugin_Name + " state.");

        if (! isStateCompatible (loaded))
            return juce::Result::fail ("The state was made by a newer version (" + loaded[id::version].toString() + ").");

        merged = defaultState.createCopy();

        removeNonStateParts (loaded);
        // Before anything turns numbers into text, which a NaN cannot survive.
        removeNonFiniteNumbers (loaded);
        stripRuntimeState (loaded);
        sanitiseLoadedState (loaded);

        mergeTreeByPath (merged, loaded, nullptr);
        stateMerged (merged);

        // What is restored is saved again, after the host or the user have
        // moved every parameter and typed the longest texts: a state whose
        // saved form the next restore would refuse (grown past the size
        // limit by those or by the escapes XML needs, or past a limit on
        // children) would lose the session then.
        if (! savesReadably (merged))
            return juce::Result::fail ("The state would be saved in a form too large to be read again.");

        return juce::Result::ok();
    }

    bool PluginProcessor::savesReadably (const juce::ValueTree& merged)
    {
        auto saved = merged.createCopy();
        removeNonStateParts (saved);
        stripRuntimeState (saved);
        stampStateHeader (saved);
        return readsBackWhenWritten (saved, saveStateAsXml, growingValues());
    }

    std::vector<GrowingValue> PluginProcessor::growingValues() const
    {
        std::vector<GrowingValue> values;

        for (size_t i = 0; i < hostParams.size(); ++i)
        {
            const auto* param = hostParams[i];
            if (param == nullptr || param->owner == nullptr)
                continue;

            // Before activation only the constructing thread runs, and the
            // paths are not fixed yet.
            const auto path = i < hostParamPaths.size() ? hostParamPaths[i]
                              : param->tree.isValid()   ? pathOfNode (param->tree)
                                                        : TreePath {};
            if (! path.empty())
                values.push_back ({ path, param->id, longestNumberText, false });
        }

        const TreePath params { { id::plugindata, 0 }, { id::params, 0 } };
        values.push_back ({ params, id::progname, longestPresetNameLength, true });
        values.push_back ({ params, id::presetdesc, longestDescriptionLength, true });
        return values;
    }

    void PluginProcessor::cutTextToItsLimit (juce::ValueTree& params, const juce::Identifier& property)
    {
        const auto limit = property == id::presetdesc ? longestDescriptionLength
                           : property == id::progname ? longestPresetNameLength
                                                      : 0;
        if (limit == 0 || ! params.hasProperty (property))
            return;

        const auto text = params[property].toString();
        if (text.length() > limit)
            params.setProperty (property, text.substring (0, limit), nullptr);
    }

    void PluginProcessor::sanitiseLoadedState (juce::ValueTree& loaded)
    {
        removeNonFiniteNumbers (loaded);

        auto params = loaded.getChildWithName (id::params);
        if (params.hasProperty (id::progname) && ! isValidPresetName (params[id::progname].toString()))
            params.removeProperty (id::progname, nullptr);

        cutTextToItsLimit (params, id::presetdesc);

        clampLoadedParameterValues (loaded);
    }

    void PluginProcessor::clampLoadedParameterValues (juce::ValueTree& loaded)
    {
        for (size_t i = 0; i < hostParams.size(); ++i)
        {
            const auto* param = hostParams[i];
            if (param == nullptr || param->range == nullptr || ! param->tree.isValid())
                continue;

            // The parameter's node sits at the same place in the loaded state.
            // Once the instance is whole its place is known without the live
            // tree, which a host thread must not walk.
            const auto path = i < hostParamPaths.size() ? hostParamPaths[i] : pathOfNode (param->tree);
            auto node = findNodeByPath (path, loaded);
            if (! node.hasProperty (param->id))
                continue;

            const auto number = readFiniteNumber (node[param->id]);
            if (! number.has_value())
            {
                node.removeProperty (param->id, nullptr);
                continue;
            }

            const auto lower = static_cast<double> (param->range->getLowerBound());
            const auto upper = static_cast<double> (param->range->getUpperBound());

            if (*number < lower || *number > upper)
                node.setProperty (param->id, juce::jlimit (lower, upper, *number), nullptr);
        }
    }

    void PluginProcessor::refreshHostParameterDefaults()
    {
        for (auto* param : hostParams)
            if (param != nullptr)
                param->defaultValue = param->value;
    }

    void PluginProcessor::keepCurrentBypass (juce::ValueTree& mergedState)
    {
        auto mergedParams = mergedState.getChildWithName (id::params);
        if (! mergedParams.isValid())
            return;

        // The bypass parameter holds the newest value (a host write may still
        // be queued for the tree); without one the tree is the truth.
        if (const auto* bypassParameter = getOwnBypassParameter())
            mergedParams.setProperty (id::bypass, bypassParameter->getValue() != 0.0f, nullptr);
        else if (paramsTree.hasProperty (id::bypass))
            mergedParams.setProperty (id::bypass, paramsTree[id::bypass], nullptr);
        else
            mergedParams.removeProperty (id::bypass, nullptr);
    }

    void PluginProcessor::stripRuntimeState (juce::ValueTree& state)
    {
        auto params = state.getChildWithName (id::params);
        for (const auto* runtime : { &id::wrappertype, &id::samplerate, &id::numinch,
                                     &id::numoutch, &id::editorsopen, &id::timestamp })
            params.removeProperty (*runtime, nullptr);

        if (saveStateAsXml)
            convertNumericStrings (state, nullptr);
    }
} // namespace hvk
