/*
 * Implements the handshake the header describes: open and close flip `ready`, each Pass counts
 * itself into passesInFlight before reading isOpen, and close waits until that count falls to the
 * passes its own thread holds. Successful passes link into a thread-local chain through `outer`,
 * which lets close tell its own passes from other threads'. HostBusyScope raises a separate
 * counter that keeps isOpen false while any scope lives.
 */
#include "core/HostCallGate.h"

#include <thread>

namespace hvk
{
    namespace
    {
        /** The innermost pass this thread holds, of any gate. */
        thread_local const HostCallGate::Pass* innermostPass = nullptr;
    } // namespace

    void HostCallGate::open() noexcept
    {
        ready.store (true, std::memory_order_seq_cst);
    }

    void HostCallGate::close() noexcept
    {
        ready.store (false, std::memory_order_seq_cst);

        const auto own = passesOnThisThread();

        // With own at 1 (close called from inside one pass on this thread), the loop ends once
        // only that pass is still counted.
        while (passesInFlight.load (std::memory_order_seq_cst) > own)
            std::this_thread::yield();
    }

    bool HostCallGate::isOpen() const noexcept
    {
        return ready.load (std::memory_order_seq_cst) && hostBusy.load (std::memory_order_seq_cst) == 0;
    }

    int HostCallGate::passesOnThisThread() const noexcept
    {
        int count = 0;

        // The chain can hold passes of other gates, so only those whose gate is this one are
        // counted.
        for (auto* pass = innermostPass; pass != nullptr; pass = pass->outer)
            count += &pass->gate == this ? 1 : 0;

        return count;
    }

    HostCallGate::HostBusyScope::HostBusyScope (HostCallGate& gateToHold) noexcept
        : gate (gateToHold)
    {
        gate.hostBusy.fetch_add (1, std::memory_order_seq_cst);
    }

    HostCallGate::HostBusyScope::~HostBusyScope()
    {
        gate.hostBusy.fetch_sub (1, std::memory_order_seq_cst);
    }

    HostCallGate::Pass::Pass (HostCallGate& gateToPass) noexcept
        : gate (gateToPass)
    {
        // Counted in before the gate is read: see the class comment.
        gate.passesInFlight.fetch_add (1, std::memory_order_seq_cst);
        passed = gate.isOpen();

        if (! passed)
        {
            // A refused pass undoes its count at once and stays out of the chain, so its
            // destructor does nothing.
            gate.passesInFlight.fetch_sub (1, std::memory_order_seq_cst);
            return;
        }

        outer = innermostPass;
        innermostPass = this;
    }

    HostCallGate::Pass::~Pass()
    {
        if (! passed)
            return;

        // Passes end in reverse order on one thread's stack, so restoring `outer` unlinks exactly
        // this one.
        innermostPass = outer;

        // Everything the call did happens before a waiting close returns.
        gate.passesInFlight.fetch_sub (1, std::memory_order_release);
    }
} // namespace hvk
