// The processor base's block road: soft bypass with latency-compensated dry
// signal, host blocks cut into pieces, sanitising, zero-length blocks.
#include "support/BypassTestProcessor.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

using quorlin::test::BypassTestProcessor;
using quorlin::test::makeNoise;
using quorlin::test::render;
using Processing = BypassTestProcessor::Processing;

namespace
{
    // Runs every test below once with float and once with double samples, each time on a new
    // BypassTestProcessor.
    template <typename SampleType>
    class BlockRoad : public ::testing::Test
    {
    protected:
        /** Prepares at sampleRate with blockSize, the bypass and latency given. */
        void prepare (double sampleRate, int blockSize, bool bypassed, int latency)
        {
            // The latency and bypass are set before prepareToPlay, so the prepared road starts
            // from them; there are two inputs and two outputs.
            subject.latencyToReport = latency;
            subject.setBypass (bypassed);
            subject.setPlayConfigDetails (2, 2, sampleRate, blockSize);
            subject.prepareToPlay (sampleRate, blockSize);
        }

        std::vector<SampleType> constant (int numSamples, double value) const
        {
            return std::vector<SampleType> (static_cast<size_t> (numSamples), static_cast<SampleType> (value));
        }

        BypassTestProcessor subject;
    };

    using SampleTypes = ::testing::Types<float, double>;
    // The empty last argument fills the macro's name-generator slot.
    TYPED_TEST_SUITE (BlockRoad, SampleTypes, );
} // namespace

TYPED_TEST (BlockRoad, BypassedFromTheStartGivesTheInputDelayedByTheLatencyBitExact)
{
    constexpr int latency = 777;
    this->prepare (44100.0, 512, true, latency);

    const auto input = makeNoise<TypeParam> (10000);

    // Uneven and oversized host blocks must not disturb the dry path.
    int blockIndex = 0;
    // The sizes cycle, from 1 sample up to 3000, well past the prepared 512.
    const int hostBlocks[] = { 512, 100, 37, 3000, 1 };
    std::vector<TypeParam> left, right;
    for (size_t start = 0; start < input.size();)
    {
        // The last block is clipped to the samples left.
        const auto length = std::min<size_t> ((size_t) hostBlocks[blockIndex++ % 5], input.size() - start);
        const std::vector<TypeParam> block (input.begin() + (long) start, input.begin() + (long) (start + length));
        const auto out = render (this->subject, block, (int) length);
        left.insert (left.end(), out.left.begin(), out.left.end());
        right.insert (right.end(), out.right.begin(), out.right.end());
        start += length;
    }

    for (size_t t = 0; t < input.size(); ++t)
    {
        // The first 777 samples are silent, then each sample is the input 777 samples earlier.
        const auto expected = t < (size_t) latency ? TypeParam (0) : input[t - latency];
        ASSERT_EQ (left[t], expected) << "sample " << t;
        ASSERT_EQ (right[t], TypeParam (-0.5) * expected) << "sample " << t;
    }

    // hookCalls counts calls into the product's processing.
    EXPECT_EQ (this->subject.hookCalls, 0) << "fully bypassed, the product's processing must not run";

    // A new prepare restarts the dry path: nothing from before it comes out.
    this->prepare (44100.0, 512, true, latency);
    // The restarted delay is all zeros: samples 0 to 776 are silent and sample 777 is input[0].
    const auto again = render (this->subject, input, 512);
    for (size_t t = 0; t < (size_t) latency; ++t)
        ASSERT_EQ (again.left[t], TypeParam (0)) << "sample " << t;
    EXPECT_EQ (again.left[latency], input[0]);
}

