#pragma once

#include <atomic>

namespace hvk
{
    /** Says when a processor may call into its host's listeners (change
        gestures, value changes, display updates) on its own initiative, and
        lets a host thread wait until no such call is running.

        Why. juce::AudioProcessor hands a listener out under its lock but calls
        it without: a call that fetched the wrapper's listener can still be
        running on the plug-in's message thread while a host thread removes and
        frees that listener, and a call starting while a host thread adds one
        reads the listener array as it grows. The wrappers order their own
        calls: they add their listeners before they prepare the processor and
        remove them only after releasing it (JUCE's VST3 wrapper adds it when
        the controller is connected, before setActive (true), and removes it in
        the controller's terminate, which hosts call after setActive (false);
        its LV2 wrapper adds both of its listeners in the instance's
        constructor before it prepares, and releases the processor before
        its teardown with cmake/juce-patches/0003-lv2-release-before-
        listeners-go.patch, which the build applies; 7.0.5 as shipped tells
        the processor nothing first). So calls pass between prepare (open)
        and release (close), and close returns only once the call in flight
        has ended: whatever the host thread does next, freeing the listener
        included, comes after it.

        The protocol is a store-then-load handshake on two sequentially
        consistent atomics: a call counts itself in before it reads whether
        the gate is open, close marks the gate shut before it reads the count.
        In the single order of those four operations one of the two sees the
        other: the call finds the gate shut, or close finds the call counted
        and waits for it to leave (release, seen with acquire).

        While a host thread is inside a call that the wrapper brackets with
        flags of its own (a restore), calls do not start either; close is not
        needed there and nobody waits.

        No lock, no allocation; a waiting close yields its thread. */
    class HostCallGate
    {
    public:
        /** Host calls may pass from now on. Any thread (a host's prepare). */
        void open() noexcept;

        /** No host call passes from now on; returns once none is running on
            another thread. A call running on the calling thread itself (a
            host that releases from inside one) is not waited for. Any thread. */
        void close() noexcept;

        /** True while calls would pass. Any thread. */
        bool isOpen() const noexcept;

        /** Marks a host thread's call during which no call of ours starts. */
        class HostBusyScope
        {
        public:
            explicit HostBusyScope (HostCallGate& gateToHold) noexcept;
            ~HostBusyScope();

        private:
            HostCallGate& gate;
        };

        /** One call into the host: converts to true when it may be made, and
            keeps close waiting while it lives. Lives on one thread's stack. */
        class Pass
        {
        public:
            explicit Pass (HostCallGate& gateToPass) noexcept;
            ~Pass();

            explicit operator bool() const noexcept { return passed; }

            Pass (const Pass&) = delete;
            Pass& operator= (const Pass&) = delete;

        private:
            friend class HostCallGate;
            HostCallGate& gate;
            const Pass* outer = nullptr;
            bool passed = false;
        };

    private:
        /** Passes of this gate held further up the calling thread's stack. */
        int passesOnThisThread() const noexcept;

        std::atomic<bool> ready { false };
        std::atomic<int> hostBusy { 0 };
        std::atomic<int> passesInFlight { 0 };
    };
} // namespace hvk
