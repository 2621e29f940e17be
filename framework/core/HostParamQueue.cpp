/*
 * Hands host values to the tree without locks: markPending puts a parameter into the slot of its
 * index, the one thread that wins tryBeginTransfer drains the slots into applyBatch, and the batch
 * is either applied or handed back with returnBatchToPending before endTransfer. Because a slot
 * holds one pointer, a parameter set several times before a transfer is taken once.
 */
#include "core/HostParamQueue.h"

#include "core/HostParam.h"

#include <algorithm>

namespace hvk
{
    void HostParamQueue::reserve (int gestures, int pending, int batch)
    {
        openGestures.reserve (static_cast<size_t> (std::max (0, gestures)));
        applyBatch.reserve (static_cast<size_t> (std::max (0, batch)));

        // A negative count gives no slots, so every markPending is then ignored.
        numPendingSlots = std::max (0, pending);
        pendingSlots = std::make_unique<std::atomic<HostParam*>[]> (static_cast<size_t> (numPendingSlots));

        for (int i = 0; i < numPendingSlots; ++i)
            pendingSlots[static_cast<size_t> (i)].store (nullptr, std::memory_order_relaxed);
    }

    void HostParamQueue::markPending (HostParam* param) noexcept
    {
        // Release: a transfer that takes the slot sees the value stored before it.
        if (param != nullptr && juce::isPositiveAndBelow (param->index, numPendingSlots))
            pendingSlots[static_cast<size_t> (param->index)].store (param, std::memory_order_release);
    }

    bool HostParamQueue::hasPending() const noexcept
    {
        for (int i = 0; i < numPendingSlots; ++i)
            if (pendingSlots[static_cast<size_t> (i)].load (std::memory_order_acquire) != nullptr)
                return true;

        return false;
    }

    bool HostParamQueue::tryBeginTransfer() noexcept
    {
        auto expected = false;
        // Acquire pairs with endTransfer's release, so the next owner sees the batch the last
        // owner emptied.
        return transferOwned.compare_exchange_strong (expected, true, std::memory_order_acquire);
    }

    void HostParamQueue::endTransfer() noexcept
    {
        transferOwned.store (false, std::memory_order_release);
    }

    bool HostParamQueue::takePendingIntoBatch() noexcept
    {
        // The loop stops at the batch's capacity, so push_back never reallocates; slots it does
        // not reach stay raised for the next transfer.
        const auto sizeBefore = applyBatch.size();

        // A value the host sets while this runs either is taken here or
        // leaves its slot raised for the next transfer; never lost.
        for (int i = 0; i < numPendingSlots && applyBatch.size() < applyBatch.capacity(); ++i)
            if (auto* param = pendingSlots[static_cast<size_t> (i)].exchange (nullptr, std::memory_order_acq_rel))
                applyBatch.push_back (param);

        return applyBatch.size() > sizeBefore;
    }

    void HostParamQueue::returnBatchToPending() noexcept
    {
        // A parameter the host set again meanwhile already sits in its slot, and storing it once
        // more changes nothing.
        for (auto* param : applyBatch)
            markPending (param);

        // Emptied so that endTransfer's precondition holds.
        applyBatch.clear();
    }
} // namespace hvk
