#include "QuorlinAudioProcessor.h"

#include "QuorlinIdentifiers.h"
#include "QuorlinRanges.h"

#include "core/GlobalRanges.h"
#include "core/Identifiers.h"
#include "core/StateFormat.h"
#include "core/ValueText.h"
#include "dsp/FastMath.h"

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
    blockSize = samplesPerBlock;
    hostRate = sampleRate;
}

void QuorlinAudioProcessor::processAudio (juce::AudioBuffer<float>& buffer, juce::MidiBuffer&)
{
    const auto sampleRate = getSampleRate();

    if (sampleRate > 0.0)
        runningTime += buffer.getNumSamples() / sampleRate;
}

void QuorlinAudioProcessor::bypassRampFinished()
{
    if (softBypass.rampRemaining <= 0.0 && softBypass.processedGain == 0.0)
        prepareProcessing (hostRate, blockSize);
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

    paramsTree.setProperty (hvk::id::timestamp, runningTime, nullptr);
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
