/*
 * Carries the mix and the aligned dry signal from the render thread to the message thread and
 * turns them into a spectrum curve. feed() averages each block to mono through the staging buffers
 * and writes both signals into the sample ring. analyseArrived() drains the ring up to the write
 * position seen on entry, reading 4096 samples at a time into the analyzer. updateCurve() then
 * renders the analyzer's result. A clear request stores a ring position and bumps a counter; the
 * reader acts on it by skipping to that position and resetting the analyzer.
 */
#include "processor/DeltaAnalyzer.h"

#include "platform/VectorOps.h"

#include <algorithm>

DeltaAnalyzer::DeltaAnalyzer (double sampleRate, double analysesPerSecond)
    : dryStaging (1, stagingLength)
    , outStaging (1, stagingLength)
    , arrived (2, readLength)
{
    analyzer.setFFTSize (8192);
    analyzer.setFallSpeed (20.0f);
    analyzer.setSampleRateAndRate (sampleRate, analysesPerSecond);
    curve.reserve ((size_t) curvePointCount + 1);
    ring.setCapacity (ringLength);
}

void DeltaAnalyzer::averageInto (const juce::AudioBuffer<float>& source, int start, int count, float* destination) noexcept
{
    const auto* left = source.getReadPointer (0, start);

    if (source.getNumChannels() < 2)
    {
        std::copy (left, left + count, destination);
        return;
    }

    // Two channels give (left + right) * 0.5; any channel past the second is ignored.
    hvk::vec::add (left, source.getReadPointer (1, start), destination, count);
    hvk::vec::scale (destination, 0.5f, destination, count);
}

void DeltaAnalyzer::feed (const juce::AudioBuffer<float>& dry, const juce::AudioBuffer<float>& mix, int numSamples) noexcept
{
    if (dry.getNumChannels() < 1 || mix.getNumChannels() < 1)
        return;

    const auto capacity = std::min (dryStaging.getNumSamples(), outStaging.getNumSamples());
    numSamples = std::min ({ numSamples, dry.getNumSamples(), mix.getNumSamples() });

    // Staging holds 512 samples, so a 1200-sample block goes into the ring as 512, 512 and 176.
    for (int start = 0; start < numSamples; start += capacity)
    {
        const auto count = std::min (capacity, numSamples - start);
        auto* dryMono = dryStaging.getWritePointer (0);
        auto* outMono = outStaging.getWritePointer (0);

        averageInto (dry, start, count, dryMono);
        averageInto (mix, start, count, outMono);
        ring.write (dryMono, outMono, count);
    }
}

void DeltaAnalyzer::requestClear() noexcept
{
    clearPosition.store (ring.getWritePosition(), std::memory_order_relaxed);
    clearRequests.fetch_add (1, std::memory_order_release);
}

void DeltaAnalyzer::analyseArrived (double sampleRate, double analysesPerSecond) noexcept
{
    // The end first: every clear asked for before those samples were fed is
    // then seen below, so none of them is analysed under the old settings.
    const auto end = ring.getWritePosition();
    const auto requests = clearRequests.load (std::memory_order_acquire);

    // Several clears between two calls are caught by the counter comparison, but only the position
    // stored by the last one is used.
    if (requests != clearsDone)
    {
        clearsDone = requests;
        ring.skipTo (clearPosition.load (std::memory_order_relaxed));
        analyzer.setSampleRateAndRate (sampleRate, analysesPerSecond);
        analyzer.clear();
    }

    auto* dry = arrived.getWritePointer (0);
    auto* out = arrived.getWritePointer (1);

    while (ring.getReadPosition() < end)
    {
        int64_t lost = 0;
        // The read is capped at the end position, so samples fed during this call wait for the
        // next one.
        const auto wanted = (int) std::min<int64_t> (readLength, end - ring.getReadPosition());
        const auto count = ring.read (dry, out, wanted, lost);

        // Samples the ring overwrote before they were read are reported as skipped, not pushed.
        analyzer.skip (lost);
        analyzer.push (dry, out, count);

        // Stops the loop when the ring yields nothing, so it cannot spin.
        if (count == 0 && lost == 0)
            break;
    }
}

void DeltaAnalyzer::updateCurve()
{
    analyzer.computeDisplayCurve (curve, curveLowestHz, curveHighestHz, curvePointCount);
}
