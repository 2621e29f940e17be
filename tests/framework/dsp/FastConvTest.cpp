/*
 * Checks FastConv, a partitioned FFT convolver built in a low-latency or a buffered mode, against
 * a direct convolution in double precision. The helpers make seeded random signals, compute the
 * reference convolution delayed by the convolver's reported latency, and feed the input in calls
 * whose sizes cycle through a pattern, using the process call that matches the mode. The tests
 * cover the partition layout, processing in place, clearing, switching filters, copying and
 * sharing filter spectra between instances, output with no partitions, and work done ahead of a
 * completion.
 */
#include "dsp/FastConv.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <random>
#include <string>
#include <vector>

namespace
{
    std::vector<float> randomSignal (int length, unsigned seed)
    {
        // A fixed seed gives the same signal on every run; each caller passes its own seed for an
        // independent signal.
        std::mt19937 rng (seed);
        std::uniform_real_distribution<float> dist (-1.0f, 1.0f);
        std::vector<float> v ((size_t) length);
        for (auto& s : v)
            s = dist (rng);
        return v;
    }

    /** Linear convolution, the first input.size() samples, optionally delayed. */
    std::vector<double> directConvolution (const std::vector<float>& input, const std::vector<float>& ir, int delay = 0)
    {
        // Samples before the delay stay 0, as the convolver gives silence during its latency.
        std::vector<double> out (input.size());

        for (size_t t = (size_t) delay; t < input.size(); ++t)
        {
            const auto source = t - (size_t) delay;
            double sum = 0.0;
            // Stopping at k ≤ source treats everything before the first input sample as silence.
            for (size_t k = 0; k < ir.size() && k <= source; ++k)
                sum += (double) ir[k] * input[source - k];
            out[t] = sum;
        }

        return out;
    }

    /** Feeds the input through in calls whose sizes cycle through callSizes. */
    std::vector<float> run (hvk::FastConv& conv, const std::vector<float>& input, const std::vector<int>& callSizes, bool inPlace = false)
    {
        // Filled with 12345 so that any sample the convolver leaves unwritten shows up as a large
        // error.
        std::vector<float> output (input.size(), 12345.0f);
        // In place, the output starts as a copy of the input and each call reads and writes the
        // same samples.
        if (inPlace)
            output = input;

        size_t done = 0;
        for (size_t call = 0; done < input.size(); ++call)
        {
            // The last call takes only what is left of the input.
            const auto n = std::min ((size_t) callSizes[call % callSizes.size()], input.size() - done);
            const float* from = inPlace ? output.data() + done : input.data() + done;

            // The call is chosen by the mode the convolver was built with.
            if (conv.isLowLatency())
                conv.processLowLatency (from, output.data() + done, (int) n);
            else
                conv.processBuffered (from, output.data() + done, (int) n);

            done += n;
        }

        return output;
    }

    // Samples before `from` are left out, for outputs that are only expected to match after some
    // point.
    double worstError (const std::vector<float>& actual, const std::vector<double>& expected, size_t from = 0)
    {
        double worst = 0.0;
        for (size_t i = from; i < actual.size(); ++i)
            worst = std::max (worst, std::abs ((double) actual[i] - expected[i]));
        return worst;
    }

    struct CallPattern
    {
        std::string name;
        std::vector<int> sizes;
    };

    // Single samples, odd sizes that cross partition edges, and calls spanning several partitions
    // at once.
    const std::vector<CallPattern> callPatterns {
        { "single samples", { 1 } },
        { "odd sizes", { 37, 1, 129, 3, 64 } },
        { "several blocks at once", { 1000 } },
    };
} // namespace

class FastConvModes : public ::testing::TestWithParam<bool>
{
};

TEST_P (FastConvModes, MatchesDirectConvolutionForRandomFilters)
{
    const bool lowLatency = GetParam();
    const auto input = randomSignal (2500, 1);

    struct Case
    {
        int irLength;
        int blockRequest;
    };

    // Filter lengths from 1 to 1000 taps, with block requests from 1 to 256.
    for (const auto& c : { Case { 1, 64 }, Case { 17, 64 }, Case { 300, 64 }, Case { 1000, 128 }, Case { 700, 256 }, Case { 129, 1 } })
    {
        const auto ir = randomSignal (c.irLength, (unsigned) c.irLength);

        for (const auto& pattern : callPatterns)
        {
            hvk::FastConv conv (lowLatency);
            ASSERT_TRUE (conv.prepare (c.blockRequest, ir.data(), (int) ir.size(), 0));

            // Delaying the reference by the latency lets both modes be checked against it.
            const auto expected = directConvolution (input, ir, conv.getLatency());
            const auto output = run (conv, input, pattern.sizes);

            // Rounding grows with the number of taps, so the bound scales with its square root:
            // for 1000 taps about 2e-4 × 31.6 ≈ 6.3e-3.
            EXPECT_LT (worstError (output, expected), 2.0e-4 * std::sqrt ((double) c.irLength))
                << "taps " << c.irLength << ", request " << c.blockRequest << ", " << pattern.name;
        }
    }
}

