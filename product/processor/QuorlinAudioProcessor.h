#pragma once

#include "processor/AnalyzerController.h"
#include "processor/CodecResidualExtractor.h"
#include "processor/GainRamp.h"
#include "processor/RateConverter.h"

#include "core/PluginProcessor.h"
#include "dsp/EqualizerController.h"

#include <array>
#include <atomic>
#include <limits>
#include <memory>

/** Quorlin's audio processor: the codec-residual effect on the framework's
    processor base.

    Declares the fifteen host parameters on the data tree (bypass, listen,
    resolution, master gain and the eleven band gains), adds the `analyzer`
    and `eq` nodes and owns the engine's DSP objects. Every block or piece
    takes the parameters' current values: listen, the band gains, and the
    makeup gain and codec resolution that follow from gain and resolution. */
class QuorlinAudioProcessor : public hvk::PluginProcessor
{
public:
    /** Host parameters the processor binds, in host order. */
    static constexpr int numHostParams = 15;

    /** Host parameter indices. */
    enum ParamIndex
    {
        bypassParam = 0,
        listenParam = 1,
        resolutionParam = 2,
        gainParam = 3,
        firstBandParam = hvk::EqualizerController::firstBandParameterIndex
    };

    /** Number of equaliser bands (band parameters 4 to 14). */
    static constexpr int numBands = hvk::EqualizerController::numBands;

    /** Saved states are accepted up to this version: the plug-in's own. The
        state's format version is compared with it, so a format change needs a
        plug-in version at least as high. */
    static constexpr const char* newestReadableVersion = JucePlugin_VersionString;

    /** Builds the instance on the thread on which the host creates it. */
    QuorlinAudioProcessor();
    ~QuorlinAudioProcessor() override;

    //==============================================================================
    /** Twice the reported latency, in seconds; 0 before the first prepare. */
    double getTailLengthSeconds() const override;

    /** Host parameter 0, which hosts show as their own bypass switch;
        none in the LV2 build (see the .cpp). */
    juce::AudioProcessorParameter* getBypassParameter() const override;

    /** Host parameter 0, in every format: the editor's enable switch. */
    juce::AudioProcessorParameter* getOwnBypassParameter() const override;

    /** The product's editor in its scaling wrapper, sized by `guiscale`;
        the host owns it. Message thread. */
    juce::AudioProcessorEditor* createEditor() override;
    bool hasEditor() const override;

    /** One main input and one main output, mono or stereo, as many outputs as inputs. */
    bool isBusesLayoutSupported (const BusesLayout& layouts) const override;

    //==============================================================================
    /** Configures the engine for a host rate (Hz) and block size (samples,
        at most 1024): internal rate, converter, codec, gain ramp, equaliser,
        analyzer, dry delays, buffers and listen state, all cleared, and
        reports the latency. Allocates only when a rate or size changed. The
        thread that prepares the processor. */
    void prepareProcessing (double sampleRate, int samplesPerBlock) override;

    /** Render thread, inside the base's block road, whose delayed dry copy
        of the block (softBypass.dryBuffer) is the dry signal; MIDI is ignored. */
    void processAudio (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi) noexcept override;

    /** At the end of a ramp into full bypass, clears every DSP state so that
        leaving bypass starts from silence (render thread). */
    void bypassRampFinished() override;

    /** The base's stripping, then the analyzer's runtime parts (`timestamp`,
        `analyzerresult`), without undo. */
    void stripRuntimeState (juce::ValueTree& state) override;

    void stateMerged (juce::ValueTree&) override {}
    void stateLoaded() override {}

    /** Accepts states whose `version` is not newer than newestReadableVersion. */
    bool isStateCompatible (const juce::ValueTree& state) override;

    /** Message thread: the base's tick, the running time into `params.timestamp`,
        then the analyzer follows the open editors (it exists only while one
        is open) and publishes. */
    void timerTick() override;

    //==============================================================================
    /** The makeup gain (linear) for the current values of host parameters 3
        (gain, dB) and 2 (resolution, percent): gain, lowered by 20 dB at
        resolution 0 and not at all at 100. Reads the parameters' atomics only. */
    float computeMakeupTarget() const noexcept;

    //==============================================================================
    int blockSize = 512;       ///< host block size of the last prepare (samples)
    double hostRate = 44100.0; ///< host sample rate of the last prepare (Hz)
    /** Seconds of audio processed since construction: written by the render
        thread, read by the timer; nothing else depends on its order. */
    std::atomic<double> runningTime { 0.0 };

    juce::AudioBuffer<float> processedBuffer; ///< the processed masked part at the host rate
    juce::AudioBuffer<float> mixBuffer;       ///< dry signal plus processedBuffer

    std::unique_ptr<hvk::EqualizerController> equalizer;    ///< band equaliser of the masked part
    std::unique_ptr<CodecResidualExtractor> codec;          ///< encode and decode pass and residual
    std::unique_ptr<GainRamp> gainRamp;                     ///< makeup gain; target taken from the parameters each block
    std::unique_ptr<AnalyzerController> analyzerController; ///< spectrum analyzer and its tree node
    std::unique_ptr<RateConverter> rateConverter;           ///< host rate to internal rate and back

    float listenCurrent = 0.0f;   ///< listen crossfade gain now (0 normal output, 1 masked part alone)
    float listenTarget = 0.0f;    ///< listen crossfade goal
    float listenStep = 0.0f;      ///< change per sample while ramping
    float listenRemaining = 0.0f; ///< samples left in the ramp
    float listenLength = 1024.0f; ///< ramp length (samples)

private:
    void setupData();

    /** prepareProcessing without reading the settings tree: also the reset at
        the end of a fade into bypass, on the render thread, where rates and
        sizes are unchanged and so nothing allocates. */
    void configureEngine (double sampleRate, int samplesPerBlock);

    /** 1 while host parameter 1 (listen) is on, else 0. Any thread. */
    float listenParameterTarget() const noexcept;

    /** Blends mixBuffer and processedBuffer into the output, gliding over
        listenLength samples after each change of listen. Render thread. */
    void applyListenCrossfade (juce::AudioBuffer<float>& buffer, int numChannels, int numSamples) noexcept;

    /** Analyses per second for the analyzer, from the `guirate` setting at the last host prepare. */
    float analysisRate = 1.0f;
    void bindBandParameters (juce::ValueTree& eqTree);

    /** Hands the current resolution to the codec (when it changed) and the
        makeup gain of the current gain and resolution to the glide. Render
        thread at the top of each block or piece; the preparing or
        constructing thread while no block runs. */
    void followHostParameters() noexcept;

    /** The resolution (percent) last handed to the codec; NaN before the first. */
    float codecResolution = std::numeric_limits<float>::quiet_NaN();

    /** Set once the constructor has finished; the timer does nothing before. */
    std::atomic<bool> constructed { false };

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (QuorlinAudioProcessor)
};
