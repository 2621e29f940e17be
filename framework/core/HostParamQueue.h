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

        Hosts set values on any thread, their render thread included, so
        marking a parameter pending takes no lock: one slot per reserved
        parameter holds it until a transfer takes it. The open gestures change
        on whichever thread calls the host: the message thread mostly, but also
        a host's own call that builds or tears down an instance, and the
        destructor; so they have a mutex of their own, never held while the
        host is called.
        Everything is reserved up front (reserve), so that nothing allocates
        while the number of parameters stays within the reservation. */
    class HostParamQueue
    {
    public:
        HostParamQueue() = default;

        /** Room for the open gestures, the pending parameters (one slot per
            parameter index) and the batch. Before any other call. */
        void reserve (int gestures, int pending, int batch);

        /** Queues a parameter whose value the host has set. Any thread;
            lock-free, allocates nothing. A parameter whose index has no slot
            is ignored. */
        void markPending (HostParam* param) noexcept;

        /** True while some parameter waits for a transfer. Any thread. */
        bool hasPending() const noexcept;

        /** Makes the calling thread the only one moving a batch into the tree.
            False while another transfer owns it (in flight or being applied). */
        bool tryBeginTransfer() noexcept;

        /** Ends the transfer begun by tryBeginTransfer; applyBatch must be empty. */
        void endTransfer() noexcept;

        /** True while a transfer is being applied or waits on the message thread. */
        bool isTransferInFlight() const noexcept { return transferOwned.load (std::memory_order_acquire); }

        /** Moves every pending parameter into applyBatch, in index order, and
            empties the pending slots. Only the transfer's owner calls it.
            @returns false when nothing was pending. */
        bool takePendingIntoBatch() noexcept;

        /** Puts a batch that could not be delivered back among the pending
            parameters, so a later transfer still moves it. Only the transfer's owner calls it. */
        void returnBatchToPending() noexcept;

        RecursivePriorityMutex gestureMutex;
        boost::container::flat_set<int> openGestures; ///< indices whose change gesture is open, ascending
        std::vector<HostParam*> applyBatch;           ///< being moved into the tree; owned by the transfer

        /** Shared with every transfer posted to the message thread: false once
            the processor that posted it is being destroyed, so the posted
            transfer finds nothing to run. Read on the message thread. Written by
            the destroying thread before it takes the message manager's lock
            (when it is another thread): a transfer that read true before the
            write is already running, and taking the lock waits until it has
            finished; one that starts after the write sees false (release,
            acquire). */
        std::shared_ptr<std::atomic<bool>> processorAlive = std::make_shared<std::atomic<bool>> (true);

    private:
        std::atomic<bool> transferOwned { false };

        /** Slot i holds parameter i while the host's value waits for the tree, else null. */
        std::unique_ptr<std::atomic<HostParam*>[]> pendingSlots;
        int numPendingSlots = 0;
    };
} // namespace hvk
