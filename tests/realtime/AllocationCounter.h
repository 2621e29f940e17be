#pragma once

// Counts heap allocations made on the calling thread. Every program under
// tests/realtime links the replaced C allocator (AllocationCounter.cpp), so
// only those programs can use this.

namespace quorlin::test
{
    /** Starts counting the calling thread's allocations from zero. */
    void startCountingAllocations() noexcept;

    /** Stops counting and returns how many allocations were made since the start. */
    int stopCountingAllocations() noexcept;

    /** Counts the calling thread's allocations inside one call of function. */
    template <typename Function>
    int allocationsDuring (Function&& function)
    {
        startCountingAllocations();
        function();
        return stopCountingAllocations();
    }
} // namespace quorlin::test