TYPED_TEST (BlockRoad, BypassChangeCrossfadesLinearlyOverFiftyMilliseconds)
{
    struct Case
    {
        double sampleRate;
        int fadeLength;
    };

    // The fade is 50 ms: 44100 × 0.05 = 2205 samples and 48000 × 0.05 = 2400.
    for (const auto c : { Case { 44100.0, 2205 }, Case { 48000.0, 2400 } })
    {
        SCOPED_TRACE (c.sampleRate);
        auto& processor = this->subject;
        this->prepare (c.sampleRate, 256, false, 0);
        processor.processing = Processing::silence;
        processor.rampsFinished = 0;

        // Processed 0 and dry 1: the output is the dry weight, rising 0 -> 1.
        const auto out = render (processor, this->constant (c.fadeLength + 1000, 1.0), 256, [&] (int start) {
            if (start == 0)
                processor.setBypass (true);
        });

        for (int t = 0; t < c.fadeLength; ++t)
            ASSERT_NEAR (out.left[(size_t) t], (double) t / c.fadeLength, 1.0e-5) << "sample " << t;
        for (size_t t = (size_t) c.fadeLength; t < out.left.size(); ++t)
            ASSERT_EQ (out.left[t], TypeParam (1)) << "sample " << t;

        // One completed fade, and a resume count of 0 once fully bypassed.
        EXPECT_EQ (processor.rampsFinished, 1);
        EXPECT_EQ (processor.softBypass.getSamplesSinceResume(), 0);

        const auto callsAfterFade = processor.hookCalls;
        render (processor, this->constant (1024, 1.0), 256);
        EXPECT_EQ (processor.hookCalls, callsAfterFade) << "processing must stop once fully bypassed";
    }
}

TYPED_TEST (BlockRoad, ReversalHalfWayFadesBackOverAFullFadeFromTheCurrentGain)
{
    auto& processor = this->subject;
    this->prepare (44100.0, 100, false, 0);
    processor.processing = Processing::silence;

    // Blocks of 100 put the reversal exactly at a block start, sample 1100.
    const auto out = render (processor, this->constant (6000, 1.0), 100, [&] (int start) {
        if (start == 0)
            processor.setBypass (true);
        if (start == 1100)
            processor.setBypass (false);
    });

    // Dry weight climbs to 1100 / 2205, then falls back to 0 over a full 2205 samples.
    const auto reached = 1100.0 / 2205.0;
    EXPECT_NEAR (out.left[1099], 1099.0 / 2205.0, 1.0e-5);
    for (int i = 0; i < 2205; i += 49)
        ASSERT_NEAR (out.left[(size_t) (1100 + i)], reached - reached * i / 2205.0, 1.0e-5) << "sample " << 1100 + i;
    EXPECT_EQ (out.left[1100 + 2205], TypeParam (0));
    // Only the fade back finishes; the first one is cut off.
    EXPECT_EQ (processor.rampsFinished, 1);
}

TYPED_TEST (BlockRoad, LeavingBypassShowsDryUntilTheProcessingHasRunForTheLatency)
{
    auto& processor = this->subject;
    constexpr int latency = 3000;
    constexpr int block = 512;
    this->prepare (44100.0, block, true, latency);
    processor.processing = Processing::constant; // processed 0.25 against dry 1

    // 4096 samples, well past the 3000 the dry delay needs.
    const auto leaveAt = 8 * block; // the dry delay has long been filled
    const auto out = render (processor, this->constant (leaveAt + 12 * block, 1.0), block, [&] (int start) {
        if (start == leaveAt)
            processor.setBypass (false);
    });

    // Six blocks (3072 processed samples) of pure dry, the processing already running.
    const auto fadeStart = (size_t) (leaveAt + 6 * block);
    for (auto t = (size_t) leaveAt; t < fadeStart; ++t)
        ASSERT_EQ (out.left[t], TypeParam (1)) << "sample " << t;
    // The product runs in all 12 blocks after leaving and in none of the 8 bypassed blocks before.
    EXPECT_EQ (processor.hookCalls, 12);

    // Then the fade: 0.25 g + 1 (1 - g), g rising over 2205 samples.
    for (int i = 0; i < 2205; i += 35)
        ASSERT_NEAR (out.left[fadeStart + (size_t) i], 1.0 - 0.75 * i / 2205.0, 1.0e-5) << "fade sample " << i;
    // The fade ends at sample 9373, well before the end at 10240, leaving the processed 0.25
    // alone.
    EXPECT_NEAR (out.left.back(), 0.25, 1.0e-7);
    EXPECT_EQ (processor.rampsFinished, 1);
}

