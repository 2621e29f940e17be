/*
 * Tests a controller that hands an analyzer between the message thread and the render thread as
 * editors open and close. The render thread only feeds dry and mixed blocks through feed; the
 * message thread analyses what arrived in publish, which writes a binary curve and a timestamp
 * into a value tree. followEditors creates, asks back or frees the analyzer, and a render block in
 * between decides which of these has taken effect. The tests also check the byte layout of the
 * published curve, the clamping of the redraw rate, and that the same audio gives the same
 * published frames.
 */
#include "processor/AnalyzerController.h"
#include "processor/QuorlinIdentifiers.h"

#include "core/Identifiers.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

namespace
{
    constexpr double sampleRate = 48000.0;
    constexpr int blockSize = 480;

    /** A stereo block: a sine (amplitude 0.5) on both channels, or silence. */
    juce::AudioBuffer<float> block (double frequencyHz, int offset, bool silent)
    {
        juce::AudioBuffer<float> buffer (2, blockSize);
        for (int i = 0; i < blockSize; ++i)
        {
            // The offset keeps the sine's phase continuous from one block to the next, so
            // consecutive blocks join into one unbroken tone.
            const auto value = silent ? 0.0f : 0.5f * (float) std::sin (2.0 * M_PI * frequencyHz * (offset + i) / sampleRate);
            buffer.setSample (0, i, value);
            buffer.setSample (1, i, value);
        }
        return buffer;
    }

    class AnalyzerControllerTest : public ::testing::Test
    {
    protected:
        void SetUp() override
        {
            // The fixture starts with no editor open and is prepared at 48 kHz with 30 analyses a
            // second, which gives a hop of 48000 / 30 = 1600 samples.
            params.setProperty (hvk::id::editorsopen, 0, nullptr);
            controller.attachTree (analyzerNode);
            controller.prepare (sampleRate, 30.0f);
        }

        /** What the processor's timer does when the count of open editors changes. */
        void setEditorsOpen (int count)
        {
            params.setProperty (hvk::id::editorsopen, count, nullptr);
            controller.followEditors (count);
        }

        void feedSilentBlock()
        {
            const auto silence = block (0.0, 0, true);
            controller.feed (silence, silence, blockSize);
        }

        /** What the processor's block does: feeds one second of a sine added to silence. */
        void feedOneSecondOfSine (double frequencyHz)
        {
            // The dry block is silent and the mixed one is the sine, so the difference the
            // controller sees is the sine itself. 48000 / 480 gives 100 blocks for the second.
            const auto dry = block (frequencyHz, 0, true);
            for (int offset = 0; offset < (int) sampleRate; offset += blockSize)
                controller.feed (dry, block (frequencyHz, offset, false), blockSize);
        }

        // This returns an invalid tree if the result child is absent, as in the state-restore
        // test.
        juce::ValueTree resultNode() const { return analyzerNode.getChildWithName (QuorlinIdentifiers::analyzerresult); }

        juce::ValueTree params { hvk::id::params };
        juce::ValueTree analyzerNode = AnalyzerController::createAnalyzerNode();
        AnalyzerController controller;
    };
} // namespace

