#include "processor/QuorlinAudioProcessor.h"

#include "editor/QuorlinGUI.h"

#include "processor/QuorlinIdentifiers.h"
#include "processor/QuorlinRanges.h"

#include "core/GlobalRanges.h"
#include "core/Identifiers.h"
#include "core/StateFormat.h"
#include "core/ValueText.h"
#include "dsp/FastMath.h"

#include <algorithm>
#include <cmath>

namespace
{
    constexpr double defaultResolution = 75.0; // percent
    constexpr double defaultGain = -6.0;       // dB
} // namespace

QuorlinAudioProcessor::QuorlinAudioProcessor()
    : hvk::PluginProcessor (numHostParams)
{
    saveStateAsXml = true;
    undoManager.setMaxNumberOfStoredUnits (100000000, 1000);

    codec = std::make_unique<CodecResidualExtractor>();
    codec->prepare (48000.0);

    gainRamp = std::make_unique<GainRamp>();

    equalizer = std::make_unique<hvk::EqualizerController>();
    equalizer->prepare (512, 44100.0);
    equalizer->redesign();

    analyzerController = std::make_unique<AnalyzerController>();

    rateConverter = std::make_unique<RateConverter>();

    setupData();

    // Another process may have changed the settings since this one read them.
    if (globalSettings != nullptr)
        globalSettings->reloadSettingsFile();

    initialiseState();

    constructed.store (true, std::memory_order_release);
}

QuorlinAudioProcessor::~QuorlinAudioProcessor()
{
    // Nothing on the message thread may meet a half-destroyed product.
    beginTeardown();
}

//==============================================================================
void QuorlinAudioProcessor::setupData()
{
    namespace id = hvk::id;

    paramsData = hvk::DataTree (paramsTree, nullptr);

    paramsTree.setProperty (id::progname, "Init", nullptr);
    paramsTree.setProperty (id::presetdesc, "Click to edit this preset description.", nullptr);
    paramsTree.setProperty (id::bypass, false, nullptr);
    bindHostParam (paramsTree, id::bypass, hvk::pr::onOff, "Bypass", "Bypass", bypassParam);

    paramsTree.setProperty (id::timestamp, 0.0, nullptr);

    paramsData.initProperty (quorlin::id::resolution, defaultResolution, [this] (const juce::var& value) { onResolutionChanged (value); });
    bindHostParam (paramsTree, quorlin::id::resolution, hvk::pr::percent, "Resolution", "Reso", resolutionParam);

    paramsData.initProperty (id::gain, defaultGain, [this] (const juce::var& value) { onGainChanged (value); });
    bindHostParam (paramsTree, id::gain, quorlin::bandGainRange, "Master Gain", "MastGain", gainParam);

    paramsTree.setProperty (quorlin::id::listenmasked, false, nullptr);
    bindHostParam (paramsTree, quorlin::id::listenmasked, hvk::pr::onOff, "Listen Delta", "ListDelt", listenParam);

    auto analyzerTree = AnalyzerController::createAnalyzerNode();
    analyzerController->attachTree (analyzerTree);
    pluginData.appendChild (analyzerTree, nullptr);

    juce::ValueTree eqTree (id::eq);
    equalizer->attachTree (eqTree);
    bindBandParameters (eqTree);
    pluginData.appendChild (eqTree, nullptr);

    // The callbacks above ran while the parameters were still being bound, so
    // the target they left reflects a half-bound set; start from the values
    // the parameters now show.
    updateMakeupTarget();
}

void QuorlinAudioProcessor::bindBandParameters (juce::ValueTree& eqTree)
{
    std::array<hvk::HostParam*, numBands> bandParams {};

    for (int band = 0; band < numBands; ++band)
    {
        const auto& bandId = *quorlin::id::bandGainIds[static_cast<size_t> (band)];
        eqTree.setProperty (bandId, 0.0, nullptr);

        const auto text = quorlin::bandText (frequencyRange, quorlin::bandCentreFrequencies[static_cast<size_t> (band + 1)]);
        bandParams[static_cast<size_t> (band)] = bindHostParam (eqTree, bandId, quorlin::bandGainRange, text + " Gain", text + "Gn", firstBandParam + band);
    }

    equalizer->bindBandParameters (bandParams);
}

//==============================================================================
double QuorlinAudioProcessor::getTailLengthSeconds() const
{
    const auto sampleRate = getSampleRate();

    // Hosts may ask before the first prepare, when there is no rate yet.
    if (! (sampleRate > 0.0))
        return 0.0;

    return 2.0 * getLatencySamples() / sampleRate;
}

juce::AudioProcessorParameter* QuorlinAudioProcessor::getBypassParameter() const
{
    return hostParams.empty() ? nullptr : hostParams.front();
}