TYPED_TEST (BlockRoad, WithoutLatencyLeavingBypassFadesAtOnce)
{
    auto& processor = this->subject;
    this->prepare (44100.0, 512, true, 0);
    processor.processing = Processing::silence;

    const auto out = render (processor, this->constant (4096, 1.0), 512, [&] (int start) {
        if (start == 1024)
            processor.setBypass (false);
    });

    EXPECT_EQ (out.left[1023], TypeParam (1));
    // With no latency to wait for, the fade begins at 1024, so sample 2024 holds about 0.5465.
    EXPECT_NEAR (out.left[1024 + 1000], 1.0 - 1000.0 / 2205.0, 1.0e-5);
}

TYPED_TEST (BlockRoad, OversizedHostBlocksGiveTheSameOutputAsPreparedSizeBlocks)
{
    // Host blocks of 4096 and 2560 are cut into the 512-sample pieces that a
    // host sending 512 would send itself; bypass flips where all three sizes
    // start a block, so the fades and the wait for the latency are compared too.
    constexpr int everyHostBlockStarts = 20480;
    const auto input = makeNoise<TypeParam> (3 * everyHostBlockStarts, 7);
    std::vector<quorlin::test::Stereo<TypeParam>> outputs;

    for (const auto hostBlock : { 512, 4096, 2560 })
    {
        SCOPED_TRACE (hostBlock);
        BypassTestProcessor processor;
        processor.latencyToReport = 1500;
        // Prepared at 512 whatever the host block, so the larger host blocks must be cut into
        // pieces.
        processor.setPlayConfigDetails (2, 2, 44100.0, 512);
        processor.prepareToPlay (44100.0, 512);

        outputs.push_back (render (processor, input, hostBlock, [&] (int start) {
            if (start == everyHostBlockStarts)
                processor.setBypass (true);
            if (start == 2 * everyHostBlockStarts)
                processor.setBypass (false);
        }));

        // One fade in and one fade out.
        EXPECT_EQ (processor.rampsFinished, 2);
        for (auto length : processor.pieceLengths)
            ASSERT_EQ (length, 512);
    }

    for (size_t i = 1; i < outputs.size(); ++i)
    {
        // The outputs must match exactly, not just closely.
        EXPECT_EQ (outputs[i].left, outputs[0].left);
        EXPECT_EQ (outputs[i].right, outputs[0].right);
    }
}

