#pragma once

#include "dsp/SampleRing.h"
#include "dsp/SpectrumAnalyzer.h"

#include <juce_audio_basics/juce_audio_basics.h>

#include <atomic>
#include <cstdint>
#include <vector>

/** The analyzer of what the processing adds: the mix against the
    latency-aligned dry signal, both taken as mono (stereo averaged), with the
    display curve of the last publication. Made by AnalyzerController on the
    message thread while an editor is open.

    The render thread only averages each block to mono and appends it to a
    lock-free ring; the message thread takes what has arrived and does the
    windowing, the FFTs and the fall (analyseArrived), so the render thread's
    cost does not grow with the FFT size or the analysis rate. The frames are
    the ones the samples give wherever they are analysed: the same audio gives
    the same frames at the same hops. A message thread that falls a whole ring
    behind loses the oldest samples, and with them the frames they belonged to. */
class DeltaAnalyzer
{
public:
    /** Samples of each block averaged to mono at a time; longer blocks go in pieces. */
    static constexpr int stagingLength = 512;

    /** Samples of each signal the ring holds: over a second at 48 kHz, a third of one at 192 kHz. */
    static constexpr int ringLength = 1 << 16;

    /** Samples taken from the ring at a time by the message thread. */
    static constexpr int readLength = 4096;

    /** FFT size 8192, fall speed 20 units per second, for samples at
        sampleRate (Hz) analysed analysesPerSecond times a second. Allocates
        everything it will ever use: message thread. */
    DeltaAnalyzer (double sampleRate, double analysesPerSecond);

    /** Appends the first numSamples of one block to the ring: dry is the
        aligned dry signal, mix the output before the listen crossfade; one or
        two channels (only the first two are used). Render thread; no
        allocation, no waiting. */
    void feed (const juce::AudioBuffer<float>& dry, const juce::AudioBuffer<float>& mix, int numSamples) noexcept;

    /** Asks the analysing side to start afresh (rates taken anew, result
        cleared) from the next sample fed. The thread that feeds, or prepare
        time; no allocation. */
    void requestClear() noexcept;

    /** Analyses everything fed since the last call, at the given host rate
        (Hz) and analyses per second; a clear asked for in between takes
        effect at its place in the stream. Message thread. */
    void analyseArrived (double sampleRate, double analysesPerSecond) noexcept;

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

    hvk::SampleRing ring;                      ///< render thread to message thread: mono dry, mono mix
    juce::AudioBuffer<float> arrived;          ///< message side: dry and mix as read back from the ring
    std::atomic<int64_t> clearPosition { 0 };  ///< ring position of the last clear asked for
    std::atomic<uint32_t> clearRequests { 0 }; ///< clears asked for so far
    uint32_t clearsDone = 0;                   ///< message side: clears carried out so far
};
