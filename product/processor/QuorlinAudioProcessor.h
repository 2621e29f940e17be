#pragma once

#include "core/PluginProcessor.h"

/** Quorlin's audio processor: the codec-residual effect on the framework's
    processor base. */
class QuorlinAudioProcessor : public hvk::PluginProcessor
{
public:
    /** Host parameters the processor binds, in host order. */
    static constexpr int numHostParams = 15;

    QuorlinAudioProcessor();
    ~QuorlinAudioProcessor() override;

    void releaseResources() override {}

    double getTailLengthSeconds() const override { return 0.0; }

    juce::AudioProcessorEditor* createEditor() override { return nullptr; }
    bool hasEditor() const override { return false; }

    bool isBusesLayoutSupported (const BusesLayout& layouts) const override;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (QuorlinAudioProcessor)
};
