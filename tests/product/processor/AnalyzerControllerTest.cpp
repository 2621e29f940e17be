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
            const auto dry = block (frequencyHz, 0, true);
            for (int offset = 0; offset < (int) sampleRate; offset += blockSize)
                controller.feed (dry, block (frequencyHz, offset, false), blockSize);
        }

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
    EXPECT_FALSE (controller.publish (params));

    // Closing: the render thread lets go at its next block, then the message thread frees it.
    setEditorsOpen (0);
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
        int editorsOpen;
        bool blockAfter;
        bool exists;
        bool inUse;
    };

    const Step steps[] = {
        { 1, false, true, false },  // made, not yet taken up
        { 0, false, true, false },  // asked back before the render thread took it
        { 1, true, true, true },    // wanted again: the same one is taken up
        { 0, false, true, true },   // asked back
        { 2, true, true, true },    // wanted again before the render thread gave it back
        { 0, true, true, false },   // given back at the block
        { 1, true, true, true },    // the given-back one is freed first, then a new one made and taken up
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
            EXPECT_EQ (controller.getAnalyzerInUse(), controller.getAnalyzer());
        }
    }
}

TEST_F (AnalyzerControllerTest, AHopDueInAFrameBlockIsAnalysedFirstInTheNextBlock)
{
    setEditorsOpen (1);
    auto& analyzer = controller.getAnalyzer()->analyzer;
    const auto hop = analyzer.getHop();
    ASSERT_EQ (hop, 1600);

    const auto sine = block (1000.0, 0, false);
    const auto silence = block (0.0, 0, true);
    analyzer.takeNewResult();

    // 480-sample blocks: the hop completes in the fourth, a frame block.
    for (int k = 0; k < 3; ++k)
        controller.feed (silence, sine, blockSize);
    controller.feed (silence, sine, blockSize, false);

    EXPECT_TRUE (analyzer.isAnalysisWaiting());
    EXPECT_FALSE (analyzer.takeNewResult());

    // The next block may: the waiting analysis runs first.
    controller.feed (silence, sine, blockSize);
    EXPECT_FALSE (analyzer.isAnalysisWaiting());
    EXPECT_TRUE (analyzer.takeNewResult());

    // The next hop still counts from where the waiting one completed: 1600
    // samples after it, inside the seventh block.
    controller.feed (silence, sine, blockSize);
    EXPECT_FALSE (analyzer.takeNewResult());
    controller.feed (silence, sine, blockSize);
    EXPECT_TRUE (analyzer.takeNewResult());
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
        std::memcpy (&frequency, record, 8);
        std::memcpy (&level, record + 8, 4);

        ASSERT_EQ (frequency, curve[i].frequency) << i;
        ASSERT_EQ (level, curve[i].level) << i;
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

    EXPECT_NEAR (peakFrequency, 2000.0, 40.0);

    const auto stamp = (double) analyzerNode[hvk::id::timestamp];
    EXPECT_GE (stamp, before);
    EXPECT_LE (stamp, juce::Time::getMillisecondCounterHiRes());
}

TEST_F (AnalyzerControllerTest, AnEmptyCurveIsPublishedAsVoid)
{
    EXPECT_TRUE (AnalyzerController::curveToBlob ({}).isVoid());
    EXPECT_EQ (AnalyzerController::curveToBlob ({ { 100.0, 1.0f } }).getBinaryData()->getSize(), 16u);
}

TEST_F (AnalyzerControllerTest, PrepareClearsAndTakesTheRedrawRate)
{
    setEditorsOpen (1);
    feedOneSecondOfSine (1000.0);
    EXPECT_EQ (controller.getAnalyzerInUse()->analyzer.getHop(), 1600);

    controller.prepare (96000.0, 250.0f);

    EXPECT_EQ (controller.getRate(), 250.0);
    EXPECT_EQ (controller.getAnalyzerInUse()->analyzer.getHop(), 384);

    // The cleared (silent) result is published first after a prepare.
    ASSERT_TRUE (controller.publish (params));
    for (const auto& point : controller.getAnalyzer()->curve)
        ASSERT_EQ (point.level, 0.0f) << point.frequency;
}

TEST_F (AnalyzerControllerTest, AnAnalyzerMadeBeforeAPrepareTakesItsRatesWhenTakenUp)
{
    setEditorsOpen (1);
    controller.prepare (96000.0, 250.0f);
    EXPECT_EQ (controller.getAnalyzer()->analyzer.getHop(), 1600) << "made at the earlier rates";

    feedSilentBlock();
    EXPECT_EQ (controller.getAnalyzerInUse()->analyzer.getHop(), 384);
    EXPECT_EQ (controller.getAnalyzerInUse()->analyzer.getSampleRate(), 96000.0);
}

TEST_F (AnalyzerControllerTest, BlocksLongerThanTheStagingAreFedInPieces)
{
    setEditorsOpen (1);

    juce::AudioBuffer<float> dry (1, 1600), mix (1, 1600);
    dry.clear();
    for (int i = 0; i < 1600; ++i)
        mix.setSample (0, i, 0.5f * (float) std::sin (2.0 * M_PI * 1000.0 * i / sampleRate));

    controller.getAnalyzer()->analyzer.takeNewResult();
    controller.feed (dry, mix, 1600);
    EXPECT_TRUE (controller.getAnalyzer()->analyzer.takeNewResult());
}

TEST (AnalyzerControllerRate, GuiRateIsReadAsANumberAndClamped)
{
    struct Case
    {
        juce::var guiRate;
        float expected;
    };

    for (const auto& c : { Case { juce::var(), 1.0f }, Case { 30, 30.0f }, Case { "60", 60.0f },
                           Case { 1000.0, 250.0f }, Case { 0.25, 1.0f }, Case { "abc", 1.0f },
                           Case { std::nan (""), 1.0f } })
        EXPECT_EQ (AnalyzerController::analysisRateFor (c.guiRate), c.expected) << c.guiRate.toString();
}

TEST_F (AnalyzerControllerTest, PublicationRestoresAResultNodeThatAStateRestoreRemoved)
{
    analyzerNode.removeChild (resultNode(), nullptr);
    setEditorsOpen (1);
    feedOneSecondOfSine (1000.0);

    ASSERT_TRUE (controller.publish (params));
    EXPECT_TRUE (resultNode()[hvk::id::vd].isBinaryData());
}
