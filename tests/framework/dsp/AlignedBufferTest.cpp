/*
 * Checks that AlignedBuffer gives a non-null, aligned, zero-filled float block for every size,
 * zero included, reallocates only when a size exceeds its capacity, and hands its block over on
 * move. SplitComplexBuffer is checked for copying only the length two buffers share and for
 * keeping its real and imaginary parts apart and aligned after a resize.
 */
#include "dsp/AlignedBuffer.h"
#include "dsp/SplitComplexBuffer.h"

#include <gtest/gtest.h>

#include <cstdint>

namespace
{
    bool isAligned (const float* p, int alignment)
    {
        // The remainder of the address works for any alignment value, not only powers of two.
        return reinterpret_cast<std::uintptr_t> (p) % (std::uintptr_t) alignment == 0;
    }
} // namespace

TEST (AlignedBuffer, DataIsAlignedZeroedAndNeverNull)
{
    for (const int alignment : { 8, 64, 128, 4096 })
    {
        for (const int size : { 0, 1, 3, 1000 })
        {
            // Size 0 is in the set: the buffer must still give a real pointer and a capacity of at
            // least 1.
            hvk::AlignedBuffer buffer (size, alignment);
            ASSERT_NE (buffer.getData(), nullptr);
            EXPECT_TRUE (isAligned (buffer.getData(), alignment)) << alignment << " / " << size;
            EXPECT_EQ (buffer.getSize(), size);
            EXPECT_GE (buffer.getCapacity(), 1);

            for (int i = 0; i < size; ++i)
                EXPECT_EQ (buffer[i], 0.0f);
        }
    }
}

TEST (AlignedBuffer, GrowsToTheExactSizeAndNeverShrinks)
{
    hvk::AlignedBuffer buffer (16);
    buffer[0] = 5.0f;
    const auto* original = buffer.getData();

    // Shrinking from 16 to 8 lowers only the size; the block, its capacity and its contents stay
    // put.
    buffer.setSize (8);
    EXPECT_EQ (buffer.getSize(), 8);
    EXPECT_EQ (buffer.getCapacity(), 16);
    EXPECT_EQ (buffer.getData(), original);
    EXPECT_EQ (buffer[0], 5.0f);

    buffer.setSize (16);
    EXPECT_EQ (buffer.getData(), original);

    // Growing past capacity 16 reallocates to exactly 100, with no spare room, and the new block
    // is at least 128-byte aligned.
    buffer.setSize (100);
    EXPECT_EQ (buffer.getSize(), 100);
    EXPECT_EQ (buffer.getCapacity(), 100);
    EXPECT_TRUE (isAligned (buffer.getData(), 128));

    // The whole new block is writable.
    for (int i = 0; i < 100; ++i)
        buffer[i] = (float) i;
    buffer.clear();
    EXPECT_EQ (buffer[99], 0.0f);
}

TEST (AlignedBuffer, MoveHandsOverTheBlock)
{
    hvk::AlignedBuffer a (10, 64);
    a[3] = 7.0f;
    const auto* data = a.getData();

    hvk::AlignedBuffer b (std::move (a));
    EXPECT_EQ (b.getData(), data);
    EXPECT_EQ (b.getSize(), 10);
    EXPECT_EQ (b.getAlignment(), 64);

    hvk::AlignedBuffer c (2);
    c = std::move (b);
    EXPECT_EQ (c.getData(), data);
    EXPECT_EQ (c[3], 7.0f);
}

TEST (SplitComplexBuffer, ResizesBothPartsAndCopiesTheCommonLength)
{
    hvk::SplitComplexBuffer a (4), b (6);
    for (int i = 0; i < 6; ++i)
    {
        b.getReal()[i] = (float) i;
        b.getImag()[i] = (float) -i;
    }

    // a holds 4 and b holds 6, so only the common 4 pairs are copied; index 3 is the last one.
    a.copyFrom (b);
    EXPECT_EQ (a.getReal()[3], 3.0f);
    EXPECT_EQ (a.getImag()[3], -3.0f);

    a.setSize (9);
    EXPECT_EQ (a.getSize(), 9);
    // After the resize the real and imaginary parts are still separate blocks, and the imaginary
    // part is 128-byte aligned.
    EXPECT_NE (a.getSplit().realp, a.getSplit().imagp);
    EXPECT_TRUE (isAligned (a.getImag(), 128));
}
