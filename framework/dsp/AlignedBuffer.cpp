/*
 * Holds a float array whose first element sits on a power-of-two byte boundary. It does this by
 * over-allocating a zeroed block and keeping the block's own pointer just before the aligned data,
 * so that release can find it again. The moving members hand over that pointer and leave the
 * source empty, and the destructor frees it.
 */
#include "dsp/AlignedBuffer.h"

#include <cassert>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <new>
#include <utility>

namespace hvk
{
    AlignedBuffer::AlignedBuffer (int newSize, int newAlignment)
        : alignment (newAlignment)
    {
        assert (newAlignment >= 8 && (newAlignment & (newAlignment - 1)) == 0);
        assert (newSize >= 0);

        // Even a size of 0 gets one float, so data is never null on a constructed buffer and
        // getData always has something to point at.
        capacity = newSize > 1 ? newSize : 1;
        data = allocate (capacity, alignment);
        size = newSize;
    }

    AlignedBuffer::~AlignedBuffer()
    {
        release (data);
    }

    AlignedBuffer::AlignedBuffer (AlignedBuffer&& other) noexcept
        : data (std::exchange (other.data, nullptr))
        , size (std::exchange (other.size, 0))
        , capacity (std::exchange (other.capacity, 0))
        , alignment (other.alignment)
    {
    }

    AlignedBuffer& AlignedBuffer::operator= (AlignedBuffer&& other) noexcept
    {
        if (this != &other)
        {
            release (data);
            data = std::exchange (other.data, nullptr);
            size = std::exchange (other.size, 0);
            capacity = std::exchange (other.capacity, 0);
            // The alignment moves with the data because release and any later growth rely on it.
            alignment = other.alignment;
        }

        return *this;
    }

    void AlignedBuffer::setSize (int newSize)
    {
        assert (newSize >= 0);

        // Growing replaces the block with a fresh zeroed one and drops the old contents; shrinking
        // keeps the allocation.
        if (newSize > capacity)
        {
            // Allocate first, so that a failure leaves the buffer as it was.
            auto* newData = allocate (newSize, alignment);
            release (data);
            data = newData;
            capacity = newSize;
        }

        size = newSize;
    }

    void AlignedBuffer::clear() noexcept
    {
        if (size > 0)
            std::memset (data, 0, sizeof (float) * static_cast<size_t> (size));
    }

    float* AlignedBuffer::allocate (int numFloats, int alignmentBytes)
    {
        // Extra room is alignment bytes for padding plus one pointer for the stored block address,
        // which covers the worst offset of calloc's result.
        const auto bytes = sizeof (float) * static_cast<size_t> (numFloats) + static_cast<size_t> (alignmentBytes) + sizeof (void*);
        auto* block = static_cast<char*> (std::calloc (1, bytes));

        if (block == nullptr)
            throw std::bad_alloc();

        const auto firstFree = reinterpret_cast<std::uintptr_t> (block + sizeof (void*));
        const auto mask = static_cast<std::uintptr_t> (alignmentBytes - 1);
        // Rounds up to the boundary: with block at 0x1000 and alignment 128, firstFree is 0x1008,
        // aligned is 0x1080, and the block address goes into 0x1078.
        auto* aligned = reinterpret_cast<char*> ((firstFree + mask) & ~mask);
        std::memcpy (aligned - sizeof (void*), &block, sizeof (void*));
        return reinterpret_cast<float*> (aligned);
    }

    void AlignedBuffer::release (float* alignedData) noexcept
    {
        if (alignedData == nullptr)
            return;

        void* block = nullptr;
        // Reads back the address stored by allocate; only pointers returned by allocate may come
        // here.
        std::memcpy (&block, reinterpret_cast<char*> (alignedData) - sizeof (void*), sizeof (void*));
        std::free (block);
    }
} // namespace hvk
