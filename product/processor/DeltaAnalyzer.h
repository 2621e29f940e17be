#pragma once

#include "dsp/SpectrumAnalyzer.h"

#include <juce_audio_basics/juce_audio_basics.h>

#include <vector>

/** The analyzer of what the processing adds: the mix against the
    latency-aligned dry signal, both taken as mono (stereo averaged), with the
    display curve of the last publication. Owned by AnalyzerController. */
class DeltaAnalyzer
{
public:
    /** FFT size 8192, fall speed 20 units per second. Allocates. */
    DeltaAnalyzer();

    /** Sizes the mono staging buffers for blocks of up to blockSize samples. Prepare time. */
    void prepare (int blockSize);

    /** Feeds the first numSamples of one block: dry is the aligned dry signal,
        mix the output before the listen crossfade; one or two channels (only
        the first two are used). Blocks longer than the prepared size are fed
        in pieces. Render thread; no allocation. */
    void feed (const juce::AudioBuffer<float>& dry, const juce::AudioBuffer<float>& mix, int numSamples) noexcept;

    /** Turns the result taken last into `curve`: 750 points from 12 Hz to 20 kHz. Message thread. */
    void updateCurve();

    hvk::SpectrumAnalyzer analyzer;
    juce::AudioBuffer<float> dryStaging;
    juce::AudioBuffer<float> outStaging;
    std::vector<hvk::SpectrumPoint> curve;

    static constexpr float curveLowestHz = 12.0f;
    static constexpr float curveHighestHz = 20000.0f;
    static constexpr int curvePointCount = 750;

private:
    static void averageInto (const juce::AudioBuffer<float>& source, int start, int count, float* destination) noexcept;
};