TEST_F (AnalyzerControllerTest, TheAnalyzerExistsAndPublishesOnlyWhileAnEditorIsOpen)
{
    controller.followEditors (0);
    feedOneSecondOfSine (1000.0);
    EXPECT_EQ (controller.getAnalyzer(), nullptr);
    EXPECT_EQ (controller.getAnalyzerInUse(), nullptr);

    // A void, a zero, the string "0" and a negative count all mean no editor is open, and publish
    // then reports nothing written.
    for (const auto& closed : { juce::var(), juce::var (0), juce::var ("0"), juce::var (-1) })
    {
        params.setProperty (hvk::id::editorsopen, closed, nullptr);
        EXPECT_FALSE (controller.publish (params));
    }

    EXPECT_FALSE (resultNode().hasProperty (hvk::id::vd));
    EXPECT_FALSE (analyzerNode.hasProperty (hvk::id::timestamp));

    // Opening makes one; the render thread takes it up with its next block.
    setEditorsOpen (1);
    ASSERT_NE (controller.getAnalyzer(), nullptr);
    feedOneSecondOfSine (1000.0);
    EXPECT_EQ (controller.getAnalyzerInUse(), controller.getAnalyzer());

    EXPECT_TRUE (controller.publish (params));
    EXPECT_TRUE (resultNode()[hvk::id::vd].isBinaryData());
    EXPECT_TRUE (analyzerNode.hasProperty (hvk::id::timestamp));
    // With no new audio since the last publication, a second publish writes nothing and returns
    // false.
    EXPECT_FALSE (controller.publish (params));

    // Closing: the render thread lets go at its next block, then the message thread frees it.
    setEditorsOpen (0);
    // Closing only asks for the analyzer back. It stays allocated until a render block has
    // released it and a later followEditors frees it.
    EXPECT_NE (controller.getAnalyzer(), nullptr) << "still the render thread's until it gives it back";
    feedSilentBlock();
    EXPECT_EQ (controller.getAnalyzerInUse(), nullptr);
    controller.followEditors (0);
    EXPECT_EQ (controller.getAnalyzer(), nullptr);
}

TEST_F (AnalyzerControllerTest, EditorsOpeningAndClosingBetweenBlocksLeaveOneAnalyzerAtMost)
{
    // Each row: editors open at this tick, whether a block renders after it,
    // and whether an analyzer should then exist and be in the render thread's hands.
    struct Step
    {
        // The count of open editors written at this tick.
        int editorsOpen;
        // Whether a silent render block follows the tick, giving the render thread its chance to
        // take up or release the analyzer.
        bool blockAfter;
        bool exists;
        bool inUse;
    };

    // The rows run in order, and each one depends on the state left by the rows before it. Without
    // a block in between, a request only changes what is wanted, and the render thread acts on it
    // at its next block.
    const Step steps[] = {
        { 1, false, true, false }, // made, not yet taken up
        { 0, false, true, false }, // asked back before the render thread took it
        { 1, true, true, true },   // wanted again: the same one is taken up
        { 0, false, true, true },  // asked back
        { 2, true, true, true },   // wanted again before the render thread gave it back
        { 0, true, true, false },  // given back at the block
        { 1, true, true, true },   // the given-back one is freed first, then a new one made and taken up
        { 0, true, true, false },
        { 0, false, false, false }, // freed
    };

    for (size_t i = 0; i < std::size (steps); ++i)
    {
        SCOPED_TRACE ("step " + std::to_string (i));
        const auto& step = steps[i];
        setEditorsOpen (step.editorsOpen);

        if (step.blockAfter)
            feedSilentBlock();

        EXPECT_EQ (controller.getAnalyzer() != nullptr, step.exists);
        EXPECT_EQ (controller.getAnalyzerInUse() != nullptr, step.inUse);
        if (step.inUse)
        {
            // Whenever the render thread holds an analyzer, it must be the same one the message
            // thread owns, never a second instance.
            EXPECT_EQ (controller.getAnalyzerInUse(), controller.getAnalyzer());
        }
    }
}

