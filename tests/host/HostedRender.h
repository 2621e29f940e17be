#pragma once

#include "host/PluginHost.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <functional>
#include <memory>
#include <vector>

namespace quorlin::test
{
    /** Host parameter indices of the plug-in's own parameters. */
    enum HostedParam
    {
        listenParam = 1,
        resolutionParam = 2,
        gainParam = 3,
        firstBandParam = 4
    };

    /** The plug-in's own parameter `index` (0 to numOwnParams - 1) as the hosted instance
        shows it, or null. JUCE's VST3 host lists them in index order; its LV2
        host lists a bypass of its own first and the rest sorted by URI, so
        there they are found by the URI's index. */
    juce::AudioProcessorParameter* ownParameter (juce::AudioPluginInstance& plugin, PluginFormatKind kind, int index);

    /** How many parameters of its own the plug-in shows a host. */
    constexpr int numOwnParams = 15;

    /** Normalised values of the plug-in's own parameters, in index order
        (-1 for one the instance does not show). */
    std::vector<float> ownValues (juce::AudioPluginInstance& plugin, PluginFormatKind kind);

    /** Configures two channels in and out and prepares the instance. JUCE's
        LV2 host re-instantiates the plug-in here, so parameters are set after
        this call and reach the plug-in with the next block. */
    void prepareHosted (juce::AudioPluginInstance& plugin, double sampleRate, int blockSize);

    /** Processes `signal` in place, in blocks of blockSize samples (the last
        one shorter), as a host's render loop does. */
    void renderInBlocks (juce::AudioPluginInstance& plugin, juce::AudioBuffer<float>& signal, int blockSize);

    /** Processes one silent block, then lets the message thread run for a
        while, as it would in a host between blocks: JUCE's LV2 host passes
        parameter values and learns the latency only inside a block, its VST3
        host hears of a new latency on the message thread, and the plug-in's
        own timer moves host values into its tree there. */
    void settle (juce::AudioPluginInstance& plugin, int blockSize);

    /** How long a host test waits for what a hosted plug-in or its window
        does in answer: far longer than it takes on an idle machine (well
        under a second), so that a busy one still gets there. */
    constexpr int hostWaitMilliseconds = 20000;

    /** Processes silent blocks and runs the host's message loop between
        them, as a host does while it plays, until `condition` holds or
        `timeoutMilliseconds` have passed: values, gestures and news of a
        changed state travel between a hosted plug-in and its host only so.
        Returns whether the condition held. Message thread. */
    bool settleUntil (juce::AudioPluginInstance& plugin, int blockSize, const std::function<bool()>& condition,
                      int timeoutMilliseconds = hostWaitMilliseconds);

    /** Runs the host's message loop for a while. */
    void pump (int milliseconds);

    /** Runs the host's message loop until every message posted before this
        call, and every one that the window events already on their way post
        in turn, has run: JUCE's LV2 host answers window events with messages
        that hold a bare pointer to its editor, which must run before the
        editor goes. */
    void runPendingMessages();

    /** A hosted editor in a window of its own, as a host shows it, closed
        again when this goes. */
    struct ShownEditor
    {
        explicit ShownEditor (juce::AudioPluginInstance& plugin);
        ~ShownEditor();

        std::unique_ptr<juce::AudioProcessorEditor> editor;
    };

    /** The latency the instance reports once it has settled. */
    int latencyAfterFirstBlock (juce::AudioPluginInstance& plugin, int blockSize);

    /** Stereo test signal: independent white noise on each channel, amplitude
        0.3, preceded by `leadIn` samples of silence, from a fixed seed. */
    juce::AudioBuffer<float> makeNoise (int leadIn, int length, int seed = 1);

    /** Power in [lowHz, highHz] of one channel from `start` on, averaged over
        Hann-windowed segments of 4096 samples (relative units). */
    double bandPower (const juce::AudioBuffer<float>& signal, int channel, int start,
                      double sampleRate, double lowHz, double highHz);
} // namespace quorlin::test