juce::AudioProcessorEditor* QuorlinAudioProcessor::createEditor()
{
    auto editor = QuorlinGUI::createScaledEditor (*this);

    // Latency, parameter info and program: the host refreshes what it shows.
    notifyHostDisplay();

    return editor.release();
}

bool QuorlinAudioProcessor::hasEditor() const
{
    return true;
}

bool QuorlinAudioProcessor::isBusesLayoutSupported (const BusesLayout& layouts) const
{
    if (layouts.inputBuses.isEmpty() || layouts.outputBuses.isEmpty())
        return false;

    const auto inputs = layouts.getMainInputChannelSet().size();
    const auto outputs = layouts.getMainOutputChannelSet().size();

    return (inputs == 1 || inputs == 2) && inputs == outputs;
}

//==============================================================================
void QuorlinAudioProcessor::prepareProcessing (double sampleRate, int samplesPerBlock)
{
    // The settings live in the tree, which belongs to the message thread; a
    // host may prepare on any thread, so the rate comes from its mirror.
    analysisRate = AnalyzerController::analysisRateFor (static_cast<double> (getGuiRateSetting()));

    configureEngine (sampleRate, samplesPerBlock);
}

void QuorlinAudioProcessor::configureEngine (double sampleRate, int samplesPerBlock)
{
    blockSize = std::max (1, samplesPerBlock);
    hostRate = sampleRate;

    const auto internalRate = RateConverter::internalRateFor (sampleRate);
    const auto ratio = internalRate > 0.0 ? sampleRate / internalRate : 1.0;

    rateConverter->prepare (sampleRate, internalRate, blockSize);
    codec->prepare (internalRate);
    gainRamp->prepare (internalRate);
    // The filter runs at the internal rate, on the internal block.
    equalizer->prepare ((int) std::ceil (blockSize / ratio), internalRate);
    analyzerController->prepare (sampleRate, analysisRate);

    const auto latency = (int) (ratio * (equalizer->getLatency() + codec->getLatency()) + 0.5) + rateConverter->getLatency();

    mixBuffer.setSize (2, blockSize, false, false, true);
    processedBuffer.setSize (2, blockSize, false, false, true);

    listenLength = (float) std::max (1, (int) (std::max (sampleRate, 1.0) * 0.05 + 0.5));
    const auto listenGoal = listenParameterTarget();
    if (listenGoal != listenTarget)
    {
        listenTarget = listenGoal;
        listenStep = (listenGoal - listenCurrent) / listenLength;
    }
    listenCurrent = listenTarget;
    listenRemaining = 0.0f;

    if (getLatencySamples() != latency)
        setLatencySamples (latency);
}

float QuorlinAudioProcessor::listenParameterTarget() const noexcept
{
    return hostParams.size() > (size_t) listenParam && hostParams[(size_t) listenParam]->value != 0.0f ? 1.0f : 0.0f;
}

void QuorlinAudioProcessor::processAudio (juce::AudioBuffer<float>& buffer, juce::MidiBuffer&) noexcept
{
    const auto numChannels = std::min (buffer.getNumChannels(), 2);
    const auto numSamples = buffer.getNumSamples();

    // The road never hands over more than the prepared block, so these keep
    // their memory.
    mixBuffer.setSize (numChannels, numSamples, false, false, true);
    processedBuffer.setSize (numChannels, numSamples, false, false, true);

    const auto internalCount = rateConverter->toInternal (buffer, numSamples);

    // The road's dry copy of this block, already delayed by the latency: the
    // dry signal aligned with the processed path.
    const auto& dry = softBypass.dryBuffer;
    jassert (dry.getNumChannels() >= numChannels && dry.getNumSamples() == numSamples);

    auto& internal = rateConverter->getInternalBuffer();
    codec->process (internal.getArrayOfWritePointers(), numChannels, internalCount);
    gainRamp->apply (internal, numChannels, internalCount);

    equalizer->redesignIfDue (internalCount);
    for (int c = 0; c < numChannels; ++c)
        equalizer->process (c, internal.getWritePointer (c), internalCount);

    // When the next block of the same length will complete a codec frame, it
    // gets the least of the filter's work: most of it is done here.
    if (codec->samplesToFrameEnd() <= internalCount)
        equalizer->prepareNextCompletions();

    rateConverter->toHost (processedBuffer, numSamples);

    for (int c = 0; c < numChannels; ++c)
        juce::FloatVectorOperations::add (mixBuffer.getWritePointer (c), dry.getReadPointer (c), processedBuffer.getReadPointer (c), numSamples);

    // The block that completed a codec frame carries enough: an analysis due
    // in it waits for the next block.
    analyzerController->feed (dry, mixBuffer, numSamples, ! codec->completedFrame());

    applyListenCrossfade (buffer, numChannels, numSamples);

    const auto sampleRate = getSampleRate();
    if (sampleRate > 0.0)
        runningTime.store (runningTime.load (std::memory_order_relaxed) + numSamples * (1.0 / sampleRate),
                           std::memory_order_relaxed);
}

