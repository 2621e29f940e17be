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
    void PluginProcessor::reserveHostParams (int numReservedParams)
    {
        const auto count = std::max (0, numReservedParams);
        hostParamQueue->reserve (32, count, count);
        hostParams.reserve (static_cast<size_t> (count));
        heldValueCalls.reserve (static_cast<size_t> (count));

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

    void PluginProcessor::sendQueuedNotifications()
    {
        // Sending may start more tree work (a host that answers with a value),
        // which queues anew: take the batch first.
        auto batch = std::move (queuedNotifications);
        queuedNotifications.clear();

        for (const auto& [index, normalised] : batch)
            tellHost (index, normalised);
    }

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

        // Start-up values and preset loads are no user gestures.
        const auto asGesture = referenceState.isValid() && ! presetLoading;

        // Off the message thread this runs inside a host's own call (the
        // instance being built or torn down), which the host orders with its
        // listener changes itself.
        if (! isMessageThread())
        {
            callHostWithValue (index, normalised, asGesture);
            return;
        }

        const HostCallGate::Pass pass (hostCallGate);

        if (! pass)
        {
            holdForHost (index, normalised, asGesture);
            return;
        }

        // A value held while the gate was shut is older than this one: sent
        // later, it would put the host back on it.
        dropHeldValue (index);
        callHostWithValue (index, normalised, asGesture);
    }

    void PluginProcessor::dropHeldValue (int index)
    {
        heldValueCalls.erase (std::remove_if (heldValueCalls.begin(), heldValueCalls.end(),
                                              [index] (const auto& held) { return held.index == index; }),
                              heldValueCalls.end());
    }

    void PluginProcessor::callHostWithValue (int index, float normalised, bool asGesture)
    {
        auto* param = hostParams[static_cast<size_t> (index)];

        if (! asGesture)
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

    void PluginProcessor::holdForHost (int index, float normalised, bool asGesture)
    {
        // Room for every parameter was reserved: the newest value replaces an older one.
        for (auto& held : heldValueCalls)
        {
            if (held.index == index)
            {
                held.normalised = normalised;
                held.asGesture = held.asGesture || asGesture;
                return;
            }
        }

        heldValueCalls.push_back ({ index, normalised, asGesture });
    }

    void PluginProcessor::sendHeldHostCalls()
    {
        if ((heldValueCalls.empty() && ! heldDisplayChange.has_value()) || ! hostCallGate.isOpen())
            return;

        // Taken first: a call that finds the gate shut again holds itself anew.
        const auto values = std::exchange (heldValueCalls, {});
        heldValueCalls.reserve (hostParams.size());
        const auto display = std::exchange (heldDisplayChange, std::nullopt);

        for (const auto& held : values)
        {
            const HostCallGate::Pass pass (hostCallGate);

            if (pass)
                callHostWithValue (held.index, held.normalised, held.asGesture);
            else
                holdForHost (held.index, held.normalised, held.asGesture);
        }

        if (display.has_value())
            notifyHostDisplay (*display);
    }

    void PluginProcessor::notifyHostDisplay (const ChangeDetails& details)
    {
        if (! isMessageThread())
        {
            updateHostDisplay (details);
            return;
        }

        const HostCallGate::Pass pass (hostCallGate);

        if (pass)
        {
            updateHostDisplay (details);
            return;
        }

        auto held = heldDisplayChange.value_or (ChangeDetails());
        held.latencyChanged = held.latencyChanged || details.latencyChanged;
        held.parameterInfoChanged = held.parameterInfoChanged || details.parameterInfoChanged;
        held.programChanged = held.programChanged || details.programChanged;
        held.nonParameterStateChanged = held.nonParameterStateChanged || details.nonParameterStateChanged;
        heldDisplayChange = held;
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

        return juce::MessageManager::callAsync ([this, alive = hostParamQueue->processorAlive] {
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

    void PluginProcessor::endOpenGestures (HostCallRoute route)
    {
        std::optional<HostCallGate::Pass> pass;

        if (route == HostCallRoute::throughGate && isMessageThread())
        {
            // With the gate shut the gestures stay open until it opens again.
            pass.emplace (hostCallGate);
            if (! *pass)
                return;
        }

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
} // namespace hvk