TYPED_TEST (BlockRoad, TheHostsBypassHoldsForTheWholeHostBlockAtEverySize)
{
    // The LV2 build's arrangement: the host bypasses through
    // processBlockBypassed, beside an own switch that it does not see. Its
    // bypass must give what the own switch gives, crossfades included, also
    // where the road cuts the host's blocks into pieces.
    constexpr double sampleRate = 48000.0;
    constexpr int latency = 777;
    constexpr int fadeLength = 2400;
    // 8192 and 24576. Block sizes 1025 and 8192 do not start a block at both points, so the switch
    // waits for the next block start.
    constexpr int engageAt = 8192, releaseAt = 3 * 8192;
    const auto input = makeNoise<TypeParam> (4 * 8192, 11);

    for (const auto blockSize : { 1, 64, 1024, 1025, 2048, 8192 })
    {
        for (const auto hostBypasses : { true, false })
        {
            SCOPED_TRACE ("blocks of " + std::to_string (blockSize) + (hostBypasses ? ", host bypasses" : ", host runs"));

            // Where a block starts, the switch takes effect.
            const auto firstBlockFrom = [&] (int sample) { return (sample + blockSize - 1) / blockSize * blockSize; };
            // When the host runs, engaged and released are both 0, so bypassedAt is false for
            // every block.
            const auto engaged = hostBypasses ? firstBlockFrom (engageAt) : 0;
            const auto released = hostBypasses ? firstBlockFrom (releaseAt) : 0;
            const auto bypassedAt = [&] (int start) { return start >= engaged && start < released; };

            const auto prepare = [&] (BypassTestProcessor& processor) {
                processor.latencyToReport = latency;
                processor.recording = false;
                processor.setPlayConfigDetails (2, 2, sampleRate, blockSize);
                processor.prepareToPlay (sampleRate, blockSize);
            };

            BypassTestProcessor own;
            prepare (own);
            // The reference: the own switch set at each block start to what the host will do.
            const auto expected = render (own, input, blockSize, [&] (int start) { own.setBypass (bypassedAt (start)); });

            BypassTestProcessor hosted;
            // The arrangement where the host does not see the own bypass parameter.
            hosted.hostSeesBypass = false;
            prepare (hosted);
            bool reportedAtRelease = false;
            const auto noteRelease = [&] (int start) {
                if (start == released)
                    reportedAtRelease = hosted.isHostBypassing();
            };
            // bypassedAt goes to render as the host's bypass for each block of the hosted
            // processor; noteRelease reads the reported state at the release block.
            const auto out = render (hosted, input, blockSize, noteRelease, bypassedAt);

            int differences = 0, heldMismatches = 0;
            for (size_t t = 0; t < input.size(); ++t)
                differences += out.left[t] != expected.left[t] || out.right[t] != expected.right[t] ? 1 : 0;

            // From the end of the fade until the host lets go: the input, delayed, to the bit.
            for (auto t = engaged + fadeLength; t < released; ++t)
                heldMismatches += out.left[(size_t) t] != input[(size_t) (t - latency)] ? 1 : 0;

            EXPECT_EQ (differences, 0) << "samples unlike the own switch's";
            EXPECT_EQ (heldMismatches, 0) << "samples unlike the delayed input in full bypass";
            EXPECT_EQ (hosted.rampsFinished, hostBypasses ? 2 : 0);
            EXPECT_EQ (reportedAtRelease, hostBypasses) << "the editor learns that the host bypasses";
            EXPECT_FALSE (hosted.isBypassOn()) << "the host's bypass leaves the own switch as the user set it";
        }
    }
}

TYPED_TEST (BlockRoad, SanitisesTheInputTheProductSeesAndTheOutputTheHostGets)
{
    constexpr auto inf = std::numeric_limits<TypeParam>::infinity();
    constexpr auto nan = std::numeric_limits<TypeParam>::quiet_NaN();
    constexpr auto subnormal = std::numeric_limits<TypeParam>::denorm_min();

    struct Case
    {
        TypeParam in, out;
    };
    // NaN, infinities and subnormals become 0, and values beyond ±1000 are held at ±1000, while
    // 1000 itself and 0.5 pass.
    const Case cases[] = { { nan, 0 }, { inf, 0 }, { -inf, 0 }, { subnormal, 0 }, { 5000, 1000 }, { -5000, -1000 }, { TypeParam (0.5), TypeParam (0.5) }, { 1000, 1000 } };

    auto& processor = this->subject;
    processor.processing = Processing::constant;
    this->prepare (44100.0, 64, false, 0);

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.in);

        // On the way in: the hook sees clean samples.
        processor.constantValue = 0.0;
        render (processor, this->constant (8, c.in), 8);
        ASSERT_EQ (processor.inputSeen.size(), 8u);
        EXPECT_EQ (processor.inputSeen[3], (double) c.out);

        // On the way out: whatever the product writes leaves clean.
        processor.constantValue = (double) c.in;
        const auto out = render (processor, this->constant (8, 0.0), 8);
        EXPECT_EQ (out.left[5], c.out);
    }

    // Fully bypassed the dry signal goes to the host: it is held to the same limits.
    BypassTestProcessor bypassed;
    bypassed.setBypass (true);
    // A processor never given latency, so sample 2 of the dry output is the clean input's sample
    // 2.
    bypassed.prepareToPlay (44100.0, 64);
    for (const auto& c : cases)
        EXPECT_EQ (render (bypassed, this->constant (8, c.in), 8).left[2], c.out) << c.in;
}