TEST_P (FastConvModes, UnitImpulsePassesTheInputWithTheModesDelay)
{
    const bool lowLatency = GetParam();
    const auto input = randomSignal (1000, 2);
    std::vector<float> ir (300, 0.0f);
    ir[0] = 1.0f;

    hvk::FastConv conv (lowLatency);
    conv.prepare (128, ir.data(), (int) ir.size());
    // The low-latency mode adds no delay; the buffered mode delays by the 128-sample block
    // request.
    EXPECT_EQ (conv.getLatency(), lowLatency ? 0 : 128);

    const auto output = run (conv, input, { 100 });

    for (size_t i = 0; i < input.size(); ++i)
    {
        const auto expected = i >= (size_t) conv.getLatency() ? input[i - (size_t) conv.getLatency()] : 0.0f;
        ASSERT_NEAR (output[i], expected, 1.0e-6f) << "sample " << i;
    }
}

TEST_P (FastConvModes, InPlaceProcessingGivesTheSameOutput)
{
    const bool lowLatency = GetParam();
    const auto input = randomSignal (1500, 3);
    const auto ir = randomSignal (400, 4);

    hvk::FastConv separate (lowLatency), inPlace (lowLatency);
    separate.prepare (64, ir.data(), (int) ir.size());
    inPlace.prepare (64, ir.data(), (int) ir.size());

    // Reading and writing the same buffer must give exactly the output of separate buffers.
    EXPECT_EQ (run (separate, input, { 50, 7 }), run (inPlace, input, { 50, 7 }, true));
}

TEST_P (FastConvModes, ClearForgetsTheHistoryAndKeepsTheFilter)
{
    const bool lowLatency = GetParam();
    const auto ir = randomSignal (500, 5);
    const auto input = randomSignal (1200, 6);

    hvk::FastConv conv (lowLatency);
    conv.prepare (64, ir.data(), (int) ir.size());
    // Fills the history with another signal, so the clear has something to forget.
    run (conv, randomSignal (777, 7), { 100 });
    conv.clear();

    const auto output = run (conv, input, { 33 });
    // After the clear the output must be the new input's convolution alone, with the filter from
    // prepare still in use.
    EXPECT_LT (worstError (output, directConvolution (input, ir, conv.getLatency())), 5.0e-3);
}

TEST_P (FastConvModes, NewFilterAppliesToTheHistoryOnceTheBlocksHaveTurnedOver)
{
    const bool lowLatency = GetParam();
    const auto first = randomSignal (600, 8);
    const auto second = randomSignal (600, 9);
    const auto input = randomSignal (2048, 10);
    constexpr int block = 128;

    hvk::FastConv conv (lowLatency);
    conv.prepare (block, first.data(), (int) first.size());

    std::vector<float> output (input.size());
    const auto switchAt = 4 * block;
    const auto process = [&] (size_t start, size_t count) {
        if (lowLatency)
            conv.processLowLatency (input.data() + start, output.data() + start, (int) count);
        else
            conv.processBuffered (input.data() + start, output.data() + start, (int) count);
    };

    process (0, switchAt);
    // A length other than the prepared 600 is refused.
    EXPECT_FALSE (conv.setImpulseResponse (second.data(), 599));
    EXPECT_TRUE (conv.setImpulseResponse (second.data(), (int) second.size()));
    process (switchAt, input.size() - switchAt);

    // The whole input, history included, is heard through the new filter
    // from the second block after the change on.
    const auto expected = directConvolution (input, second, conv.getLatency());
    // The check starts two blocks after the change: 512 + 2 × 128 = 768.
    EXPECT_LT (worstError (output, expected, (size_t) (switchAt + 2 * block)), 5.0e-3);
}

// Runs every FastConvModes test once per mode, named LowLatency and Buffered.
INSTANTIATE_TEST_SUITE_P (BothModes, FastConvModes, ::testing::Values (true, false),
                          [] (const auto& paramInfo) { return paramInfo.param ? "LowLatency" : "Buffered"; });