TEST_F (AnalyzerControllerTest, TheRenderThreadOnlyFeedsTheMessageThreadAnalyses)
{
    setEditorsOpen (1);
    feedSilentBlock();
    // The first publish after an analyzer is taken up publishes the cleared result, before any
    // audio has been analysed.
    ASSERT_TRUE (controller.publish (params)) << "the cleared result first";

    // A second of blocks holds 30 hops, but the render thread analyses none of them.
    auto& analyzer = controller.getAnalyzer()->analyzer;
    feedOneSecondOfSine (1000.0);
    // Feeding a second of audio, 30 hops at a hop of 1600, leaves no new result and an all-zero
    // spectrum, so no analysis ran on the render side.
    EXPECT_FALSE (analyzer.takeNewResult());
    for (int i = 0; i < analyzer.getNumBins(); ++i)
        ASSERT_EQ (analyzer.getResult()[i], 0.0f) << i;

    // The timer's step analyses everything that arrived.
    ASSERT_TRUE (controller.publish (params));
    // The nearest FFT bin to 1 kHz is the frequency over the bin spacing sampleRate / fftSize,
    // rounded.
    const auto bin = (int) std::lround (1000.0 / sampleRate * analyzer.getFFTSize());
    EXPECT_GT (analyzer.getTakenResult()[bin], 50.0f);
    EXPECT_FALSE (controller.publish (params));
}

TEST_F (AnalyzerControllerTest, AMessageThreadFarBehindLosesTheOldestFramesAndNothingWaits)
{
    setEditorsOpen (1);
    feedSilentBlock();
    controller.publish (params);

    // A ring's worth of a 1 kHz difference, then (the newest) a 5 kHz one for
    // more than a ring's worth, with no timer step in between: the 1 kHz
    // samples are lost, and the frames shown are those of the 5 kHz audio.
    const auto silence = block (0.0, 0, true);
    int offset = 0;
    for (; offset < DeltaAnalyzer::ringLength; offset += blockSize)
        controller.feed (silence, block (1000.0, offset, false), blockSize);
    // The 5 kHz section runs 12000 samples past a whole ring length, so it alone fills the ring,
    // overwriting every 1 kHz sample.
    for (int end = offset + DeltaAnalyzer::ringLength + 12000; offset < end; offset += blockSize)
        controller.feed (silence, block (5000.0, offset, false), blockSize);

    ASSERT_TRUE (controller.publish (params));
    const auto& analyzer = controller.getAnalyzer()->analyzer;
    const auto binOf = [&] (double hz) { return (int) std::lround (hz / sampleRate * analyzer.getFFTSize()); };
    EXPECT_GT (analyzer.getTakenResult()[binOf (5000.0)], 50.0f);
    // Staying below 20 at 1 kHz shows that no frame was built from the overwritten samples, and
    // that feeding never blocked waiting for publish.
    EXPECT_LT (analyzer.getTakenResult()[binOf (1000.0)], 20.0f) << "no frame of the lost samples";
}

TEST_F (AnalyzerControllerTest, BlobPacksSixteenByteRecordsWithZeroPadding)
{
    setEditorsOpen (2);
    feedOneSecondOfSine (2000.0);

    const auto before = juce::Time::getMillisecondCounterHiRes();
    ASSERT_TRUE (controller.publish (params));

    const auto* blob = resultNode()[hvk::id::vd].getBinaryData();
    ASSERT_NE (blob, nullptr);

    const auto& curve = controller.getAnalyzer()->curve;
    // Each point is a 16-byte record: an 8-byte double frequency, a 4-byte float level, then 4
    // zero bytes.
    ASSERT_EQ (blob->getSize(), curve.size() * 16);
    EXPECT_NEAR ((double) curve.size(), 749.0, 1.0);

    const auto* bytes = static_cast<const unsigned char*> (blob->getData());
    double lastFrequency = 0.0;
    double peakFrequency = 0.0;
    float peakLevel = -1.0f;

    for (size_t i = 0; i < curve.size(); ++i)
    {
        const auto* record = bytes + i * 16;
        double frequency;
        float level;
        // memcpy reads the fields from the byte buffer without assuming any alignment of the
        // records.
        std::memcpy (&frequency, record, 8);
        std::memcpy (&level, record + 8, 4);

        ASSERT_EQ (frequency, curve[i].frequency) << i;
        ASSERT_EQ (level, curve[i].level) << i;
        // Frequencies must strictly increase along the curve, and levels are never negative.
        ASSERT_GT (frequency, lastFrequency) << i;
        ASSERT_GE (level, 0.0f) << i;
        ASSERT_EQ (record[12] | record[13] | record[14] | record[15], 0) << "padding of record " << i;

        lastFrequency = frequency;
        if (level > peakLevel)
        {
            peakLevel = level;
            peakFrequency = frequency;
        }
    }

    // The loudest record must lie within 40 Hz of the 2 kHz tone.
    EXPECT_NEAR (peakFrequency, 2000.0, 40.0);

    const auto stamp = (double) analyzerNode[hvk::id::timestamp];
    EXPECT_GE (stamp, before);
    // The timestamp uses the same high-resolution millisecond counter, so it must fall between the
    // readings taken before and after publish.
    EXPECT_LE (stamp, juce::Time::getMillisecondCounterHiRes());
}

