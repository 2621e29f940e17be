#include "AnalyzerController.h"

#include "QuorlinIdentifiers.h"
#include "core/Identifiers.h"

#include <juce_core/juce_core.h>

#include <cmath>

AnalyzerController::AnalyzerController()
{
    deltaAnalyzer.analyzer.setSampleRateAndRate (sampleRate, rate);
}

juce::ValueTree AnalyzerController::createAnalyzerNode()
{
    juce::ValueTree node (quorlin::id::analyzer);
    node.appendChild (juce::ValueTree (quorlin::id::analyzerresult), nullptr);
    return node;
}

float AnalyzerController::analysisRateFor (const juce::var& guiRate) noexcept
{
    const auto rateValue = guiRate.isString() ? guiRate.toString().getFloatValue() : (float) static_cast<double> (guiRate);

    if (std::isnan (rateValue))
        return 1.0f;

    return juce::jlimit (1.0f, 250.0f, rateValue);
}

void AnalyzerController::prepare (double hostSampleRate, int blockSize, float analysesPerSecond)
{
    sampleRate = hostSampleRate;
    deltaAnalyzer.prepare (blockSize);

    auto& analyzer = deltaAnalyzer.analyzer;
    analyzer.setSampleRateAndRate (sampleRate, rate);
    analyzer.clear();

    if ((double) analysesPerSecond != rate)
    {
        rate = analysesPerSecond;
        analyzer.setSampleRateAndRate (sampleRate, rate);
    }
}

juce::var AnalyzerController::curveToBlob (const std::vector<hvk::SpectrumPoint>& curve)
{
    if (curve.empty())
        return {};

    return juce::var (juce::MemoryBlock (curve.data(), curve.size() * sizeof (hvk::SpectrumPoint)));
}

bool AnalyzerController::publish (const juce::ValueTree& paramsNode)
{
    if (static_cast<int> (paramsNode[hvk::id::editorsopen]) <= 0)
        return false;

    if (! deltaAnalyzer.analyzer.takeNewResult())
        return false;

    deltaAnalyzer.updateCurve();

    auto& node = analyzerTree.tree;
    auto result = node.getChildWithName (quorlin::id::analyzerresult);

    // A restored state may have lost the result node; publication brings it back.
    if (! result.isValid() && node.isValid())
    {
        result = juce::ValueTree (quorlin::id::analyzerresult);
        node.appendChild (result, nullptr);
    }

    // Runtime values: never through the undo manager.
    result.setProperty (hvk::id::vd, curveToBlob (deltaAnalyzer.curve), nullptr);
    node.setProperty (hvk::id::timestamp, juce::Time::getMillisecondCounterHiRes(), nullptr);
    return true;
}