TEST (FastConv, PartitionLayoutFollowsTheBlockRequest)
{
    const std::vector<float> ir (4096, 0.001f);
    hvk::FastConv conv (true);

    // A request of 256 gives partitions of 256, an FFT of 512 and 4096 / 256 = 16 partitions.
    ASSERT_TRUE (conv.prepare (256, ir.data(), 4096, 0));
    EXPECT_EQ (conv.getPartitionSize(), 256);
    EXPECT_EQ (conv.getFftSize(), 512);
    EXPECT_EQ (conv.getNumPartitions(), 16);

    conv.prepare (300, ir.data(), 4096, 0);
    // A request of 300 gives partitions of 512, so 4096 / 512 = 8 partitions.
    EXPECT_EQ (conv.getPartitionSize(), 512);
    EXPECT_EQ (conv.getNumPartitions(), 8);

    conv.prepare (4097, ir.data(), 4000, 0);
    // A request of 4097 gives partitions of 8192, and the 4000 taps fit in one.
    EXPECT_EQ (conv.getPartitionSize(), 8192);
    EXPECT_EQ (conv.getNumPartitions(), 1);
}

TEST (FastConv, TinyOrZeroBlockRequestsStillFilterWithTheSmallestPartition)
{
    // A host block of one sample makes the equaliser ask for partitions of 0.
    const auto ir = randomSignal (4096, 11);
    const auto input = randomSignal (700, 12);

    for (const int request : { 0, 1, 2, -5 })
    {
        hvk::FastConv conv (true);
        // Zero, one, two and negative requests all give the smallest partition.
        ASSERT_TRUE (conv.prepare (request, ir.data(), (int) ir.size(), 0)) << request;
        EXPECT_EQ (conv.getPartitionSize(), hvk::FastConv::minimumPartitionSize);

        // Single-sample calls, the case that made the request 0.
        const auto output = run (conv, input, { 1 });
        // The low-latency mode has no latency, so the reference is undelayed.
        EXPECT_LT (worstError (output, directConvolution (input, ir)), 5.0e-3) << request;
    }
}

TEST (FastConv, WithoutPartitionsTheOutputIsSilence)
{
    const auto input = randomSignal (300, 13);
    const float ir[] = { 1.0f };

    hvk::FastConv unprepared (true);
    // An unprepared convolver overwrites the 12345 fill with zeros.
    EXPECT_EQ (run (unprepared, input, { 64 }), std::vector<float> (input.size(), 0.0f));

    hvk::FastConv empty (false);
    // An empty filter is refused and leaves no partitions.
    EXPECT_FALSE (empty.prepare (64, ir, 0, 0));
    EXPECT_EQ (empty.getNumPartitions(), 0);
    EXPECT_EQ (run (empty, input, { 64 }), std::vector<float> (input.size(), 0.0f));

    hvk::FastConv wasReset (true);
    wasReset.prepare (64, ir, 1, 0);
    wasReset.reset();
    // After reset a new filter is refused and the output stays silent.
    EXPECT_FALSE (wasReset.setImpulseResponse (ir, 1));
    EXPECT_EQ (run (wasReset, input, { 64 }), std::vector<float> (input.size(), 0.0f));
}

TEST (FastConv, CopiedFilterSpectraFilterTheSame)
{
    const auto ir = randomSignal (1000, 14);
    const auto input = randomSignal (900, 15);
    const std::vector<float> placeholder (1000, 0.0f);

    hvk::FastConv source (true), copy (true), otherSize (true);
    source.prepare (128, ir.data(), 1000, 0);
    // copy starts with a silent filter of the same layout, and otherSize with partitions of 256.
    copy.prepare (128, placeholder.data(), 1000, 0);
    otherSize.prepare (256, placeholder.data(), 1000, 0);

    // The spectra copy only between instances with the same layout: 128 is accepted, 256 refused.
    EXPECT_TRUE (copy.copyImpulseResponseFrom (source));
    EXPECT_FALSE (otherSize.copyImpulseResponseFrom (source));
    EXPECT_EQ (run (copy, input, { 100 }), run (source, input, { 100 }));
}

