#include "core/HostParamQueue.h"

#include <algorithm>
#include <mutex>

namespace hvk
{
    void HostParamQueue::reserve (int gestures, int pending, int batch)
    {
        openGestures.reserve (static_cast<size_t> (std::max (0, gestures)));
        pendingParams.reserve (static_cast<size_t> (std::max (0, pending)));
        applyBatch.reserve (static_cast<size_t> (std::max (0, batch)));
    }

    void HostParamQueue::markPending (HostParam* param)
    {
        const std::lock_guard<RecursivePriorityMutex> lock (pendingMutex);
        pendingParams.insert (param);
    }

    bool HostParamQueue::tryBeginTransfer() noexcept
    {
        auto expected = false;
        return transferOwned.compare_exchange_strong (expected, true, std::memory_order_acquire);
    }

    void HostParamQueue::endTransfer() noexcept
    {
        transferOwned.store (false, std::memory_order_release);
    }

    bool HostParamQueue::takePendingIntoBatch()
    {
        const std::lock_guard<RecursivePriorityMutex> lock (pendingMutex);

        if (pendingParams.empty())
            return false;

        applyBatch.insert (applyBatch.end(), pendingParams.begin(), pendingParams.end());
        pendingParams.clear();
        return true;
    }

    void HostParamQueue::returnBatchToPending()
    {
        {
            const std::lock_guard<RecursivePriorityMutex> lock (pendingMutex);
            pendingParams.insert (applyBatch.begin(), applyBatch.end());
        }

        applyBatch.clear();
    }
} // namespace hvk