TYPED_TEST (BlockRoad, ALatencyChangeRestartsTheDryDelay)
{
    auto& processor = this->subject;
    this->prepare (44100.0, 256, true, 100);
    const auto input = makeNoise<TypeParam> (4000, 3);

    const auto out = render (processor, input, 256, [&] (int start) {
        if (start == 1024)
            processor.setLatencySamples (700);
    });

    // Before the change the delay is 100: 1023 - 100 = 923.
    EXPECT_EQ (out.left[1023], input[923]);
    for (size_t t = 1024; t < 1024 + 700; ++t)
        ASSERT_EQ (out.left[t], TypeParam (0)) << "sample " << t;
    for (size_t t = 1024 + 700; t < input.size(); ++t)
        ASSERT_EQ (out.left[t], input[t - 700]) << "sample " << t;
}

TEST (BlockRoadSplitting, PiecesCarryTheirOwnMidiEvents)
{
    BypassTestProcessor processor;
    processor.prepareToPlay (44100.0, 512);

    juce::AudioBuffer<float> buffer (2, 3000);
    buffer.clear();
    juce::MidiBuffer midi;
    midi.addEvent (juce::MidiMessage::noteOn (1, 60, 1.0f), 600);
    midi.addEvent (juce::MidiMessage::noteOff (1, 60), 2999);
    midi.addEvent (juce::MidiMessage::noteOn (1, 62, 1.0f), 0);

    // 3000 samples make five pieces of 512 and one of 440.
    processor.processBlock (buffer, midi);

    EXPECT_EQ (processor.pieceLengths, (std::vector<int> { 512, 512, 512, 512, 512, 440 }));
    // Each pair is a piece and the event's place in it: 600 is 88 into piece 1, and 2999 is 439
    // into piece 5. The event added last at 0 is still seen first.
    const std::vector<std::pair<int, int>> expected { { 0, 0 }, { 1, 88 }, { 5, 439 } };
    EXPECT_EQ (processor.midiSeen, expected);
    // The pieces get their own copies of the events; the host's buffer keeps all three.
    EXPECT_EQ (midi.getNumEvents(), 3) << "the host's own events stay as they were";
}

TEST (BlockRoadSplitting, HostBlockSizesAreCappedAtPrepare)
{
    struct Case
    {
        int hostBlockSize, processingBlockSize;
    };

    // 0 says nothing about the coming blocks: the road prepares for its largest piece.
    for (const auto c : { Case { 4096, 1024 }, Case { 1024, 1024 }, Case { 64, 64 }, Case { 0, 1024 } })
    {
        BypassTestProcessor processor;
        processor.prepareToPlay (48000.0, c.hostBlockSize);
        EXPECT_EQ (processor.preparedBlockSize, c.processingBlockSize) << c.hostBlockSize;
        EXPECT_EQ (processor.maxBlockSize, c.processingBlockSize) << c.hostBlockSize;

        juce::AudioBuffer<float> buffer (2, 2500);
        buffer.clear();
        juce::MidiBuffer midi;
        processor.processBlock (buffer, midi);

        for (auto length : processor.pieceLengths)
            EXPECT_LE (length, c.processingBlockSize);
        // prepareToPlay stores the sample rate in paramsTree.
        EXPECT_DOUBLE_EQ (static_cast<double> (processor.paramsTree["samplerate"]), 48000.0);
    }
}

