#pragma once

#include "processor/DeltaAnalyzer.h"

#include "core/DataTree.h"

#include <juce_data_structures/juce_data_structures.h>

#include <atomic>

/** The processor's spectrum analyzer and its tree node: the render thread
    feeds it each block; the processor's timer analyses what has arrived,
    publishes the newest result as the `vd` blob of `analyzer/analyzerresult`
    and stamps `analyzer.timestamp`. Owned by QuorlinAudioProcessor.

    The analyzer works, and its buffers exist, only while an editor is open.
    The message thread makes it (followEditors) and hands it to the render
    thread through an atomic; when the last editor closes it asks for it
    back, and frees it once the render thread has let go of it. So neither
    side ever waits for the other and the render thread never allocates or
    frees. The first blocks after an editor opens show an empty spectrum. */
class AnalyzerController
{
public:
    /** 44.1 kHz, 20 analyses per second, no analyzer until an editor opens. */
    AnalyzerController() = default;
    ~AnalyzerController();

    /** A new `analyzer` node with its empty `analyzerresult` child. */
    static juce::ValueTree createAnalyzerNode();

    /** Keeps a reference to the `analyzer` node (see createAnalyzerNode). Message thread. */
    void attachTree (const juce::ValueTree& analyzerNode) { analyzerTree = hvk::DataTree (analyzerNode, nullptr); }

    /** A `guirate` setting (number or text; void reads as 0) as analyses per
        second, 1 to 250. */
    static float analysisRateFor (const juce::var& guiRate) noexcept;

    /** Takes the host rate (Hz) and the analyses per second (1 to 250); the
        analyzer, when there is one, starts afresh with them from the next
        block on. Allocates nothing, so it is
        also safe on the render thread between blocks (the engine's reset at
        the end of a fade into bypass). The thread that prepares the processor. */
    void prepare (double hostSampleRate, float analysesPerSecond) noexcept;

    /** Message thread, at each timer tick: with editors open, makes an
        analyzer when there is none and hands it to the render thread; with
        none open, asks for it back; frees one the render thread gave back. */
    void followEditors (int editorsOpen);

    /** Feeds one block: the aligned dry signal and the mix, copied for the
        message thread to analyse. Takes up an analyzer handed over and gives
        back one asked for. Render thread; no allocation, no waiting. */
    void feed (const juce::AudioBuffer<float>& dry, const juce::AudioBuffer<float>& mix, int numSamples) noexcept;

    /** The timer's publication step. Does nothing unless `editorsopen` of
        paramsNode is above 0; then analyses what the render thread fed since
        the last step and, when that gave a new result, writes the
        display curve as `vd` (void for an empty curve) and the high-resolution
        clock in ms as `analyzer.timestamp`, without undo. Message thread.
        @returns true when it published. */
    bool publish (const juce::ValueTree& paramsNode);

    /** A display curve as the `vd` blob: the records packed, 16 bytes each. */
    static juce::var curveToBlob (const std::vector<hvk::SpectrumPoint>& curve);

    /** The analyzer the message thread made and has not freed yet, or null.
        Message thread (its display side only while the render thread has it). */
    DeltaAnalyzer* getAnalyzer() const noexcept { return made; }

    /** The analyzer the render thread works with, or null. Render thread. */
    DeltaAnalyzer* getAnalyzerInUse() const noexcept { return inUse; }

    double getSampleRate() const noexcept { return sampleRate.load (std::memory_order_relaxed); }
    double getRate() const noexcept { return rate.load (std::memory_order_relaxed); }

    hvk::DataTree analyzerTree { static_cast<juce::UndoManager*> (nullptr) };

private:
    /** Render side: takes up a handed-over analyzer (brought to the prepared
        rates) and gives back the one in use when asked. */
    void followHandOver() noexcept;

    std::atomic<double> sampleRate { 44100.0 }; ///< host rate
    std::atomic<double> rate { 20.0 };          ///< analyses per second

    /** Message side: the one analyzer that exists, wherever it is (handed
        over, in use or given back), or null. */
    DeltaAnalyzer* made = nullptr;

    std::atomic<DeltaAnalyzer*> handedOver { nullptr }; ///< message thread to render thread
    std::atomic<DeltaAnalyzer*> givenBack { nullptr };  ///< render thread to message thread
    std::atomic<bool> wantedBack { false };             ///< no editor is open any more

    /** Render side: the analyzer being fed, or null. */
    DeltaAnalyzer* inUse = nullptr;

    JUCE_DECLARE_NON_COPYABLE (AnalyzerController)
};
