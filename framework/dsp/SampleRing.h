#pragma once

#include <atomic>
#include <cstdint>
#include <memory>

namespace hvk
{
    /** Two signals carried side by side from one writer thread to one reader
        thread, without locks and without the writer ever waiting: the writer
        always writes, over the oldest samples when the reader has fallen a
        whole capacity behind, and the reader finds out what it lost.

        Positions count samples since the last reset (64 bits: they never
        wrap). The writer announces the stretch it is about to overwrite
        before it touches it, so a reader that copied samples which were being
        overwritten meanwhile notices it afterwards and drops them: whatever
        read returns was written whole, in order.

        setCapacity and reset belong to times when neither side runs. */
    class SampleRing
    {
    public:
        SampleRing() = default;

        SampleRing (const SampleRing&) = delete;
        SampleRing& operator= (const SampleRing&) = delete;

        /** Room for at least `samples` samples of each signal (rounded up to a
            power of two); empties the ring. Allocates. */
        void setCapacity (int samples);

        int getCapacity() const noexcept { return capacity; }

        /** Empties the ring; both positions back to 0. Neither side may run. */
        void reset() noexcept;

        /** Appends count samples of each signal. Writer thread; no allocation,
            no waiting. */
        void write (const float* first, const float* second, int count) noexcept;

        /** Samples written since the reset. Any thread. */
        int64_t getWritePosition() const noexcept { return written.load (std::memory_order_acquire); }

        /** Position of the next sample the reader will read. Reader thread. */
        int64_t getReadPosition() const noexcept { return readPosition; }

        /** Moves the reader on to `position` (not beyond what was written),
            leaving out everything before it. Reader thread. */
        void skipTo (int64_t position) noexcept;

        /** Copies up to maxCount of the oldest unread samples of each signal
            into first and second, and moves the reader past them. Samples that
            were overwritten before the reader got to them are left out:
            `lost` receives how many were (the samples returned follow them).
            Reader thread; no allocation. @returns the number of samples copied. */
        int read (float* first, float* second, int maxCount, int64_t& lost) noexcept;

    private:
        std::unique_ptr<std::atomic<float>[]> firstSignal, secondSignal;
        int capacity = 0;
        int64_t mask = 0;

        std::atomic<int64_t> claimed { 0 }; ///< the writer may be writing everything below this
        std::atomic<int64_t> written { 0 }; ///< everything below this has been written
        int64_t readPosition = 0;           ///< reader side
    };
} // namespace hvk