TEST_F (AnalyzerControllerTest, AnEmptyCurveIsPublishedAsVoid)
{
    // An empty curve becomes a void var rather than an empty blob. A single point gives exactly
    // one 16-byte record.
    EXPECT_TRUE (AnalyzerController::curveToBlob ({}).isVoid());
    EXPECT_EQ (AnalyzerController::curveToBlob ({ { 100.0, 1.0f } }).getBinaryData()->getSize(), 16u);
}

TEST_F (AnalyzerControllerTest, PrepareClearsAndTakesTheRedrawRate)
{
    setEditorsOpen (1);
    feedOneSecondOfSine (1000.0);
    // 48000 Hz / 30 analyses a second gives a hop of 1600.
    EXPECT_EQ (controller.getAnalyzerInUse()->analyzer.getHop(), 1600);

    controller.prepare (96000.0, 250.0f);
    EXPECT_EQ (controller.getRate(), 250.0);

    // The cleared (silent) result is published first after a prepare.
    ASSERT_TRUE (controller.publish (params));
    // After prepare, 96000 / 250 gives a hop of 384. The result is also cleared, so every level is
    // zero.
    EXPECT_EQ (controller.getAnalyzer()->analyzer.getHop(), 384);
    for (const auto& point : controller.getAnalyzer()->curve)
        ASSERT_EQ (point.level, 0.0f) << point.frequency;
}

TEST_F (AnalyzerControllerTest, AnAnalyzerMadeBeforeAPrepareTakesItsRatesWhenTakenUp)
{
    setEditorsOpen (1);
    controller.prepare (96000.0, 250.0f);
    // An analyzer made before prepare keeps the rates of its creation, hop 1600, until the render
    // thread takes it up at its next block.
    EXPECT_EQ (controller.getAnalyzer()->analyzer.getHop(), 1600) << "made at the earlier rates";

    feedSilentBlock();
    controller.publish (params);
    EXPECT_EQ (controller.getAnalyzerInUse()->analyzer.getHop(), 384);
    // After the take-up it carries the prepared rates: hop 384 at 96 kHz.
    EXPECT_EQ (controller.getAnalyzerInUse()->analyzer.getSampleRate(), 96000.0);
}

TEST_F (AnalyzerControllerTest, BlocksLongerThanTheStagingAreFedInPieces)
{
    setEditorsOpen (1);

    // A mono pair of 1600 samples, exactly one hop at 48 kHz and 30 analyses a second.
    juce::AudioBuffer<float> dry (1, 1600), mix (1, 1600);
    dry.clear();
    for (int i = 0; i < 1600; ++i)
        mix.setSample (0, i, 0.5f * (float) std::sin (2.0 * M_PI * 1000.0 * i / sampleRate));

    // Feeding 1 sample is enough for the render thread to take up the analyzer, and that first
    // publish is the cleared result.
    controller.feed (dry, mix, 1);
    ASSERT_TRUE (controller.publish (params)) << "the cleared result first";

    // 1 + 1599 samples: a hop.
    controller.feed (dry, mix, 1599);
    EXPECT_TRUE (controller.publish (params));
}

