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
            controller.prepare (sampleRate, blockSize, 30.0f);
        }

        /** What the processor's block does: feeds one second of a sine added to silence. */
        void feedOneSecondOfSine (double frequencyHz)
        {
            const auto dry = block (frequencyHz, 0, true);
            for (int offset = 0; offset < (int) sampleRate; offset += blockSize)
                controller.feed (dry, block (frequencyHz, offset, false), blockSize);
        }

        juce::ValueTree resultNode() const { return analyzerNode.getChildWithName (quorlin::id::analyzerresult); }

        juce::ValueTree params { hvk::id::params };
        juce::ValueTree analyzerNode = AnalyzerController::createAnalyzerNode();
        AnalyzerController controller;
    };
} // namespace

TEST_F (AnalyzerControllerTest, NothingIsPublishedWhileNoEditorIsOpen)
{
    feedOneSecondOfSine (1000.0);

    for (const auto& closed : { juce::var(), juce::var (0), juce::var ("0"), juce::var (-1) })
    {
        params.setProperty (hvk::id::editorsopen, closed, nullptr);
        EXPECT_FALSE (controller.publish (params));
    }

    EXPECT_FALSE (resultNode().hasProperty (hvk::id::vd));
    EXPECT_FALSE (analyzerNode.hasProperty (hvk::id::timestamp));

    // The waiting result is published as soon as an editor opens, then nothing until the next one.
    params.setProperty (hvk::id::editorsopen, 1, nullptr);
    EXPECT_TRUE (controller.publish (params));
    EXPECT_TRUE (resultNode()[hvk::id::vd].isBinaryData());
    EXPECT_TRUE (analyzerNode.hasProperty (hvk::id::timestamp));
    EXPECT_FALSE (controller.publish (params));
}

TEST_F (AnalyzerControllerTest, BlobPacksSixteenByteRecordsWithZeroPadding)
{
    feedOneSecondOfSine (2000.0);
    params.setProperty (hvk::id::editorsopen, 2, nullptr);

    const auto before = juce::Time::getMillisecondCounterHiRes();
    ASSERT_TRUE (controller.publish (params));

    const auto* blob = resultNode()[hvk::id::vd].getBinaryData();
    ASSERT_NE (blob, nullptr);

    const auto& curve = controller.deltaAnalyzer.curve;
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
    EXPECT_EQ (controller.deltaAnalyzer.analyzer.getHop(), 1600);

    feedOneSecondOfSine (1000.0);
    controller.prepare (96000.0, 1024, 250.0f);

    EXPECT_EQ (controller.rate, 250.0);
    EXPECT_EQ (controller.deltaAnalyzer.analyzer.getHop(), 384);
    EXPECT_EQ (controller.deltaAnalyzer.dryStaging.getNumSamples(), 1024);

    // The cleared (silent) result is published first after a prepare.
    params.setProperty (hvk::id::editorsopen, 1, nullptr);
    ASSERT_TRUE (controller.publish (params));
    for (const auto& point : controller.deltaAnalyzer.curve)
        ASSERT_EQ (point.level, 0.0f) << point.frequency;
}

TEST_F (AnalyzerControllerTest, BlocksLongerThanPreparedAreFedInPieces)
{
    controller.prepare (sampleRate, 64, 30.0f);

    juce::AudioBuffer<float> dry (1, 1600), mix (1, 1600);
    dry.clear();
    for (int i = 0; i < 1600; ++i)
        mix.setSample (0, i, 0.5f * (float) std::sin (2.0 * M_PI * 1000.0 * i / sampleRate));

    controller.deltaAnalyzer.analyzer.takeNewResult();
    controller.feed (dry, mix, 1600);
    EXPECT_TRUE (controller.deltaAnalyzer.analyzer.takeNewResult());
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
    feedOneSecondOfSine (1000.0);
    params.setProperty (hvk::id::editorsopen, 1, nullptr);

    ASSERT_TRUE (controller.publish (params));
    EXPECT_TRUE (resultNode()[hvk::id::vd].isBinaryData());
}
