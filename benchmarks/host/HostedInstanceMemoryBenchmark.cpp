// What each further instance of the built VST3 costs a host: the bundle
// loaded through JUCE's own VST3 hosting classes, as a host loads it, eight
// instances beyond the first made and prepared at 48 kHz stereo, 512-sample
// blocks, a second of audio rendered through each, no editor open. In a
// program of its own, since the plug-in's library is not built to host.
//
// Engine/InstanceMemory counters: bytes_per_instance, the resident memory
// each instance beyond the first adds; heap_per_instance, the same for the
// heap in use. Goal: bytes_per_instance <= 600 kB.
#include <juce_audio_processors/juce_audio_processors.h>

#include <benchmark/benchmark.h>

#include "benchmarks/BenchmarkMeasures.h"

#include <fstream>
#include <malloc.h>
#include <memory>
#include <unistd.h>
#include <vector>

namespace
{
    using benchmarkmeasures::residentBytes;
    using benchmarkmeasures::heapBytesInUse;

    std::unique_ptr<juce::AudioPluginInstance> loadAndRender (juce::VST3PluginFormat& format, const juce::PluginDescription& description)
    {
        juce::String error;
        auto instance = format.createInstanceFromDescription (description, 48000.0, 512, error);
        if (instance == nullptr)
            return nullptr;

        instance->setPlayConfigDetails (2, 2, 48000.0, 512);
        instance->prepareToPlay (48000.0, 512);

        juce::AudioBuffer<float> block (2, 512);
        juce::MidiBuffer midi;
        juce::Random random (3);

        for (int k = 0; k < 48000 / 512; ++k)
        {
            for (int c = 0; c < 2; ++c)
                for (int i = 0; i < 512; ++i)
                    block.setSample (c, i, 0.3f * (random.nextFloat() - 0.5f));

            instance->processBlock (block, midi);
        }

        // Whatever the instance posts to the message thread (latency, parameter values) is delivered.
        juce::MessageManager::getInstance()->runDispatchLoopUntil (50);
        return instance;
    }

    void hostedInstanceMemory (benchmark::State& state)
    {
        constexpr int extraInstances = 8;
        const juce::ScopedJuceInitialiser_GUI juceInitialiser;
        juce::VST3PluginFormat format;
        juce::OwnedArray<juce::PluginDescription> found;
        format.findAllTypesForFile (found, QUORLIN_VST3_BUNDLE);

        if (found.isEmpty())
        {
            state.SkipWithError ("no plug-in in the VST3 bundle");
            return;
        }

        for (auto _ : state)
        {
            std::vector<std::unique_ptr<juce::AudioPluginInstance>> instances;
            instances.push_back (loadAndRender (format, *found.getFirst()));
            const auto withOne = residentBytes();
            const auto heapWithOne = heapBytesInUse();

            for (int i = 0; i < extraInstances; ++i)
                instances.push_back (loadAndRender (format, *found.getFirst()));

            for (const auto& instance : instances)
                if (instance == nullptr)
                    state.SkipWithError ("an instance could not be made");

            state.counters["bytes_per_instance"] = (residentBytes() - withOne) / extraInstances;
            state.counters["heap_per_instance"] = (heapBytesInUse() - heapWithOne) / extraInstances;
        }
    }
} // namespace

BENCHMARK (hostedInstanceMemory)->Name ("Engine/InstanceMemory")->Iterations (1)->Unit (benchmark::kMillisecond);

BENCHMARK_MAIN();
