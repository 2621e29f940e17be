// Checks that the block road never allocates on the render thread.
#include "realtime/AllocationCounter.h"
#include "support/BypassTestProcessor.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <limits>

namespace
{
    using quorlin::test::allocationsDuring;

    template <typename SampleType>
    void fill (juce::AudioBuffer<SampleType>& buffer, int blockIndex)
    {
        for (int c = 0; c < buffer.getNumChannels(); ++c)
            for (int i = 0; i < buffer.getNumSamples(); ++i)
                buffer.setSample (c, i, static_cast<SampleType> (0.001 * ((blockIndex * 31 + i) % 997) - 0.5));

        // Garbage a host may send, for the sanitising paths.
        buffer.setSample (0, 3, std::numeric_limits<SampleType>::quiet_NaN());
        buffer.setSample (1, 5, static_cast<SampleType> (1.0e9));
    }
} // namespace

TEST (BlockRoadAllocation, TheRenderThreadNeverAllocates)
{
    quorlin::test::BypassTestProcessor processor;
    processor.recording = false;
    processor.latencyToReport = 100;
    processor.setBypass (true);
    processor.setPlayConfigDetails (2, 2, 44100.0, 512);
    processor.prepareToPlay (44100.0, 512);

    // A latency that grows outside prepare, between blocks, as a product may
    // report it: the dry delay lines must already have room when the next
    // block takes it over.
    processor.setLatencySamples (5000);

    juce::AudioBuffer<float> block (2, 512);
    juce::AudioBuffer<float> oversized (2, 4096);
    juce::AudioBuffer<double> blockDouble (2, 512);
    juce::AudioBuffer<float> empty (2, 0);
    juce::MidiBuffer noMidi;
    juce::MidiBuffer midi;
    for (int i = 0; i < 4096; i += 97)
        midi.addEvent (juce::MidiMessage::noteOn (1, 60, 1.0f), i);

    int blockIndex = 0;
    const auto run = [&] (auto& buffer, juce::MidiBuffer& events, int count) {
        for (int n = 0; n < count; ++n)
        {
            fill (buffer, blockIndex++);
            EXPECT_EQ (allocationsDuring ([&] { processor.processBlock (buffer, events); }), 0)
                << "block " << blockIndex << " of " << buffer.getNumSamples() << " samples";
        }
    };

    run (block, noMidi, 20); // fully bypassed, with the new latency
    processor.setBypass (false);
    run (block, noMidi, 20);      // waiting for the latency, then fading in
    run (oversized, midi, 4);     // cut into pieces with their events
    run (blockDouble, noMidi, 4); // the double-precision road
    processor.setBypass (true);
    run (oversized, noMidi, 2); // fading out into full bypass
    run (empty, noMidi, 1);

    EXPECT_GT (processor.hookCalls, 0);
    EXPECT_EQ (processor.rampsFinished, 2);

    // The counter itself works: the test would see an allocation. (Called
    // through a volatile pointer so the compiler cannot drop the pair.)
    void* (*volatile allocate) (size_t) = &malloc;
    EXPECT_EQ (allocationsDuring ([&] { free (allocate (4096)); }), 1);
}
