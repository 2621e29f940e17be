#pragma once

namespace hvk
{
    /** A float array whose first element is aligned for vector code.

        The allocator's own pointer is kept in the 8 bytes just before the data,
        so that freeing needs no other record. At least one float is always
        allocated. Resizing only grows the allocation: a size above the capacity
        replaces the block by a zeroed one of exactly that size (the contents are
        not kept); a smaller size only changes getSize().

        Resizing allocates, so it belongs in prepare, never on the audio thread.
        Reading and writing the data is free of locks and allocation. */
    class AlignedBuffer
    {
    public:
        /** alignment in bytes: a power of two of at least 8 (128 by default). */
        explicit AlignedBuffer (int size = 0, int alignment = 128);
        ~AlignedBuffer();

        AlignedBuffer (AlignedBuffer&& other) noexcept;
        AlignedBuffer& operator= (AlignedBuffer&& other) noexcept;
        AlignedBuffer (const AlignedBuffer&) = delete;
        AlignedBuffer& operator= (const AlignedBuffer&) = delete;

        /** Sets the number of floats (not negative). Allocates only above the capacity. */
        void setSize (int newSize);

        /** Sets every float of the current size to 0. */
        void clear() noexcept;

        float* getData() noexcept { return data; }
        const float* getData() const noexcept { return data; }
        float& operator[] (int index) noexcept { return data[index]; }
        float operator[] (int index) const noexcept { return data[index]; }

        int getSize() const noexcept { return size; }
        int getCapacity() const noexcept { return capacity; }
        int getAlignment() const noexcept { return alignment; }

    private:
        static float* allocate (int numFloats, int alignment);
        static void release (float* alignedData) noexcept;

        float* data = nullptr;
        int size = 0;
        int capacity = 0;
        int alignment = 128;
    };
} // namespace hvk
