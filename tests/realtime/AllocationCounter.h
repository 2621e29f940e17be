#pragma once

// Counts heap allocations made on the calling thread. JUCE's buffers take
// their memory from malloc directly, not through operator new, so the C
// allocator itself is replaced (AllocationCounter.cpp); only the real-time
// test program links it, so no other test runs under the replacement.

namespace quorlin::test
{
    void startCountingAllocations() noexcept;

    /** Stops counting; returns the allocations since startCountingAllocations. */
    int stopCountingAllocations() noexcept;

    /** The allocations the calling thread makes while function runs. */
    template <typename Function>
    int allocationsDuring (Function&& function)
    {
        startCountingAllocations();
        function();
        return stopCountingAllocations();
    }
} // namespace quorlin::test
