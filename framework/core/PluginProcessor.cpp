#include "PluginProcessor.h"

#include "AppDataFolder.h"
#include "Identifiers.h"
#include "PresetFiles.h"
#include "StateFormat.h"
#include "Tuning.h"
#include "ValueText.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>
#include <mutex>
#include <type_traits>

namespace hvk
{
    namespace
    {
        /** The range that prints band frequencies, with the usual third-octave ticks. */
        ParameterRangeFrequency makeFrequencyRange()
        {
            ParameterRangeFrequency range (10.0f, 30000.0f);
            range.unit = "Hz";
            range.resetValue = 1000.0f;
            range.setGridPoints (false,
                                 { 100.0f, 1000.0f, 10000.0f },
                                 { 50.0f, 500.0f, 5000.0f },
                                 { 20.0f, 25.0f, 31.5f, 40.0f, 50.0f, 63.0f, 80.0f, 125.0f, 160.0f,
                                   200.0f, 250.0f, 315.0f, 400.0f, 500.0f, 630.0f, 800.0f, 1250.0f,
                                   1600.0f, 2000.0f, 2500.0f, 3150.0f, 4000.0f, 6300.0f, 8000.0f,
                                   12500.0f, 16000.0f, 20000.0f });
            return range;
        }

        /** How long the host's change gesture stays open after the last change, in timer seconds. */
        constexpr double gestureIdleSeconds = 0.1;
    } // namespace

    PluginProcessor::PluginProcessor (const int& numReservedParams)
        : juce::AudioProcessor (BusesProperties()
                                    .withInput ("Input", juce::AudioChannelSet::stereo(), true)
                                    .withOutput ("Output", juce::AudioChannelSet::stereo(), true))
        , undoManager (1, 1)
    {
        // Room for the default block before any prepare, so that a host that
        // renders without preparing still finds the dry path sized.
        softBypass.reserve (2, maxBlockSize, 0, false);
        addListener (&softBypass);

        hostParamQueue = std::make_unique<HostParamQueue>();

        pluginData = juce::ValueTree (id::plugindata);
        pluginData.addListener (this);

        guiEventsTree = juce::ValueTree (id::guievents);
        pluginData.appendChild (guiEventsTree, nullptr);
        paramsTree = juce::ValueTree (id::params);
        pluginData.appendChild (paramsTree, nullptr);

        paramsTree.setProperty (id::wrappertype, static_cast<int> (wrapperType), nullptr);
        paramsTree.setProperty (id::presetdesc, juce::String(), nullptr);

        // Present from the start, so that later writes only overwrite them:
        // adding a property moves the node's storage, under whichever other
        // thread is reading or writing the node at the time (the plug-in's
        // own message thread writes the timestamp, a prepare on the host's
        // thread the rate, an editor the count of open editors).
        paramsTree.setProperty (id::samplerate, 0.0, nullptr);
        paramsTree.setProperty (id::numinch, getMainBusNumInputChannels(), nullptr);
        paramsTree.setProperty (id::numoutch, getMainBusNumOutputChannels(), nullptr);
        paramsTree.setProperty (id::editorsopen, 0, nullptr);

        frequencyRange = makeFrequencyRange();

        globalParamsTree = juce::ValueTree (id::globalparams);
        pluginData.appendChild (globalParamsTree, nullptr);

        globalSettings = std::make_unique<GlobalSettings> (globalParamsTree);

        writeGlobalDefaults();
        valueTreePropertyChanged (globalParamsTree, id::tuning);

        reserveHostParams (numReservedParams);

        valueTreePropertyChanged (globalParamsTree, id::guirate);
    }

    PluginProcessor::~PluginProcessor()
    {
        beginTeardown();
        messageThreadWork.cancelPendingUpdate();
        endOpenGestures();
        releaseHostParams();
        pluginData.removeListener (this);
        removeListener (&softBypass);
    }

    std::unique_ptr<juce::MessageManagerLock> PluginProcessor::lockMessageThreadIfElsewhere()
    {
        const auto* messageManager = juce::MessageManager::getInstanceWithoutCreating();

        if (messageManager == nullptr || messageManager->isThisTheMessageThread())
            return {};

        return std::make_unique<juce::MessageManagerLock>();
    }

