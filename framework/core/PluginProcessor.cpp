#include "core/PluginProcessor.h"

#include "core/AppDataFolder.h"
#include "core/Identifiers.h"
#include "core/PresetFiles.h"
#include "core/StateFormat.h"
#include "core/Tuning.h"
#include "core/ValueText.h"
#include "platform/DesktopWarmUp.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>
#include <mutex>
#include <type_traits>
#include <utility>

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
        // Without a plug-in wrapper (a standalone player, a test) whoever owns
        // the processor owns its listeners too: no prepare needs to come first.
        if (wrapperType == wrapperType_Undefined || wrapperType == wrapperType_Standalone)
            hostCallGate.open();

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

        // The destroying thread is inside the host's own call, after the
        // wrapper has removed its listeners: only what remains hears of it.
        endOpenGestures (HostCallRoute::atOnce);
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
        // A wrapper may already be freeing its listeners.
        hostCallGate.close();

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

    bool PluginProcessor::callerOwnsLiveTree() const noexcept
    {
        return isMessageThread() || ! activated.load (std::memory_order_acquire);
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

    void PluginProcessor::writeGlobalDefaults()
    {
        const auto writeIfAbsent = [this] (const juce::Identifier& key, const juce::var& value) {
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

    const juce::String PluginProcessor::getName() const
    {
        return JucePlugin_Name;
    }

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

        // Whoever sets them (the editor, an undo step, a restore), the texts
        // stay within the room that every restored state leaves for them.
        if (tree == paramsTree && (property == id::presetdesc || property == id::progname))
            cutTextToItsLimit (tree, property);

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

    void PluginProcessor::timerTick()
    {
        // Soon after the plug-in is made, long before a user opens its editor.
        platform::warmUpDesktop();

        if (presetLoading)
            return;

        sendHeldHostCalls();
        runHandedOverWork();
        pushHostParameterChangesToPluginData (false);

        // A held button means the user is still dragging, however long the pause.
        const auto mouseHeld = juce::ModifierKeys::currentModifiers.isAnyMouseButtonDown();

        if (! mouseHeld && clockSeconds - lastGestureChangeSeconds >= gestureIdleSeconds)
            endOpenGestures (HostCallRoute::throughGate);

        // One notice for whatever changed since the last tick. A changed
        // text or setting is news that hosts save: VST3 wrappers turn it into
        // setDirty, LV2 wrappers into state:StateChanged.
        if (programChanged || nonParameterStateChanged)
        {
            const auto details = ChangeDetails()
                                     .withProgramChanged (std::exchange (programChanged, false))
                                     .withNonParameterStateChanged (std::exchange (nonParameterStateChanged, false));
            notifyHostDisplay (details);
        }
    }

    void PluginProcessor::timerCallback()
    {
        timerTick();
        clockSeconds += getTimerInterval() / 1000.0;
    }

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
