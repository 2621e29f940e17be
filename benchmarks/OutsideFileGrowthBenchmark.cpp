// How the time to take an outside file grows with what the file holds: a
// session state restored by the processor (XML and binary form) with more and
// more empty siblings or attributes, the settings file a new instance reads
// with more and more keys, and a colour scheme with more and more colours.
// Each is either linear in its size or refused early by the readers' limits.
#include "core/GlobalSettings.h"
#include "gui/look/ColorScheme.h"
#include "processor/QuorlinAudioProcessor.h"

#include <benchmark/benchmark.h>

#include <string>

namespace
{
    const std::string stateStart = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n\r\n"
                                   "<plugindata magic=\"Quorlin\" version=\"0.9.0\" pluginversion=\"1.0.8\"";

    std::string repeated (const std::string& piece, int64_t count)
    {
        std::string text;
        text.reserve (piece.size() * static_cast<size_t> (count));
        for (int64_t i = 0; i < count; ++i)
            text += piece;
        return text;
    }

    std::string xmlStateWithSiblings (int64_t count)
    {
        return stateStart + ">" + repeated ("<a/>", count) + "</plugindata>";
    }

    std::string xmlStateWithAttributes (int64_t count)
    {
        std::string attributes;
        for (int64_t i = 0; i < count; ++i)
            attributes += " a" + std::to_string (i) + "=\"\"";

        return stateStart + attributes + "/>";
    }

    std::string binaryStateWithSiblings (int64_t count)
    {
        juce::ValueTree state ("plugindata");
        state.setProperty ("magic", "Quorlin", nullptr);
        state.setProperty ("version", "0.9.0", nullptr);

        for (int64_t i = 0; i < count; ++i)
            state.appendChild (juce::ValueTree ("a"), nullptr);

        juce::MemoryOutputStream out;
        state.writeToStream (out);
        return std::string (static_cast<const char*> (out.getData()), out.getDataSize());
    }

    /** Restores the state into one processor again and again. */
    void restore (benchmark::State& state, const std::string& bytes)
    {
        const juce::ScopedJuceInitialiser_GUI juce;
        QuorlinAudioProcessor processor;

        for (auto _ : state)
            processor.setStateInformation (bytes.data(), static_cast<int> (bytes.size()));

        state.SetComplexityN (state.range (0));
        state.SetBytesProcessed (static_cast<int64_t> (state.iterations()) * static_cast<int64_t> (bytes.size()));
    }

    void RestoreXmlSiblings (benchmark::State& state) { restore (state, xmlStateWithSiblings (state.range (0))); }
    void RestoreXmlAttributes (benchmark::State& state) { restore (state, xmlStateWithAttributes (state.range (0))); }
    void RestoreBinarySiblings (benchmark::State& state) { restore (state, binaryStateWithSiblings (state.range (0))); }

    void siblingCounts (benchmark::internal::Benchmark* benchmark)
    {
        for (const auto count : { 1000, 2000, 4000, 10000, 20000, 40000, 100000 })
            benchmark->Arg (count);

        benchmark->Unit (benchmark::kMillisecond)->Complexity();
    }

    BENCHMARK (RestoreXmlSiblings)->Apply (siblingCounts);
    BENCHMARK (RestoreXmlAttributes)->Apply (siblingCounts);
    BENCHMARK (RestoreBinarySiblings)->Apply (siblingCounts);

    /** Swallows the line logged for every settings file set aside. */
    class SilentLogger : public juce::Logger
    {
        void logMessage (const juce::String&) override {}
    };

    /** A new instance's start-up read of a settings file with that many keys. */
    void SettingsFileKeys (benchmark::State& state)
    {
        SilentLogger silent;
        juce::Logger::setCurrentLogger (&silent);

        std::string text = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n\n<PROPERTIES>\n";
        for (int64_t i = 0; i < state.range (0); ++i)
            text += "  <VALUE name=\"k" + std::to_string (i) + "\" val=\"1\"/>\n";
        text += "</PROPERTIES>\n";

        const auto file = hvk::GlobalSettings::getSettingsFileLocation();

        for (auto _ : state)
        {
            state.PauseTiming();
            file.getParentDirectory().deleteRecursively();
            file.getParentDirectory().createDirectory();
            file.replaceWithData (text.data(), text.size());
            state.ResumeTiming();

            benchmark::DoNotOptimize (hvk::GlobalSettings::createSettingsFile());
        }

        file.getParentDirectory().deleteRecursively();
        juce::Logger::setCurrentLogger (nullptr);
        state.SetComplexityN (state.range (0));
    }
    BENCHMARK (SettingsFileKeys)->Arg (1024)->Arg (4096)->Arg (16384)->Arg (131072)->Unit (benchmark::kMillisecond)->Complexity();

    /** Loading a scheme with that many colours; 230,000 fill its 1 MiB limit. */
    void ColorSchemeColors (benchmark::State& state)
    {
        const auto folder = juce::File::createTempFile ("schemes");
        folder.createDirectory();

        const auto text = "<colorscheme>" + repeated ("<c/>", state.range (0)) + "</colorscheme>";
        folder.getChildFile ("big.xml").replaceWithData (text.data(), text.size());

        hvk::ColorScheme scheme (folder);
        for (auto _ : state)
            benchmark::DoNotOptimize (scheme.loadScheme ("big"));

        folder.deleteRecursively();
        state.SetComplexityN (state.range (0));
    }
    BENCHMARK (ColorSchemeColors)->Arg (1000)->Arg (10000)->Arg (100000)->Arg (230000)->Unit (benchmark::kMillisecond)->Complexity();
} // namespace