    void PluginProcessor::beginTeardown()
    {
        // Host values posted to the message thread before now must find
        // nothing to do: waiting for the lock below lets them run.
        if (hostParamQueue != nullptr)
            hostParamQueue->processorAlive->store (false, std::memory_order_release);

        activated.store (false, std::memory_order_release);

        if (lifecycleLock == nullptr)
            lifecycleLock = lockMessageThreadIfElsewhere();

        // A tick or handed-over work arriving while the members go would see
        // half a processor; the host hears nothing more from it.
        stopTimer();
        messageThreadWork.cancelPendingUpdate();
    }

    bool PluginProcessor::isMessageThread() noexcept
    {
        const auto* messageManager = juce::MessageManager::getInstanceWithoutCreating();
        return messageManager == nullptr || messageManager->isThisTheMessageThread();
    }

    void PluginProcessor::activate()
    {
        hostParamPaths.clear();
        for (const auto* param : hostParams)
            hostParamPaths.push_back (param->tree.isValid() ? pathOfNode (param->tree) : TreePath {});

        refreshSnapshot();
        activated.store (true, std::memory_order_release);

        if (globalSettings != nullptr)
            globalSettings->activate();

        // Only now may the message thread tick: before, the constructing
        // thread still wrote the tree.
        startTimer (timerPeriodForRate (guiRateSetting.load (std::memory_order_relaxed)));
    }

    void PluginProcessor::reserveHostParams (int numReservedParams)
    {
        const auto count = std::max (0, numReservedParams);
        hostParamQueue->reserve (32, count, count);
        hostParams.reserve (static_cast<size_t> (count));

        for (int i = 0; i < count; ++i)
        {
            auto* param = new HostParam (i);
            hostParams.push_back (param);
            addParameter (param);
        }
    }

    void PluginProcessor::releaseHostParams()
    {
        // juce::AudioProcessor deletes the parameters after this destructor; a
        // host call reaching one in between must find it unbound.
        for (auto* param : hostParams)
            param->owner = nullptr;

        // A posted transfer that runs from now on finds nothing to do. One that
        // already started runs on the message thread: taking the message
        // manager's lock waits until it has finished. Without a transfer in
        // flight nothing is posted, and the lock is not needed.
        hostParamQueue->processorAlive->store (false, std::memory_order_release);

        const auto* messageManager = juce::MessageManager::getInstanceWithoutCreating();

        if (hostParamQueue->isTransferInFlight() && messageManager != nullptr
            && ! messageManager->isThisTheMessageThread())
        {
            const juce::MessageManagerLock waitForRunningTransfer;
        }

        hostParamQueue.reset();
        hostParams.clear();
    }

    void PluginProcessor::writeGlobalDefaults()
    {
        const auto writeIfAbsent = [this] (const juce::Identifier& key, const juce::var& value)
        {
            if (! globalParamsTree.hasProperty (key))
                globalParamsTree.setProperty (key, value, nullptr);
        };

        writeIfAbsent (id::tooltips, true);
        writeIfAbsent (id::cycleallpresets, false);
        writeIfAbsent (id::guiscale, 125.0);
        writeIfAbsent (id::tuning, 440.0);
        writeIfAbsent (id::guicolorscheme, "bright");
        writeIfAbsent (id::guirate, 30.0);
    }

    //==============================================================================
    const juce::String PluginProcessor::getName() const
    {
        return JucePlugin_Name;
    }

    void PluginProcessor::prepareToPlay (double sampleRate, int samplesPerBlock)
    {
        // A host that announces no block size may still send blocks: prepare
        // for the largest piece the road cuts, so nothing is sized to nothing
        // and the splitting always makes progress.
        if (samplesPerBlock < 1)
            samplesPerBlock = maxBlockSizeLimit;

        // Pieces hand their events over in midiChunk: room ahead, not on the render thread.
        midiChunk.ensureSize (1024);

        if (samplesPerBlock > maxBlockSizeLimit)
        {
            maxBlockSize = maxBlockSizeLimit;
            prepareToPlay (sampleRate, maxBlockSizeLimit);
            return;
        }

        maxBlockSize = samplesPerBlock;

        // The tree learns these on the message thread.
        preparedSampleRate.store (sampleRate, std::memory_order_relaxed);
        preparedInputs.store (getMainBusNumInputChannels(), std::memory_order_relaxed);
        preparedOutputs.store (getMainBusNumOutputChannels(), std::memory_order_relaxed);
        runtimePropertiesPending.store (true, std::memory_order_release);

        if (isMessageThread() || ! activated.load (std::memory_order_acquire))
            applyRuntimeProperties();
        else
            messageThreadWork.triggerAsyncUpdate();

        if (getBypassParameter() != nullptr)
            softBypass.prepare (sampleRate, samplesPerBlock, isBypassParameterOn());

        prepareProcessing (sampleRate, samplesPerBlock);

        // Sized after the hook, which reports the product's latency: the
        // render thread then finds the dry path ready for every block.
        const auto numChannels = std::max (getTotalNumInputChannels(), getTotalNumOutputChannels());
        softBypass.reserve (numChannels, maxBlockSize, getLatencySamples(), isUsingDoublePrecision());
    }

