#pragma once

// Counts heap allocations (and, separately, frees) made on the calling thread. Every program under
// tests/realtime links the replaced C allocator (AllocationCounter.cpp), so
// only those programs can use this.

namespace quorlin::test
{
    /** Starts counting the calling thread's allocations from zero. */
    void startCountingAllocations() noexcept;

    /** Stops counting and returns how many allocations were made since the start. */
    int stopCountingAllocations() noexcept;

    /** The same for the calling thread's frees (of memory, not of null). */
    void startCountingReleases() noexcept;
    int stopCountingReleases() noexcept;

    /** Counts the calling thread's frees inside one call of function. */
    template <typename Function>
    int releasesDuring (Function&& function)
    {
        startCountingReleases();
        function();
        return stopCountingReleases();
    }

    /** Counts the calling thread's allocations inside one call of function. */
    template <typename Function>
    int allocationsDuring (Function&& function)
    {
        startCountingAllocations();
        function();
        return stopCountingAllocations();
    }
} // namespace quorlin::test
