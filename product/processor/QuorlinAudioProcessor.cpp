#include "QuorlinAudioProcessor.h"

QuorlinAudioProcessor::QuorlinAudioProcessor()
    : hvk::PluginProcessor (numHostParams)
{
    initialiseState();
}

QuorlinAudioProcessor::~QuorlinAudioProcessor()
{
    beginTeardown();
}

bool QuorlinAudioProcessor::isBusesLayoutSupported (const BusesLayout& layouts) const
{
    const auto input = layouts.getMainInputChannelSet();
    const auto output = layouts.getMainOutputChannelSet();

    const auto monoOrStereo = input == juce::AudioChannelSet::mono() || input == juce::AudioChannelSet::stereo();
    return monoOrStereo && input == output;
}

// The plug-in wrappers' entry point: one processor per plug-in instance.
juce::AudioProcessor* JUCE_CALLTYPE createPluginFilter()
{
    return new QuorlinAudioProcessor();
}
