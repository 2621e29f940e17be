#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include <memory>
#include <string>

namespace quorlin::test
{
    enum class PluginFormatKind
    {
        vst3,
        lv2
    };

    std::string formatName (PluginFormatKind kind);

    /** Loads the built Quorlin bundle of the given format at 48 kHz, 512
        samples; null with a reason in `error` when it cannot be loaded. */
    std::unique_ptr<juce::AudioPluginInstance> loadQuorlin (PluginFormatKind kind, juce::String& error);
} // namespace quorlin::test
