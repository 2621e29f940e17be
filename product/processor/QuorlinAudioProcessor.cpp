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

    paramsTree.setProperty (id::progname, "Init", nullptr);
    paramsTree.setProperty (id::presetdesc, "Click to edit this preset description.", nullptr);
    paramsTree.setProperty (id::bypass, false, nullptr);
    bindHostParam (paramsTree, id::bypass, hvk::pr::onOff, "Bypass", "Bypass", bypassParam);

    paramsTree.setProperty (id::timestamp, 0.0, nullptr);

    paramsTree.setProperty (QuorlinIdentifiers::resolution, defaultResolution, nullptr);
    bindHostParam (paramsTree, QuorlinIdentifiers::resolution, hvk::pr::percent, "Resolution", "Reso", resolutionParam);

    paramsTree.setProperty (id::gain, defaultGain, nullptr);
    bindHostParam (paramsTree, id::gain, bandGainRange, "Master Gain", "MastGain", gainParam);

    paramsTree.setProperty (QuorlinIdentifiers::listenmasked, false, nullptr);
    bindHostParam (paramsTree, QuorlinIdentifiers::listenmasked, hvk::pr::onOff, "Listen Delta", "ListDelt", listenParam);

    auto analyzerTree = AnalyzerController::createAnalyzerNode();
    analyzerController->attachTree (analyzerTree);
    pluginData.appendChild (analyzerTree, nullptr);

    juce::ValueTree eqTree (id::eq);
    equalizer->attachTree (eqTree);
    bindBandParameters (eqTree);
    pluginData.appendChild (eqTree, nullptr);

    // The engine starts from the values the parameters now show; from here on
    // each block takes them again.
    followHostParameters();
}

void QuorlinAudioProcessor::bindBandParameters (juce::ValueTree& eqTree)
{
    std::array<hvk::HostParam*, numBands> bandParams {};

    for (int band = 0; band < numBands; ++band)
    {
        const auto& bandId = *QuorlinIdentifiers::bandGainIds[static_cast<size_t> (band)];
        eqTree.setProperty (bandId, 0.0, nullptr);

        const auto text = bandText (frequencyRange, bandCentreFrequencies[static_cast<size_t> (band + 1)]);
        bandParams[static_cast<size_t> (band)] = bindHostParam (eqTree, bandId, bandGainRange, text + " Gain", text + "Gn", firstBandParam + band);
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
    // An LV2 plug-in has two bypass controls: its own "Bypass" parameter and
    // the "enabled" port that JUCE's LV2 wrapper adds (lv2:enabled, which
    // hosts such as Ardour drive). When the plug-in names a bypass parameter,
    // the wrapper writes the port's value into it before every block, so the
    // editor's switch is overruled at once and only the host's control
    // counts. Without one, the wrapper calls processBlockBypassed while the
    // port is off, and the parameter stays the plug-in's own.
    if (wrapperType == wrapperType_LV2)
        return nullptr;

    return getOwnBypassParameter();
}

juce::AudioProcessorParameter* QuorlinAudioProcessor::getOwnBypassParameter() const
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

    // Before the codec and the glide are reset, so both start at the values
    // the first block will find.
    followHostParameters();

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

    followHostParameters();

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

    analyzerController->feed (dry, mixBuffer, numSamples);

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

    auto analyzerTree = state.getChildWithName (QuorlinIdentifiers::analyzer);

    if (! analyzerTree.isValid())
        return;

    analyzerTree.removeProperty (hvk::id::timestamp, nullptr);
    analyzerTree.removeChild (analyzerTree.getChildWithName (QuorlinIdentifiers::analyzerresult), nullptr);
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
float QuorlinAudioProcessor::computeMakeupTarget() const noexcept
{
    const auto numParams = static_cast<int> (hostParams.size());

    const auto gainTerm = numParams > gainParam ? hvk::dB2lin (hostParams[(size_t) gainParam]->value) : 1.0f;
    const auto resolutionTerm = hvk::dB2lin (numParams > resolutionParam ? 0.2f * hostParams[(size_t) resolutionParam]->value - 20.0f
                                                                         : -20.0f);
    return gainTerm * resolutionTerm;
}

void QuorlinAudioProcessor::followHostParameters() noexcept
{
    if (hostParams.size() <= (size_t) gainParam)
        return;

    // Whoever moved the value last (the host, an editor edit, a restored
    // state), the parameter holds it by now: the block hears it without
    // waiting for the message thread.
    const float resolution = hostParams[(size_t) resolutionParam]->value;

    if (resolution != codecResolution)
    {
        codecResolution = resolution;
        codec->setResolution (resolution);
    }

    gainRamp->setTarget (computeMakeupTarget());
}

// The plug-in wrappers' entry point: one processor per plug-in instance.
juce::AudioProcessor* JUCE_CALLTYPE createPluginFilter()
{
    return new QuorlinAudioProcessor();
}
