#include "processor/AnalyzerController.h"

#include "processor/QuorlinIdentifiers.h"
#include "core/Identifiers.h"

#include <juce_core/juce_core.h>

#include <cmath>

AnalyzerController::~AnalyzerController()
{
    // No block runs any more: the one analyzer is ours again, wherever it is.
    delete made;
}

juce::ValueTree AnalyzerController::createAnalyzerNode()
{
    juce::ValueTree node (QuorlinIdentifiers::analyzer);
    node.appendChild (juce::ValueTree (QuorlinIdentifiers::analyzerresult), nullptr);
    return node;
}

float AnalyzerController::analysisRateFor (const juce::var& guiRate) noexcept
{
    const auto rateValue = guiRate.isString() ? guiRate.toString().getFloatValue() : (float) static_cast<double> (guiRate);

    if (std::isnan (rateValue))
        return 1.0f;

    return juce::jlimit (1.0f, 250.0f, rateValue);
}

void AnalyzerController::prepare (double hostSampleRate, float analysesPerSecond) noexcept
{
    sampleRate.store (hostSampleRate, std::memory_order_relaxed);
    rate.store (analysesPerSecond, std::memory_order_relaxed);

    // One handed over but not taken up yet starts afresh when it is.
    if (inUse != nullptr)
        inUse->requestClear();
}

void AnalyzerController::followEditors (int editorsOpen)
{
    if (givenBack.exchange (nullptr, std::memory_order_acquire) != nullptr)
    {
        delete made;
        made = nullptr;
    }

    if (editorsOpen > 0)
    {
        // Cleared before the hand-over, so the render thread never sees an old request.
        wantedBack.store (false, std::memory_order_release);

        if (made == nullptr)
        {
            made = new DeltaAnalyzer (getSampleRate(), getRate());
            handedOver.store (made, std::memory_order_release);
        }
    }
    else if (made != nullptr)
    {
        wantedBack.store (true, std::memory_order_release);
    }
}

void AnalyzerController::followHandOver() noexcept
{
    if (inUse == nullptr)
    {
        inUse = handedOver.exchange (nullptr, std::memory_order_acquire);

        // Made with the rates of its time; a prepare may have come since.
        if (inUse != nullptr)
            inUse->requestClear();
    }

    if (inUse != nullptr && wantedBack.load (std::memory_order_acquire))
    {
        givenBack.store (inUse, std::memory_order_release);
        inUse = nullptr;
    }
}

void AnalyzerController::feed (const juce::AudioBuffer<float>& dry, const juce::AudioBuffer<float>& mix, int numSamples) noexcept
{
    followHandOver();

    if (inUse != nullptr)
        inUse->feed (dry, mix, numSamples);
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

    if (made == nullptr)
        return false;

    made->analyseArrived (getSampleRate(), getRate());

    if (! made->analyzer.takeNewResult())
        return false;

    made->updateCurve();

    auto& node = analyzerTree.tree;
    auto result = node.getChildWithName (QuorlinIdentifiers::analyzerresult);

    // A restored state may have lost the result node; publication brings it back.
    if (! result.isValid() && node.isValid())
    {
        result = juce::ValueTree (QuorlinIdentifiers::analyzerresult);
        node.appendChild (result, nullptr);
    }

    // Runtime values: never through the undo manager.
    result.setProperty (hvk::id::vd, curveToBlob (made->curve), nullptr);
    node.setProperty (hvk::id::timestamp, juce::Time::getMillisecondCounterHiRes(), nullptr);
    return true;
}
