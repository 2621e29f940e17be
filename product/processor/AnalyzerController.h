#pragma once

#include "DeltaAnalyzer.h"

#include "core/DataTree.h"

#include <juce_data_structures/juce_data_structures.h>

/** The processor's spectrum analyzer and its tree node: the render thread
    feeds it each block; the processor's timer publishes the newest result as
    the `vd` blob of `analyzer/analyzerresult` and stamps `analyzer.timestamp`,
    but only while an editor is open. Owned by QuorlinAudioProcessor. */
class AnalyzerController
{
public:
    /** 44.1 kHz, 20 analyses per second, until the first prepare. Allocates. */
    AnalyzerController();

    /** A new `analyzer` node with its empty `analyzerresult` child. */
    static juce::ValueTree createAnalyzerNode();

    /** Keeps a reference to the `analyzer` node (see createAnalyzerNode). Message thread. */
    void attachTree (const juce::ValueTree& analyzerNode) { analyzerTree = hvk::DataTree (analyzerNode, nullptr); }

    /** A `guirate` setting (number or text; void reads as 0) as analyses per
        second, 1 to 250. */
    static float analysisRateFor (const juce::var& guiRate) noexcept;

    /** Takes the host rate (Hz) and block size (samples), clears the analyzer
        and, when analysesPerSecond (1 to 250) differs from the current rate,
        takes it. Allocates only when the block grows, so with the same rate and
        size it is safe on the render thread between blocks (the engine's reset
        at the end of a fade into bypass). */
    void prepare (double hostSampleRate, int blockSize, float analysesPerSecond);

    /** Feeds one block: the aligned dry signal and the mix. Render thread. */
    void feed (const juce::AudioBuffer<float>& dry, const juce::AudioBuffer<float>& mix, int numSamples) noexcept
    {
        deltaAnalyzer.feed (dry, mix, numSamples);
    }

    /** The timer's publication step. Does nothing unless `editorsopen` of
        paramsNode is above 0 and a new result is waiting; then writes the
        display curve as `vd` (void for an empty curve) and the high-resolution
        clock in ms as `analyzer.timestamp`, without undo. Message thread.
        @returns true when it published. */
    bool publish (const juce::ValueTree& paramsNode);

    /** A display curve as the `vd` blob: the records packed, 16 bytes each. */
    static juce::var curveToBlob (const std::vector<hvk::SpectrumPoint>& curve);

    DeltaAnalyzer deltaAnalyzer;
    hvk::DataTree analyzerTree { static_cast<juce::UndoManager*> (nullptr) };
    double sampleRate = 44100.0;
    double rate = 20.0;
};
