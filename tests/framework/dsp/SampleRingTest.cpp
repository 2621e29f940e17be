#include "dsp/SampleRing.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

namespace
{
    /** Writes `count` samples whose values are their positions (first signal)
        and minus their positions (second signal). */
    void writeRamp (hvk::SampleRing& ring, int64_t& position, int count)
    {
        std::vector<float> first ((size_t) count), second ((size_t) count);
        for (int i = 0; i < count; ++i)
        {
            first[(size_t) i] = (float) (position + i);
            second[(size_t) i] = -(float) (position + i);
        }
        ring.write (first.data(), second.data(), count);
        position += count;
    }
} // namespace

TEST (SampleRing, ReadsGiveTheOldestUnreadSamplesAndCountWhatWasOverwritten)
{
    // Each row: samples written, then the most a read may take; what it
    // returns, how many it reports lost, and the position of its first sample.
    struct Step
    {
        int write;
        int maxRead;
        int expectedCount;
        int expectedLost;
        int64_t expectedFirst;
    };

    const Step steps[] = {
        { 100, 1000, 100, 0, 0 },       // all of it
        { 0, 1000, 0, 0, 100 },         // nothing new
        { 300, 200, 200, 0, 100 },      // part of it
        { 0, 1000, 100, 0, 300 },       // the rest
        { 1500, 2000, 1024, 476, 876 }, // more than the capacity: the oldest are gone
        { 1024, 10, 10, 0, 1900 },
        { 1100, 2000, 1024, 1090, 3000 },
    };

    hvk::SampleRing ring;
    ring.setCapacity (1000);
    ASSERT_EQ (ring.getCapacity(), 1024);

    int64_t written = 0;
    std::vector<float> first (2048), second (2048);

    for (size_t i = 0; i < std::size (steps); ++i)
    {
        SCOPED_TRACE ("step " + std::to_string (i));
        const auto& step = steps[i];
        writeRamp (ring, written, step.write);

        int64_t lost = -1;
        const auto count = ring.read (first.data(), second.data(), step.maxRead, lost);
        EXPECT_EQ (count, step.expectedCount);
        EXPECT_EQ (lost, step.expectedLost);

        for (int k = 0; k < count; ++k)
        {
            ASSERT_EQ (first[(size_t) k], (float) (step.expectedFirst + k)) << k;
            ASSERT_EQ (second[(size_t) k], -(float) (step.expectedFirst + k)) << k;
        }
    }

    ring.skipTo (written + 50);
    EXPECT_EQ (ring.getReadPosition(), written) << "never beyond what was written";
}

TEST (SampleRing, AReaderOnAnotherThreadGetsOnlyWholeSamplesInOrder)
{
    // The writer never waits and often laps the reader; whatever the reader
    // gets must be samples as written, each run following what it reports lost.
    hvk::SampleRing ring;
    ring.setCapacity (512);

    std::atomic<bool> writing { true };
    int64_t readSamples = 0, lostSamples = 0, faults = 0;

    std::thread reader ([&] {
        std::vector<float> first (300), second (300);
        int64_t expected = 0;

        while (writing.load() || ring.getReadPosition() < ring.getWritePosition())
        {
            int64_t lost = 0;
            const auto count = ring.read (first.data(), second.data(), 300, lost);
            expected += lost;
            lostSamples += lost;

            for (int k = 0; k < count; ++k, ++expected)
                if (first[(size_t) k] != (float) (expected % (1 << 22)) || second[(size_t) k] != -first[(size_t) k])
                    ++faults;

            readSamples += count;
        }
    });

    std::vector<float> first (97), second (97);
    int64_t position = 0;
    for (int block = 0; block < 200000; ++block)
    {
        for (int i = 0; i < 97; ++i)
        {
            first[(size_t) i] = (float) ((position + i) % (1 << 22));
            second[(size_t) i] = -first[(size_t) i];
        }
        ring.write (first.data(), second.data(), 97);
        position += 97;
    }

    writing.store (false);
    reader.join();

    EXPECT_EQ (faults, 0);
    EXPECT_EQ (readSamples + lostSamples, position);
    EXPECT_GT (readSamples, 0);
}
