// JUCE's buffers take their memory from malloc directly, not through
// operator new, so the C allocator itself (and free) is replaced; the realtime test
// program holds nothing else, so no other test runs under the replacement.
#include "realtime/AllocationCounter.h"

#include <cstdlib>

extern "C"
{
    void* __libc_malloc (size_t);
    void* __libc_calloc (size_t, size_t);
    void* __libc_realloc (void*, size_t);
    void* __libc_memalign (size_t, size_t);
    void __libc_free (void*);
}

namespace
{
    // Static TLS of the executable itself: reading it never allocates.
    thread_local bool counting = false;
    thread_local int allocations = 0;
    thread_local bool countingReleases = false;
    thread_local int releases = 0;

    void noteAllocation() noexcept
    {
        if (counting)
            ++allocations;
    }

    void noteRelease (void* pointer) noexcept
    {
        if (countingReleases && pointer != nullptr)
            ++releases;
    }
} // namespace

namespace quorlin::test
{
    void startCountingAllocations() noexcept
    {
        allocations = 0;
        counting = true;
    }

    int stopCountingAllocations() noexcept
    {
        counting = false;
        return allocations;
    }

    void startCountingReleases() noexcept
    {
        releases = 0;
        countingReleases = true;
    }

    int stopCountingReleases() noexcept
    {
        countingReleases = false;
        return releases;
    }
} // namespace quorlin::test

extern "C"
{
    void* malloc (size_t size)
    {
        noteAllocation();
        return __libc_malloc (size);
    }

    void* calloc (size_t count, size_t size)
    {
        noteAllocation();
        return __libc_calloc (count, size);
    }

    void* realloc (void* pointer, size_t size)
    {
        noteAllocation();
        return __libc_realloc (pointer, size);
    }

    void* aligned_alloc (size_t alignment, size_t size)
    {
        noteAllocation();
        return __libc_memalign (alignment, size);
    }

    void free (void* pointer)
    {
        noteRelease (pointer);
        __libc_free (pointer);
    }

    int posix_memalign (void** result, size_t alignment, size_t size)
    {
        noteAllocation();
        *result = __libc_memalign (alignment, size);
        return *result != nullptr ? 0 : 12; // ENOMEM
    }
}