    void PluginProcessor::processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi)
    {
        processBlockWrapped (buffer, midi);
    }

    void PluginProcessor::processBlock (juce::AudioBuffer<double>& buffer, juce::MidiBuffer& midi)
    {
        processBlockWrapped (buffer, midi);
    }

    void PluginProcessor::processBlockBypassed (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi)
    {
        // The bypass parameter's own crossfade applies; without one the host's
        // bypass leaves the block as it is.
        if (getBypassParameter() != nullptr)
            processBlockWrapped (buffer, midi);
    }

    void PluginProcessor::processBlockBypassed (juce::AudioBuffer<double>& buffer, juce::MidiBuffer& midi)
    {
        if (getBypassParameter() != nullptr)
            processBlockWrapped (buffer, midi);
    }

    //==============================================================================
    template <typename SampleType>
    void PluginProcessor::processBlockWrapped (juce::AudioBuffer<SampleType>& buffer, juce::MidiBuffer& midi) noexcept
    {
        if (buffer.getNumSamples() <= 0)
            return;

        const juce::ScopedNoDenormals noDenormals;

        if (buffer.getNumSamples() > maxBlockSize)
            processInPieces (buffer, midi);
        else if (softBypass.insideBlock)
            processInnerPart (buffer, midi);
        else
            processOuterPart (buffer, midi);
    }

    template <typename SampleType>
    void PluginProcessor::processInPieces (juce::AudioBuffer<SampleType>& buffer, juce::MidiBuffer& midi) noexcept
    {
        const auto numSamples = buffer.getNumSamples();
        auto* const* channels = buffer.getArrayOfWritePointers();

        for (chunkOffset = 0; chunkOffset < numSamples;)
        {
            const auto pieceLength = std::min (maxBlockSize, numSamples - chunkOffset);

            // Refers to the host's samples; below 32 channels the list lives inside the object.
            juce::AudioBuffer<SampleType> piece (channels, buffer.getNumChannels(), chunkOffset, pieceLength);

            midiChunk.clear();
            for (const auto event : midi)
                if (event.samplePosition >= chunkOffset && event.samplePosition < chunkOffset + pieceLength)
                    midiChunk.addEvent (event.data, event.numBytes, event.samplePosition - chunkOffset);

            processBlock (piece, midiChunk);
            chunkOffset += pieceLength;
        }
    }

    template <typename SampleType>
    void PluginProcessor::processOuterPart (juce::AudioBuffer<SampleType>& buffer, juce::MidiBuffer& midi) noexcept
    {
        auto& bypass = softBypass;
        const auto numSamples = buffer.getNumSamples();
        bypass.insideBlock = true;

        const auto reportedLatency = std::max (0, getLatencySamples());
        if (reportedLatency != bypass.latency)
            bypass.setLatency (reportedLatency);

        bypass.captureDry (buffer);
        bypass.followBypass (isBypassParameterOn());

        if (static_cast<int> (bypass.rampRemaining) <= 0)
        {
            if (bypass.bypassed)
            {
                bypass.samplesSinceResume = 0;
                bypass.replaceWithDry (buffer);
            }
            else
            {
                processBlockWrapped (buffer, midi);
                bypass.countProcessedSamples (numSamples);
            }
        }
        else
        {
            processBlockWrapped (buffer, midi);

            const auto processedBefore = bypass.samplesSinceResume;
            bypass.countProcessedSamples (numSamples);

            // Restarted processing yields nothing worth hearing until it has run
            // for its latency: hold the dry signal and the fade until then.
            if (processedBefore < bypass.latency)
            {
                bypass.replaceWithDry (buffer);
            }
            else if (bypass.mixCrossfade (buffer))
            {
                bypassRampFinished();

                if (bypass.bypassed)
                    bypass.samplesSinceResume = 0;
            }
        }

        bypass.insideBlock = false;
    }

    template <typename SampleType>
    void PluginProcessor::processInnerPart (juce::AudioBuffer<SampleType>& buffer, juce::MidiBuffer& midi) noexcept
    {
        SoftBypass::sanitise (buffer);

        // The hook gets its own view of the samples, so it cannot resize the host's buffer.
        juce::AudioBuffer<SampleType> hookBuffer (buffer.getArrayOfWritePointers(), buffer.getNumChannels(), buffer.getNumSamples());

        // The tree is the message thread's: the render thread only posts the transfer.
        if (isNonRealtime())
            pushHostParameterChangesToPluginData (true);

        if constexpr (std::is_same_v<SampleType, float>)
            processAudio (hookBuffer, midi);
        else
            processAudioDouble (hookBuffer, midi);

        SoftBypass::sanitise (buffer);
    }

    template void PluginProcessor::processBlockWrapped (juce::AudioBuffer<float>&, juce::MidiBuffer&) noexcept;
    template void PluginProcessor::processBlockWrapped (juce::AudioBuffer<double>&, juce::MidiBuffer&) noexcept;

    bool PluginProcessor::isBypassParameterOn() const noexcept
    {
        const auto* parameter = getBypassParameter();
        return parameter != nullptr && parameter->getValue() != 0.0f;
    }

    int PluginProcessor::getNumPrograms()
    {
        // Audio Unit hosts list programs themselves; the others expect at least one.
        return wrapperType == wrapperType_AudioUnit ? 0 : 1;
    }

    const juce::String PluginProcessor::getProgramName (int)
    {
        const auto name = isMessageThread() || ! activated.load (std::memory_order_acquire)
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

        if (isMessageThread() || ! activated.load (std::memory_order_acquire))
        {
            paramsTree.setProperty (id::progname, name, nullptr);
            return;
        }

        stateHandover.handOverProgramName (name);
        messageThreadWork.triggerAsyncUpdate();
    }

    //==============================================================================
    void PluginProcessor::getStateInformation (juce::MemoryBlock& destData)
    {
        juce::ValueTree state;

        if (isMessageThread() || ! activated.load (std::memory_order_acquire))
        {
            if (activated.load (std::memory_order_acquire))
                runHandedOverWork();

            // A host that sets a parameter and saves at once must save the new
            // value, also while a transfer posted by the render thread waits.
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
        writeStateBytes (state, destData, saveStateAsXml);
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

    void PluginProcessor::setStateInformation (const void* data, int sizeInBytes)
    {
        if (isMessageThread() || ! activated.load (std::memory_order_acquire))
        {
            // Whatever a host thread left earlier goes first: it was restored first.
            if (activated.load (std::memory_order_acquire))
                runHandedOverWork();

            applyStateInformation (data, sizeInBytes);

            if (activated.load (std::memory_order_acquire))
                runHandedOverWork();
            return;
        }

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
        stateHandover.publishSnapshot (makeSavedForm());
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

    void PluginProcessor::sendQueuedNotifications()
    {
        // Sending may start more tree work (a host that answers with a value),
        // which queues anew: take the batch first.
        auto batch = std::move (queuedNotifications);
        queuedNotifications.clear();

        for (const auto& [index, normalised] : batch)
            tellHost (index, normalised);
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
        }

        return juce::Result::ok();
    }

    void PluginProcessor::mergeIntoLiveTree (juce::ValueTree& merged)
    {
        mergeTreeByPath (pluginData, merged, &undoManager);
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
        return juce::Result::ok();
    }

    void PluginProcessor::sanitiseLoadedState (juce::ValueTree& loaded)
    {
        removeNonFiniteNumbers (loaded);

        auto params = loaded.getChildWithName (id::params);
        if (params.hasProperty (id::progname) && ! isValidPresetName (params[id::progname].toString()))
            params.removeProperty (id::progname, nullptr);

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
        if (const auto* bypassParameter = getBypassParameter())
            mergedParams.setProperty (id::bypass, bypassParameter->getValue() != 0.0f, nullptr);
        else if (paramsTree.hasProperty (id::bypass))
            mergedParams.setProperty (id::bypass, paramsTree[id::bypass], nullptr);
        else
            mergedParams.removeProperty (id::bypass, nullptr);
    }

    //==============================================================================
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
            if (writeFileAtomically (initFile, defaults).wasOk())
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

        // A state is a few kilobytes; anything near this size is no preset.
        constexpr juce::int64 largestPresetBytes = 16 * 1024 * 1024;

        juce::MemoryBlock bytes;
        if (! isValidFile (file) || ! file.existsAsFile() || file.getSize() > largestPresetBytes
            || ! file.loadFileAsData (bytes))
            return juce::Result::fail ("Cannot read the preset \"" + file.getFullPathName() + "\".");

        const auto result = applyStateInformation (bytes.getData(), static_cast<int> (bytes.getSize()));
        if (result.failed())
            return result;

        paramsTree.setProperty (id::progname, presetNameForFile (getPresetsFolder(), file), &undoManager);
        return juce::Result::ok();
    }

    juce::Result PluginProcessor::exportPresetFile (const juce::File& file)
    {
        juce::MemoryBlock bytes;
        getStateInformation (bytes);

        const auto result = writeFileAtomically (file, bytes);

        const auto initFile = getInitPresetFile();
        if (result.wasOk() && isValidFile (initFile)
            && file.getFullPathName().equalsIgnoreCase (initFile.getFullPathName()))
            referenceState = pluginData.createCopy();

        return result;
    }

    //==============================================================================
    void PluginProcessor::valueTreePropertyChanged (juce::ValueTree& tree, const juce::Identifier& property)
    {
        if (tree == globalParamsTree)
        {
            if (property == id::tuning)
            {
                tuningHz = clampTuning (settingAsNumber (tree.getProperty (property)));
                log2TuningHz = std::log2 (tuningHz);
            }
            else if (property == id::guirate)
            {
                guiRateSetting.store (settingAsNumber (tree.getProperty (property)), std::memory_order_relaxed);

                // Off the message thread the timer waits for activate.
                if (activated.load (std::memory_order_acquire) || isMessageThread())
                    startTimer (timerPeriodForRate (guiRateSetting.load (std::memory_order_relaxed)));
            }

            return;
        }

        if (tree == paramsTree && property == id::progname)
            programChanged = true;

        if (tree == paramsTree && property == id::editorsopen)
            editorsOpenCount.store (static_cast<int> (tree.getProperty (property)), std::memory_order_relaxed);

        // Runtime values change at every tick and are never saved.
        if (property != id::timestamp && property != id::vd)
            markSnapshotStale();
    }

    void PluginProcessor::valueTreeChildAdded (juce::ValueTree& parent, juce::ValueTree& child)
    {
        // Only the live mailbox carries actions: a guievents node arriving inside
        // a restored state or preset must never trigger file work.
        if (parent != guiEventsTree)
        {
            markSnapshotStale();
            return;
        }

        handleGuiEvent (child);

        const auto index = parent.indexOf (child);
        if (index >= 0)
            parent.removeChild (index, nullptr);
    }

    void PluginProcessor::valueTreeChildRemoved (juce::ValueTree& parent, juce::ValueTree&, int)
    {
        if (parent != guiEventsTree)
            markSnapshotStale();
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

    void PluginProcessor::stripRuntimeState (juce::ValueTree& state)
    {
        auto params = state.getChildWithName (id::params);
        for (const auto* runtime : { &id::wrappertype, &id::samplerate, &id::numinch,
                                     &id::numoutch, &id::editorsopen, &id::timestamp })
            params.removeProperty (*runtime, nullptr);

        if (saveStateAsXml)
            convertNumericStrings (state, nullptr);
    }

    //==============================================================================
    HostParam* PluginProcessor::bindHostParam (const juce::ValueTree& tree,
                                               const juce::Identifier& id,
                                               ParameterRange* range,
                                               const juce::String& name,
                                               const juce::String& shortName,
                                               int index)
    {
        if (index < 0 || index >= static_cast<int> (hostParams.size()) || range == nullptr)
            return nullptr;

        auto* param = hostParams[static_cast<size_t> (index)];
        const auto defaultValue = narrowToFloat (static_cast<double> (tree.getProperty (id)));
        param->bind (this, tree, id, range, name, shortName, defaultValue, index);
        return param;
    }

    void PluginProcessor::notifyHostParameterChange (int index, float normalised)
    {
        if (index < 0 || index >= static_cast<int> (hostParams.size()))
            return;

        // Inside tree work the host hears of it once the work is done, so no
        // host callback runs while the tree notifies its listeners.
        if (treeWorkDepth > 0)
        {
            queuedNotifications.emplace_back (index, normalised);
            return;
        }

        tellHost (index, normalised);
    }

    void PluginProcessor::tellHost (int index, float normalised)
    {
        if (index < 0 || index >= static_cast<int> (hostParams.size()))
            return;

        auto* param = hostParams[static_cast<size_t> (index)];

        // Start-up values and preset loads are no user gestures.
        if (! referenceState.isValid() || presetLoading)
        {
            param->sendValueChangedMessageToListeners (normalised);
            return;
        }

        bool opened = false;
        {
            const std::lock_guard<RecursivePriorityMutex> lock (hostParamQueue->gestureMutex);
            opened = hostParamQueue->openGestures.insert (index).second;
        }

        // The host is called with no lock of ours held: it may take its own.
        if (opened)
            param->beginChangeGesture();

        lastGestureChangeSeconds = clockSeconds;
        param->sendValueChangedMessageToListeners (normalised);
    }

    void PluginProcessor::pushHostParameterChangesToPluginData (bool async)
    {
        auto& queue = *hostParamQueue;

        if (! queue.tryBeginTransfer())
            return;

        if (! queue.takePendingIntoBatch())
        {
            queue.endTransfer();
            return;
        }

        if (! async)
        {
            applyPendingHostChanges();
            queue.endTransfer();
            return;
        }

        if (! postTransferToMessageThread())
        {
            queue.returnBatchToPending();
            queue.endTransfer();
        }
    }

    bool PluginProcessor::postTransferToMessageThread()
    {
        const auto* messageManager = juce::MessageManager::getInstanceWithoutCreating();

        if (messageManager == nullptr || messageManager->hasStopMessageBeenSent())
            return false;

        return juce::MessageManager::callAsync ([this, alive = hostParamQueue->processorAlive]
        {
            if (! alive->load (std::memory_order_acquire))
                return;

            applyPendingHostChanges();
            hostParamQueue->endTransfer();
        });
    }

    void PluginProcessor::applyPendingHostChanges()
    {
        const ScopedTreeWork treeWork (*this);
        auto& batch = hostParamQueue->applyBatch;

        for (auto* param : batch)
        {
            if (! param->tree.isValid())
                continue;

            const float hostValue = param->value;
            param->applyingHostValue = true;
            param->tree.setProperty (param->id, static_cast<double> (hostValue), nullptr);
            param->applyingHostValue = false;

            // The host still shows the value it gave; left alone, it would
            // save and compare a value the parameter never held.
            if (param->hostValueChanged.exchange (false, std::memory_order_acquire))
                notifyHostParameterChange (param->index, param->getValue());
        }

        batch.clear();
    }

    void PluginProcessor::timerTick()
    {
        if (presetLoading)
            return;

        runHandedOverWork();
        pushHostParameterChangesToPluginData (false);

        // A held button means the user is still dragging, however long the pause.
        const auto mouseHeld = juce::ModifierKeys::currentModifiers.isAnyMouseButtonDown();

        if (! mouseHeld && clockSeconds - lastGestureChangeSeconds >= gestureIdleSeconds)
            endOpenGestures();

        if (programChanged)
        {
            programChanged = false;
            updateHostDisplay (ChangeDetails().withProgramChanged (true));
        }
    }

    void PluginProcessor::endOpenGestures()
    {
        // Taken out under the lock, ended outside it: the host may take its
        // own lock in the callback. At most one gesture per parameter is open.
        std::array<int, 64> toEnd {};
        size_t numToEnd = 0;

        {
            const std::lock_guard<RecursivePriorityMutex> lock (hostParamQueue->gestureMutex);
            auto& open = hostParamQueue->openGestures;

            while (! open.empty() && numToEnd < toEnd.size())
            {
                toEnd[numToEnd++] = *open.begin();
                open.erase (open.begin());
            }
        }

        for (size_t i = 0; i < numToEnd; ++i)
            if (toEnd[i] >= 0 && toEnd[i] < static_cast<int> (hostParams.size()))
                hostParams[static_cast<size_t> (toEnd[i])]->endChangeGesture();
    }

    void PluginProcessor::timerCallback()
    {
        timerTick();
        clockSeconds += getTimerInterval() / 1000.0;
    }

    //==============================================================================
    int PluginProcessor::timerPeriodForRate (float framesPerSecond) noexcept
    {
        if (! (framesPerSecond >= 1.0f))
            return 1000;

        const auto period = static_cast<int> (1000.0f / std::min (framesPerSecond, 250.0f));
        return std::max (1, period);
    }

    float PluginProcessor::settingAsNumber (const juce::var& value) noexcept
    {
        const auto number = static_cast<float> (static_cast<double> (value));
        return std::isfinite (number) ? number : 0.0f;
    }

    double PluginProcessor::clampTuning (float hz) noexcept
    {
        if (std::isnan (hz))
            hz = 0.0f;

        return static_cast<double> (juce::jlimit (400.0f, 500.0f, hz));
    }
} // namespace hvk
