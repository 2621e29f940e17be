#pragma once

#include "dsp/SpectrumAnalyzer.h"

#include <juce_audio_basics/juce_audio_basics.h>

#include <vector>

/** The analyzer of what the processing adds: the mix against the
    latency-aligned dry signal, both taken as mono (stereo averaged), with the
    display curve of the last publication. Made by AnalyzerController on the
    message thread while an editor is open, fed on the render thread. */
class DeltaAnalyzer
{
public:
    /** Samples of each block averaged to mono at a time; longer blocks go in pieces. */
    static constexpr int stagingLength = 512;

    /** FFT size 8192, fall speed 20 units per second, for samples at
        sampleRate (Hz) analysed analysesPerSecond times a second. Allocates
        everything it will ever use: message thread. */
    DeltaAnalyzer (double sampleRate, double analysesPerSecond);

    /** Feeds the first numSamples of one block: dry is the aligned dry signal,
        mix the output before the listen crossfade; one or two channels (only
        the first two are used). Without mayAnalyse a hop that completes waits
        for the next block that may. Render thread; no allocation. */
    void feed (const juce::AudioBuffer<float>& dry, const juce::AudioBuffer<float>& mix, int numSamples, bool mayAnalyse = true) noexcept;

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
