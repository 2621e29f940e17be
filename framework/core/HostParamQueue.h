#pragma once

#include "platform/RecursivePriorityMutex.h"

#include <boost/container/flat_set.hpp>

#include <atomic>
#include <memory>
#include <vector>

namespace hvk
{
    class HostParam;

    /** The processor's bookkeeping of host parameters: which change gestures
        are open, which parameters hold a host value that has not reached the
        tree yet, and the batch that a transfer is moving into the tree.

        Each set has its own mutex; the two are never held together. A host
        that sets parameters on its render thread takes pendingMutex there,
        which is why both are priority-inheriting. Everything is reserved up front
        (reserve), so that no insertion allocates while the number of
        parameters stays within the reservation. */
    class HostParamQueue
    {
    public:
        HostParamQueue() = default;

        /** Room for the open gestures, the pending parameters and the batch. */
        void reserve (int gestures, int pending, int batch);

        /** Queues a parameter whose value the host has set (any thread; takes pendingMutex). */
        void markPending (HostParam* param);

        /** Makes the calling thread the only one moving a batch into the tree.
            False while another transfer owns it (in flight or being applied). */
        bool tryBeginTransfer() noexcept;

        /** Ends the transfer begun by tryBeginTransfer; applyBatch must be empty. */
        void endTransfer() noexcept;

        /** True while a transfer is being applied or waits on the message thread. */
        bool isTransferInFlight() const noexcept { return transferOwned.load (std::memory_order_acquire); }

        /** Moves every pending parameter into applyBatch, in set order, and
            empties the pending set. Only the transfer's owner calls it.
            @returns false when nothing was pending. */
        bool takePendingIntoBatch();

        /** Puts a batch that could not be delivered back among the pending
            parameters, so a later transfer still moves it. Only the transfer's owner calls it. */
        void returnBatchToPending();

        RecursivePriorityMutex gestureMutex;
        boost::container::flat_set<int> openGestures; ///< indices whose change gesture is open, ascending
        RecursivePriorityMutex pendingMutex;
        boost::container::flat_set<HostParam*> pendingParams; ///< set by the host since the last transfer
        std::vector<HostParam*> applyBatch; ///< being moved into the tree; owned by the transfer

        /** Shared with every transfer posted to the message thread: false once
            the processor that posted it is being destroyed, so the posted
            transfer finds nothing to run. Written under the message manager's
            lock or on the message thread; read on the message thread. */
        std::shared_ptr<std::atomic<bool>> processorAlive = std::make_shared<std::atomic<bool>> (true);

    private:
        std::atomic<bool> transferOwned { false };
    };
} // namespace hvk