void QuorlinAudioProcessor::applyListenCrossfade (juce::AudioBuffer<float>& buffer, int numChannels, int numSamples) noexcept
{
    const auto goal = listenParameterTarget();
    if (goal != listenTarget)
    {
        listenTarget = goal;
        listenStep = (goal - listenCurrent) / listenLength;
        listenRemaining = listenLength;
    }

    if (listenRemaining > 0.0f)
    {
        for (int i = 0; i < numSamples; ++i)
        {
            if (listenRemaining > 0.0f)
            {
                listenRemaining -= 1.0f;
                listenCurrent = listenTarget - listenRemaining * listenStep;
            }

            const auto g = listenCurrent;
            for (int c = 0; c < numChannels; ++c)
                buffer.getWritePointer (c)[i] = mixBuffer.getSample (c, i) * (1.0f - g) + processedBuffer.getSample (c, i) * g;
        }
        return;
    }

    const auto& source = listenCurrent == 1.0f ? processedBuffer : mixBuffer;
    for (int c = 0; c < numChannels; ++c)
        buffer.copyFrom (c, 0, source, c, 0, numSamples);
}

void QuorlinAudioProcessor::bypassRampFinished()
{
    // Fully bypassed now: clear every DSP state so that leaving bypass starts
    // from silence. Runs on the render thread, so it must neither allocate
    // (rates and sizes are unchanged, so nothing is resized) nor touch the tree.
    if (softBypass.rampRemaining <= 0.0 && softBypass.processedGain == 0.0)
        configureEngine (hostRate, blockSize);
}

//==============================================================================
void QuorlinAudioProcessor::stripRuntimeState (juce::ValueTree& state)
{
    hvk::PluginProcessor::stripRuntimeState (state);

    auto analyzerTree = state.getChildWithName (quorlin::id::analyzer);

    if (! analyzerTree.isValid())
        return;

    analyzerTree.removeProperty (hvk::id::timestamp, nullptr);
    analyzerTree.removeChild (analyzerTree.getChildWithName (quorlin::id::analyzerresult), nullptr);
}

bool QuorlinAudioProcessor::isStateCompatible (const juce::ValueTree& state)
{
    return hvk::versionToInt (state[hvk::id::version].toString()) <= hvk::versionToInt (newestReadableVersion);
}

void QuorlinAudioProcessor::timerTick()
{
    // The base starts the timer, and a plug-in's message thread may tick it
    // while the constructor still builds the tree on the host's thread.
    if (! constructed.load (std::memory_order_acquire))
        return;

    hvk::PluginProcessor::timerTick();

    paramsTree.setProperty (hvk::id::timestamp, runningTime.load (std::memory_order_relaxed), nullptr);
    analyzerController->followEditors (editorsOpenCount.load (std::memory_order_relaxed));
    analyzerController->publish (paramsTree);
}

//==============================================================================
void QuorlinAudioProcessor::onResolutionChanged (const juce::var& value)
{
    updateMakeupTarget();
    codec->setResolution (static_cast<float> (static_cast<double> (value)));
}

void QuorlinAudioProcessor::onGainChanged (const juce::var&)
{
    updateMakeupTarget();
}

float QuorlinAudioProcessor::currentParamValue (int index) const noexcept
{
    const auto* param = hostParams[static_cast<size_t> (index)];

    // The tree holds the new value before every parameter has heard of it.
    const auto property = hvk::narrowToFloat (static_cast<double> (param->tree.getProperty (param->id)));
    return param->range->constrain (property, param->value);
}

float QuorlinAudioProcessor::computeMakeupTarget() const noexcept
{
    const auto numParams = static_cast<int> (hostParams.size());

    const auto gainTerm = numParams > gainParam ? hvk::dB2lin (currentParamValue (gainParam)) : 1.0f;
    const auto resolutionTerm = hvk::dB2lin (numParams > resolutionParam ? 0.2f * currentParamValue (resolutionParam) - 20.0f
                                                                         : -20.0f);
    return gainTerm * resolutionTerm;
}

void QuorlinAudioProcessor::updateMakeupTarget() noexcept
{
    gainRamp->setTarget (computeMakeupTarget());
}

// The plug-in wrappers' entry point: one processor per plug-in instance.
juce::AudioProcessor* JUCE_CALLTYPE createPluginFilter()
{
    return new QuorlinAudioProcessor();
}
