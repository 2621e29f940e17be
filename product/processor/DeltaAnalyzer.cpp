#include "processor/DeltaAnalyzer.h"

#include "platform/VectorOps.h"

#include <algorithm>

DeltaAnalyzer::DeltaAnalyzer (double sampleRate, double analysesPerSecond)
    : dryStaging (1, stagingLength)
    , outStaging (1, stagingLength)
{
    analyzer.setFFTSize (8192);
    analyzer.setFallSpeed (20.0f);
    analyzer.setSampleRateAndRate (sampleRate, analysesPerSecond);
    curve.reserve ((size_t) curvePointCount + 1);
}

void DeltaAnalyzer::averageInto (const juce::AudioBuffer<float>& source, int start, int count, float* destination) noexcept
{
    const auto* left = source.getReadPointer (0, start);

    if (source.getNumChannels() < 2)
    {
        std::copy (left, left + count, destination);
        return;
    }

    hvk::vec::add (left, source.getReadPointer (1, start), destination, count);
    hvk::vec::scale (destination, 0.5f, destination, count);
}

void DeltaAnalyzer::feed (const juce::AudioBuffer<float>& dry, const juce::AudioBuffer<float>& mix, int numSamples, bool mayAnalyse) noexcept
{
    if (dry.getNumChannels() < 1 || mix.getNumChannels() < 1)
        return;

    const auto capacity = std::min (dryStaging.getNumSamples(), outStaging.getNumSamples());
    numSamples = std::min ({ numSamples, dry.getNumSamples(), mix.getNumSamples() });

    for (int start = 0; start < numSamples; start += capacity)
    {
        const auto count = std::min (capacity, numSamples - start);
        auto* dryMono = dryStaging.getWritePointer (0);
        auto* outMono = outStaging.getWritePointer (0);

        averageInto (dry, start, count, dryMono);
        averageInto (mix, start, count, outMono);
        analyzer.push (dryMono, outMono, count, mayAnalyse);
    }
}

void DeltaAnalyzer::updateCurve()
{
    analyzer.computeDisplayCurve (curve, curveLowestHz, curveHighestHz, curvePointCount);
}
