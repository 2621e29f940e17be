// Loads of typical outside files through the readers that take them: a
// session state as the processor writes it, the settings file a new instance
// reads, a shipped colour scheme chosen on the settings page, and the list of
// schemes that page shows.
#include "core/GlobalSettings.h"
#include "core/StateFormat.h"
#include "gui/look/ColorScheme.h"
#include "processor/QuorlinAudioProcessor.h"

#include <benchmark/benchmark.h>

namespace
{
    juce::MemoryBlock typicalState()
    {
        static const auto bytes = [] {
            const juce::ScopedJuceInitialiser_GUI juce;
            QuorlinAudioProcessor processor;
            juce::MemoryBlock state;
            processor.getStateInformation (state);
            return state;
        }();
        return bytes;
    }

    void StateReaderLoad (benchmark::State& state)
    {
        const auto bytes = typicalState();

        for (auto _ : state)
            benchmark::DoNotOptimize (hvk::parseStateBytes (bytes.getData(), bytes.getSize()));

        state.SetBytesProcessed (static_cast<int64_t> (state.iterations()) * static_cast<int64_t> (bytes.getSize()));
    }
    BENCHMARK (StateReaderLoad);

    void SettingsReaderLoad (benchmark::State& state)
    {
        const auto file = hvk::GlobalSettings::getSettingsFileLocation();
        const juce::File typical (QUORLIN_SOURCE_DIR "/tests/fuzz/corpus/settings/real-settings");
        typical.copyFileTo (file);

        for (auto _ : state)
            benchmark::DoNotOptimize (hvk::GlobalSettings::createSettingsFile());

        file.deleteFile();
    }
    BENCHMARK (SettingsReaderLoad);

    void ColorSchemeReaderLoad (benchmark::State& state)
    {
        const auto folder = juce::File::createTempFile ("schemes");
        folder.createDirectory();
        juce::File (QUORLIN_SOURCE_DIR "/resources/ColorSchemes/dark.xml").copyFileTo (folder.getChildFile ("dark.xml"));

        hvk::ColorScheme scheme (folder);
        for (auto _ : state)
            benchmark::DoNotOptimize (scheme.loadScheme ("dark"));

        folder.deleteRecursively();
    }
    BENCHMARK (ColorSchemeReaderLoad);

    // The settings page lists the schemes at every showing, and only those
    // that load: each file is read and parsed. Folders of 2 (the shipped
    // ones) to 256 schemes.
    void ColorSchemeListing (benchmark::State& state)
    {
        const auto folder = juce::File::createTempFile ("schemes");
        folder.createDirectory();
        const juce::File dark (QUORLIN_SOURCE_DIR "/resources/ColorSchemes/dark.xml");
        for (int i = 0; i < state.range (0); ++i)
            dark.copyFileTo (folder.getChildFile ("scheme " + juce::String (i) + ".xml"));

        hvk::ColorScheme scheme (folder);
        for (auto _ : state)
        {
            juce::StringArray names;
            benchmark::DoNotOptimize (scheme.listSchemes (names));
        }

        state.SetItemsProcessed (static_cast<int64_t> (state.iterations()) * state.range (0));
        folder.deleteRecursively();
    }
    BENCHMARK (ColorSchemeListing)->Arg (2)->Arg (32)->Arg (256);
} // namespace