TEST (FastConv, ASharedFilterFiltersTheSameAndFollowsItsSource)
{
    const auto ir = randomSignal (1000, 16);
    const auto newIr = randomSignal (1000, 17);
    const auto input = randomSignal (1500, 18);
    const std::vector<float> placeholder (1000, 0.0f);

    for (const bool lowLatency : { true, false })
    {
        SCOPED_TRACE (lowLatency ? "low latency" : "buffered");
        hvk::FastConv source (lowLatency), sharing (lowLatency), otherSize (lowLatency), reference (lowLatency);
        // Sharing is set before prepare; sharing then filters with the source's spectra although
        // it was prepared with silence.
        sharing.shareImpulseResponseOf (&source);
        otherSize.shareImpulseResponseOf (&source);

        source.prepare (128, ir.data(), 1000, 0);
        sharing.prepare (128, placeholder.data(), 1000, 0);
        // otherSize has partitions of 256, unlike the source's 128, so it keeps a filter of its
        // own and accepts a new one.
        otherSize.prepare (256, ir.data(), 1000, 0); // sizes differ: holds its own copy
        reference.prepare (128, ir.data(), 1000, 0);

        EXPECT_EQ (run (sharing, input, { 100 }), run (reference, input, { 100 }));
        EXPECT_TRUE (otherSize.setImpulseResponse (ir.data(), 1000)) << "other sizes: a filter of its own";

        // A new filter on the source reaches the sharing one; it cannot be given one of its own.
        EXPECT_FALSE (sharing.setImpulseResponse (newIr.data(), 1000));
        ASSERT_TRUE (source.setImpulseResponse (newIr.data(), 1000));
        EXPECT_TRUE (sharing.copyImpulseResponseFrom (source));
        ASSERT_TRUE (reference.setImpulseResponse (newIr.data(), 1000));
        // Both histories are cleared, so the outputs below depend only on the filters.
        sharing.clear();
        reference.clear();
        EXPECT_EQ (run (sharing, input, { 64, 100 }), run (reference, input, { 64, 100 }));
    }
}

TEST (FastConv, TheOtherProcessCallFollowsTheConstructedMode)
{
    const auto ir = randomSignal (200, 16);
    const auto input = randomSignal (400, 17);

    hvk::FastConv buffered (false);
    buffered.prepare (64, ir.data(), 200, 0);
    std::vector<float> output (input.size());
    // The process call does not pick the mode: this buffered instance still delays by its block
    // request of 64.
    buffered.processLowLatency (input.data(), output.data(), (int) input.size());

    EXPECT_LT (worstError (output, directConvolution (input, ir, 64)), 1.0e-3);
}

TEST (FastConv, WorkDoneAheadOfACompletionChangesNoOutput)
{
    const auto ir = randomSignal (4096, 21);
    const auto otherIr = randomSignal (4096, 22);
    const auto input = randomSignal (6000, 23);

    struct Case
    {
        int blockRequest;
        int callSize;
        // Calls prepareNextCompletion before every aheadEvery-th process call on the ahead
        // instance.
        int aheadEvery; // work ahead before every n-th call
        bool newFilter; // a new filter (or a clear) arrives between the work ahead and the completion
    };

    const Case cases[] = {
        { 64, 64, 1, false },   // ahead of every completion
        { 64, 64, 15, false },  // ahead of every fifteenth block, as for codec frames
        { 64, 32, 3, false },   // ahead in the middle of a partition
        { 256, 100, 2, false }, // calls not aligned with the partitions
        { 64, 64, 15, true },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE ("partition " + std::to_string (c.blockRequest) + ", calls of " + std::to_string (c.callSize)
                      + ", ahead every " + std::to_string (c.aheadEvery) + (c.newFilter ? ", new filter" : ""));

        hvk::FastConv plain (true), ahead (true);
        plain.prepare (c.blockRequest, ir.data(), (int) ir.size());
        ahead.prepare (c.blockRequest, ir.data(), (int) ir.size());

        std::vector<float> fromPlain (input.size()), fromAhead (input.size());
        int call = 0;

        for (size_t done = 0; done < input.size(); done += (size_t) c.callSize, ++call)
        {
            const auto n = (int) std::min<size_t> ((size_t) c.callSize, input.size() - done);

            if (call % c.aheadEvery == 0)
                ahead.prepareNextCompletion();

            // The work ahead used the old filter: it must be dropped.
            if (c.newFilter && call == 40)
            {
                // Both instances get the new filter at call 40, so ahead's earlier work used the
                // old one.
                plain.setImpulseResponse (otherIr.data(), (int) otherIr.size());
                ahead.setImpulseResponse (otherIr.data(), (int) otherIr.size());
            }

            plain.processLowLatency (input.data() + done, fromPlain.data() + done, n);
            ahead.processLowLatency (input.data() + done, fromAhead.data() + done, n);
        }

        // Only the order of the sums differs: rounding, no more.
        float worst = 0.0f;
        for (size_t t = 0; t < input.size(); ++t)
            worst = std::max (worst, std::abs (fromPlain[t] - fromAhead[t]));

        // Only rounding may differ between the two instances.
        EXPECT_LT (worst, 2.0e-5f);
        // A peak above 1 shows the filtered signal is really there, not silence on both sides.
        EXPECT_GT (*std::max_element (fromPlain.begin(), fromPlain.end()), 1.0f) << "the filter must be heard";
    }
}
