/*
 * Carries two float signals from one writer thread to one reader through power-of-two arrays of
 * atomics, indexed by absolute 64-bit positions masked to a slot. write raises claimed, stores the
 * samples, then publishes written. read copies what written shows, then rereads claimed and drops
 * from the front any copied samples the writer may have overwritten in the meantime.
 */
#include "dsp/SampleRing.h"

#include <algorithm>

namespace hvk
{
    void SampleRing::setCapacity (int samples)
    {
        // Rounds the capacity up: 1000 gives 1024, and 0 or a negative request gives 1.
        capacity = 1;
        while (capacity < samples)
            capacity *= 2;

        mask = capacity - 1;
        firstSignal = std::make_unique<std::atomic<float>[]> ((size_t) capacity);
        secondSignal = std::make_unique<std::atomic<float>[]> ((size_t) capacity);
        reset();
    }

    void SampleRing::reset() noexcept
    {
        claimed.store (0, std::memory_order_relaxed);
        written.store (0, std::memory_order_release);
        readPosition = 0;
    }

    void SampleRing::write (const float* first, const float* second, int count) noexcept
    {
        if (capacity == 0 || count <= 0)
            return;

        const auto start = written.load (std::memory_order_relaxed);

        // Announced before the samples change, so that a reader that sees any
        // of the new samples also sees the announcement (release fence here,
        // acquire fence in read).
        claimed.store (start + count, std::memory_order_relaxed);
        std::atomic_thread_fence (std::memory_order_release);

        for (int i = 0; i < count; ++i)
        {
            const auto slot = (size_t) ((start + i) & mask);
            firstSignal[slot].store (first[i], std::memory_order_relaxed);
            secondSignal[slot].store (second[i], std::memory_order_relaxed);
        }

        written.store (start + count, std::memory_order_release);
    }

    void SampleRing::skipTo (int64_t position) noexcept
    {
        // Never moves the reader backwards, and never past the writer.
        readPosition = std::max (readPosition, std::min (position, getWritePosition()));
    }

    int SampleRing::read (float* first, float* second, int maxCount, int64_t& lost) noexcept
    {
        lost = 0;

        if (capacity == 0 || maxCount <= 0)
            return 0;

        const auto end = written.load (std::memory_order_acquire);
        // A reader more than a capacity behind starts at the oldest sample still held: capacity
        // 1024, end 2000 and readPosition 100 give start 976.
        auto start = std::max (readPosition, end - capacity);
        const auto count = (int) std::min<int64_t> (end - start, std::min (maxCount, capacity));

        for (int i = 0; i < count; ++i)
        {
            const auto slot = (size_t) ((start + i) & mask);
            first[i] = firstSignal[slot].load (std::memory_order_relaxed);
            second[i] = secondSignal[slot].load (std::memory_order_relaxed);
        }

        // What the writer may have started overwriting while we copied.
        std::atomic_thread_fence (std::memory_order_acquire);
        const auto firstIntact = claimed.load (std::memory_order_relaxed) - capacity;
        // Continuing the example with count 512 and claimed 2100: firstIntact is 1076, so the
        // first 100 copied samples are dropped and 412 are returned.
        const auto overwritten = (int) std::clamp<int64_t> (firstIntact - start, 0, count);

        if (overwritten > 0)
        {
            std::copy (first + overwritten, first + count, first);
            std::copy (second + overwritten, second + count, second);
        }

        start += overwritten;
        // lost counts the samples passed over for being a capacity behind as well as those dropped
        // here; in the example that is 1076 - 100 = 976.
        lost = start - readPosition;
        readPosition = start + (count - overwritten);
        return count - overwritten;
    }
} // namespace hvk