TEST (BlockRoadSplitting, ZeroLengthBlocksChangeNothing)
{
    BypassTestProcessor processor;
    processor.prepareToPlay (44100.0, 256);
    processor.setBypass (true);

    juce::AudioBuffer<float> empty (2, 0);
    // A double buffer with no channels as well as no samples.
    juce::AudioBuffer<double> emptyDouble (0, 0);
    juce::MidiBuffer midi;
    processor.processBlock (empty, midi);
    processor.processBlock (emptyDouble, midi);
    processor.processBlockBypassed (empty, midi);

    EXPECT_EQ (processor.hookCalls, 0);
    EXPECT_EQ (processor.softBypass.rampRemaining, 0.0) << "no crossfade may start on an empty block";
    // The bypass set before the empty blocks has not been taken up, since no samples were
    // processed.
    EXPECT_FALSE (processor.softBypass.bypassed);
}

TEST (BlockRoadSplitting, HostBypassRunsTheRoadOnlyWithABypassParameter)
{
    BypassTestProcessor withParameter;
    withParameter.prepareToPlay (44100.0, 64);
    withParameter.processing = Processing::constant;

    juce::AudioBuffer<float> buffer (2, 64);
    buffer.clear();
    juce::MidiBuffer midi;
    withParameter.processBlockBypassed (buffer, midi);
    // With a bypass parameter the host's bypass goes through the road, and the product still runs,
    // writing its constant 0.25.
    EXPECT_EQ (withParameter.hookCalls, 1);
    EXPECT_FLOAT_EQ (buffer.getSample (0, 10), 0.25f);

    // A processor without one leaves the block alone, whatever it holds.
    struct Plain : hvk::PluginProcessor
    {
        Plain()
            : hvk::PluginProcessor (0) {}
        void releaseResources() override {}
        juce::AudioProcessorEditor* createEditor() override { return nullptr; }
        bool hasEditor() const override { return false; }
        double getTailLengthSeconds() const override { return 0.0; }
        void processAudio (juce::AudioBuffer<float>& b, juce::MidiBuffer&) override { b.clear(); }
    } plain;
    plain.prepareToPlay (44100.0, 64);

    buffer.setSample (0, 10, std::numeric_limits<float>::quiet_NaN());
    buffer.setSample (1, 10, 0.5f);
    plain.processBlockBypassed (buffer, midi);
    // Without the road nothing sanitises: the NaN and the 0.5 come back as they went in.
    EXPECT_TRUE (std::isnan (buffer.getSample (0, 10)));
    EXPECT_EQ (buffer.getSample (1, 10), 0.5f);
}

TEST (BlockRoadStorage, DoublePrecisionDryPathExistsOnlyWhileTheProcessorProcessesDoubles)
{
    BypassTestProcessor processor;
    processor.latencyToReport = 300;
    const auto& bypass = processor.softBypass;

    // Single, then double, then single again: the double buffers must appear and then go again.
    for (const auto precision : { juce::AudioProcessor::singlePrecision, juce::AudioProcessor::doublePrecision,
                                  juce::AudioProcessor::singlePrecision })
    {
        const auto doubles = precision == juce::AudioProcessor::doublePrecision;
        SCOPED_TRACE (doubles ? "double precision" : "single precision");

        processor.setProcessingPrecision (precision);
        processor.prepareToPlay (44100.0, 512);

        EXPECT_EQ (bypass.dryBuffer.getNumChannels(), 2);
        EXPECT_EQ (bypass.dryBufferDouble.getNumChannels(), doubles ? 2 : 0);

        // The first block takes the latency over; double lines only where they exist.
        juce::AudioBuffer<float> block (2, 512);
        block.clear();
        juce::MidiBuffer midi;
        processor.processBlock (block, midi);

        // The dry delay lines take the latency of 300 from the first block.
        EXPECT_EQ (bypass.dryDelays[0].getDelay(), 300);
        EXPECT_EQ (bypass.dryDelaysDouble[1].getDelay(), doubles ? 300 : 0);
    }
}
