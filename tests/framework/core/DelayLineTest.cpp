/*
 * Typed tests run each case for float and double: ramps of known values go through
 * hvk::DelayLine::process in chunks and the processed copies are compared with the expected
 * delayed ramps. They cover independence from the block split, zero delay, keeping or restarting
 * the stream on setDelay, restart() and growth within reserve().
 */
#include "core/DelayLine.h"

#include <gtest/gtest.h>

#include <numeric>
#include <vector>

namespace
{
    template <typename T>
    class DelayLineTest : public ::testing::Test
    {
    };

    using SampleTypes = ::testing::Types<float, double>;
    TYPED_TEST_SUITE (DelayLineTest, SampleTypes);

    template <typename T>
    std::vector<T> ramp (int length, int first = 1)
    {
        std::vector<T> v (static_cast<size_t> (length));
        std::iota (v.begin(), v.end(), T (first));
        return v;
    }

    // Takes the samples by value and processes them in place in chunks of blockSize, the last one
    // shorter; 6 samples in blocks of 4 go as 4 then 2.
    template <typename T>
    std::vector<T> runInBlocks (hvk::DelayLine<T>& line, std::vector<T> samples, int blockSize)
    {
        for (size_t start = 0; start < samples.size(); start += (size_t) blockSize)
            line.process (samples.data() + start, (int) std::min<size_t> ((size_t) blockSize, samples.size() - start));
        return samples;
    }
} // namespace

TYPED_TEST (DelayLineTest, DelaysByTheSameAmountWhateverTheBlockSize)
{
    using T = TypeParam;
    // Delay 3 on 1..6: three zeros, then the first three inputs.
    const std::vector<T> expected { 0, 0, 0, 1, 2, 3 };

    for (const int blockSize : { 6, 2, 1, 4 })
    {
        hvk::DelayLine<T> line;
        line.setDelay (3);
        EXPECT_EQ (runInBlocks (line, ramp<T> (6), blockSize), expected) << "block size " << blockSize;
    }
}

TYPED_TEST (DelayLineTest, PowerOfTwoDelayUsesTheWholeRing)
{
    using T = TypeParam;
    hvk::DelayLine<T> line;
    line.setDelay (4);

    // Blocks of 5 are longer than the delay of 4, so each block also puts out samples taken in
    // within itself.
    const auto output = runInBlocks (line, ramp<T> (12), 5);
    EXPECT_EQ (output, (std::vector<T> { 0, 0, 0, 0, 1, 2, 3, 4, 5, 6, 7, 8 }));
}

TYPED_TEST (DelayLineTest, ZeroDelayLeavesTheBlockUntouched)
{
    using T = TypeParam;
    hvk::DelayLine<T> line;
    EXPECT_EQ (runInBlocks (line, ramp<T> (5), 5), ramp<T> (5));

    line.setDelay (2);
    line.setDelay (0);
    EXPECT_EQ (runInBlocks (line, ramp<T> (5), 3), ramp<T> (5));
}

TYPED_TEST (DelayLineTest, SameDelayKeepsTheStreamANewDelayRestartsInSilence)
{
    using T = TypeParam;
    hvk::DelayLine<T> line;
    line.setDelay (3);
    runInBlocks (line, ramp<T> (6), 6);

    line.setDelay (3);
    // An unchanged delay keeps the stored 4, 5 and 6, so they come out ahead of 7, 8 and 9.
    EXPECT_EQ (runInBlocks (line, ramp<T> (3, 7), 3), (std::vector<T> { 4, 5, 6 }));

    line.setDelay (2); // smaller, yet nothing stored before may come out
    EXPECT_EQ (runInBlocks (line, ramp<T> (4, 10), 4), (std::vector<T> { 0, 0, 10, 11 }));

    line.restart();
    EXPECT_EQ (runInBlocks (line, ramp<T> (3, 20), 3), (std::vector<T> { 0, 0, 20 }));
}

TYPED_TEST (DelayLineTest, BlockShorterThanTheFillIsSilent)
{
    using T = TypeParam;
    hvk::DelayLine<T> line;
    line.setDelay (5);

    EXPECT_EQ (runInBlocks (line, ramp<T> (3), 3), (std::vector<T> { 0, 0, 0 }));
    // Delay 5: the first block of 3 is all silence; of the next block the first two are still
    // silence, then 1 and 2.
    EXPECT_EQ (runInBlocks (line, ramp<T> (4, 4), 4), (std::vector<T> { 0, 0, 1, 2 }));
}

TYPED_TEST (DelayLineTest, GrowsWithinItsReservation)
{
    using T = TypeParam;
    hvk::DelayLine<T> line;
    line.reserve (3000);
    line.setDelay (10);
    runInBlocks (line, ramp<T> (20), 7);

    line.setDelay (3000);
    std::vector<T> block (4000, T (1));
    line.process (block.data(), (int) block.size());
    // Delay 3000 puts the first new input at index 3000; zero before it shows nothing stored under
    // delay 10 leaks out.
    EXPECT_EQ (block[2999], T (0));
    EXPECT_EQ (block[3000], T (1));
}