TEST (AnalyzerControllerRate, GuiRateIsReadAsANumberAndClamped)
{
    struct Case
    {
        juce::var guiRate;
        float expected;
    };

    // The rate is read as a number from numbers or numeric strings and clamped to 1–250. Void,
    // non-numeric strings and NaN all fall to 1, 0.25 rises to 1, and 1000 drops to 250.
    for (const auto& c : { Case { juce::var(), 1.0f }, Case { 30, 30.0f }, Case { "60", 60.0f },
                           Case { 1000.0, 250.0f }, Case { 0.25, 1.0f }, Case { "abc", 1.0f },
                           Case { std::nan (""), 1.0f } })
        EXPECT_EQ (AnalyzerController::analysisRateFor (c.guiRate), c.expected) << c.guiRate.toString();
}

TEST_F (AnalyzerControllerTest, PublicationRestoresAResultNodeThatAStateRestoreRemoved)
{
    // This removes the result child as a state restore might, and publish must recreate it before
    // writing the curve.
    analyzerNode.removeChild (resultNode(), nullptr);
    setEditorsOpen (1);
    feedOneSecondOfSine (1000.0);

    ASSERT_TRUE (controller.publish (params));
    EXPECT_TRUE (resultNode()[hvk::id::vd].isBinaryData());
}

