// The equaliser's redesign and filtering and the analyzer's feed run on the
// render thread: none of them may allocate. (The analysis itself runs on the
// message thread.)
#include "realtime/AllocationCounter.h"

#include "dsp/EqualizerController.h"
#include "processor/AnalyzerController.h"

#include <gtest/gtest.h>

#include <cmath>

using quorlin::test::allocationsDuring;

TEST (EqualizerAnalyzerAllocation, RedesignFilteringAndAnalysisNeverAllocate)
{
    hvk::EqualizerController eq;
    eq.prepare (512, 48000.0);

    AnalyzerController analyzer;
    analyzer.prepare (48000.0, 250.0f);
    analyzer.followEditors (1);

    juce::AudioBuffer<float> dry (2, 512), mix (2, 512);

    for (int blockIndex = 0; blockIndex < 40; ++blockIndex)
    {
        for (int c = 0; c < 2; ++c)
            for (int i = 0; i < 512; ++i)
            {
                dry.setSample (c, i, (float) std::sin (0.01 * (blockIndex * 512 + i)));
                mix.setSample (c, i, (float) std::sin (0.03 * (blockIndex * 512 + i)));
            }

        eq.setBandGain (blockIndex % 11, (float) (blockIndex % 7) * 3.0f);

        const auto allocations = allocationsDuring ([&] {
            eq.redesignIfDue (512);
            eq.process (0, mix.getWritePointer (0), 512);
            eq.process (1, mix.getWritePointer (1), 512);
            analyzer.feed (dry, mix, 512);
        });

        EXPECT_EQ (allocations, 0) << "block " << blockIndex;
    }

    // What was fed arrives whole at the message thread's analysis.
    auto* delta = analyzer.getAnalyzer();
    delta->analyseArrived (48000.0, 250.0);
    EXPECT_TRUE (delta->analyzer.takeNewResult());
    EXPECT_GT (delta->analyzer.getTakenResult()[(int) std::lround (0.03 / (2.0 * M_PI) * 8192)], 50.0f);

    // The end of a bypass fade prepares again on the render thread, with the same sizes.
    eq.setBandGain (3, 6.0f);
    EXPECT_EQ (allocationsDuring ([&] {
                   eq.prepare (512, 48000.0);
                   analyzer.prepare (48000.0, 250.0f);
               }),
               0);
}