TEST_F (AnalyzerControllerTest, TheSameAudioGivesTheSamePublishedFrames)
{
    // Tones and noise, with a tone and more noise added to the mix; 480-sample
    // stereo blocks at 48 kHz and 30 analyses a second (hop 1600). Each row:
    // the block after which a frame was published, and what its `vd` records
    // hold: their count, the sum of their levels and the levels at about 190 Hz, 3.1 kHz and 12 kHz.
    struct Frame
    {
        // The block index after which publish returned true.
        int block;
        int records;
        double levelSum;
        // The levels of the records at indices 300, 561 and 700.
        float level300, level561, level700;
    };

    // The rows follow the hop of 1600 samples. Block 3 ends at sample 1920, past the first hop,
    // block 6 at 3360 past 3200, block 9 exactly at 4800, and block 13 at 6720 past 6400. Block 0
    // publishes the cleared, all-zero result.
    const Frame expected[] = {
        { 0, 748, 0.0, 0.0f, 0.0f, 0.0f },
        { 3, 748, 20.078165180813812, 0.00197817222f, 0.0f, 0.0f },
        { 6, 748, 427.25371346168282, 0.0f, 32.8261032f, 0.0f },
        { 9, 748, 516.43555254274554, 0.0f, 34.8250961f, 0.0f },
        { 13, 748, 537.72302250813345, 0.045884341f, 34.1348686f, 0.0f },
        { 16, 748, 423.97561437368631, 8.06954904e-06f, 33.4446411f, 0.0f },
        { 19, 748, 377.25730880839461, 0.0457993783f, 32.7544136f, 0.0f },
        { 23, 748, 352.4241251698046, 0.00618936913f, 32.0641861f, 0.0f },
        { 26, 748, 339.73504996367035, 0.0f, 31.3739605f, 0.0f },
        { 29, 748, 330.39959069754332, 0.0290495623f, 30.6837349f, 0.0f },
        { 33, 748, 327.6480827090636, 0.057614401f, 29.9935093f, 0.0f },
        { 36, 748, 320.21776619143475, 0.0f, 29.3032837f, 0.0f },
        { 39, 748, 314.07300888158989, 0.406936079f, 28.6130581f, 0.0f },
        { 43, 748, 299.09523471052057, 0.023018375f, 27.9228325f, 0.0f },
        { 46, 748, 301.3769832872199, 0.034805771f, 27.2326069f, 0.0f },
        { 49, 748, 290.73353090256296, 0.0757761747f, 26.5423813f, 0.0f },
        { 53, 748, 283.33958829171911, 0.0f, 25.8521557f, 0.0f },
        { 56, 748, 275.25441623772167, 0.0317511894f, 25.1619301f, 0.0f },
        { 59, 748, 273.30607520120338, 0.0442113243f, 24.4717045f, 0.0f },
        { 63, 748, 264.8812914201157, 0.0f, 23.7814789f, 0.0f },
        { 66, 748, 259.55021411074813, 0.0164945833f, 23.0912533f, 0.376571655f },
        { 69, 748, 250.58398341818031, 0.017556062f, 22.4010277f, 0.0f },
        { 73, 748, 250.32380353286226, 0.0f, 21.7108021f, 0.0f },
        { 76, 748, 247.15838033261025, 0.111011423f, 21.0205765f, 0.0f },
        { 79, 748, 237.45422645375584, 0.0f, 20.3303509f, 0.0f },
        { 83, 748, 230.16796917318425, 0.0f, 19.6401253f, 0.0f },
        { 86, 748, 234.60294110428367, 1.02403045f, 18.9498997f, 0.0f },
        { 89, 748, 227.5030445389209, 0.559939563f, 18.2596741f, 0.0f },
        { 93, 748, 218.92660215327223, 0.28852275f, 17.5694485f, 0.0f },
        { 96, 748, 209.08992613461714, 0.00316317077f, 16.8792229f, 0.0f },
        { 99, 748, 206.57974132531319, 0.0606272072f, 16.1889973f, 0.0f },
    };

    setEditorsOpen (1);
    // The fixed seed makes the noise identical on every run, which the exact equality checks below
    // rely on.
    juce::Random random (7);
    juce::AudioBuffer<float> dry (2, blockSize), mix (2, blockSize);
    std::vector<Frame> published;

    for (int blockIndex = 0; blockIndex < 100; ++blockIndex)
    {
        for (int i = 0; i < blockSize; ++i)
        {
            const auto t = (blockIndex * blockSize + i) / sampleRate;
            for (int c = 0; c < 2; ++c)
            {
                // Channel 0 carries 220 Hz and channel 1 carries 330 Hz, each with noise. The mix
                // adds a 3.1 kHz tone and further noise, so the difference the analyzer sees is
                // mostly the 3.1 kHz tone.
                const auto d = 0.3f * (float) std::sin (2.0 * M_PI * (220.0 + 110.0 * c) * t) + 0.05f * (random.nextFloat() - 0.5f);
                dry.setSample (c, i, d);
                mix.setSample (c, i, d + 0.1f * (float) std::sin (2.0 * M_PI * 3100.0 * t) + 0.02f * (random.nextFloat() - 0.5f));
            }
        }

        controller.feed (dry, mix, blockSize);

        // Only blocks after which publish wrote a frame are recorded. The rest are fed and
        // skipped.
        if (! controller.publish (params))
            continue;

        const auto& curve = controller.getAnalyzer()->curve;
        ASSERT_GT (curve.size(), 700u);
        double sum = 0.0;
        for (const auto& point : curve)
            sum += point.level;

        published.push_back ({ blockIndex, (int) curve.size(), sum, curve[300].level, curve[561].level, curve[700].level });
    }

    // 31 frames are expected: the cleared frame after block 0 and one for each of the 30 hops in
    // the 100 blocks.
    ASSERT_EQ (published.size(), std::size (expected));
    for (size_t i = 0; i < published.size(); ++i)
    {
        SCOPED_TRACE ("frame " + std::to_string (i));
        EXPECT_EQ (published[i].block, expected[i].block);
        EXPECT_EQ (published[i].records, expected[i].records);
        // The sums and levels are compared exactly rather than with a tolerance, so any change in
        // the analysis or the curve building shows up here.
        EXPECT_EQ (published[i].levelSum, expected[i].levelSum);
        EXPECT_EQ (published[i].level300, expected[i].level300);
        EXPECT_EQ (published[i].level561, expected[i].level561);
        EXPECT_EQ (published[i].level700, expected[i].level700);
    }
}
