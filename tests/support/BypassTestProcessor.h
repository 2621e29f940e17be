#pragma once

// A small processor on the framework's base with a bypass parameter of its
// own, a latency the test chooses and a processing that is easy to tell apart
// from the dry signal. Shared by the block-road tests and the allocation test.
#include "core/PluginProcessor.h"

#include <functional>
#include <utility>
#include <vector>

namespace quorlin::test
{
    class BypassTestProcessor : public hvk::PluginProcessor
    {
    public:
        BypassTestProcessor()
            : hvk::PluginProcessor (0)
        {
            bypass = new juce::AudioParameterBool ({ "bypass", 1 }, "Bypass", false);
            addParameter (bypass);

            pieceLengths.reserve (4096);
            midiSeen.reserve (64);

            // The tests render float and double blocks alike.
            setProcessingPrecision (doublePrecision);
        }

        bool supportsDoublePrecisionProcessing() const override { return true; }

        void releaseResources() override {}
        juce::AudioProcessorEditor* createEditor() override { return nullptr; }
        bool hasEditor() const override { return false; }
        double getTailLengthSeconds() const override { return 0.0; }

        juce::AudioProcessorParameter* getBypassParameter() const override { return hostSeesBypass ? bypass : nullptr; }
        juce::AudioProcessorParameter* getOwnBypassParameter() const override { return bypass; }

        void setBypass (bool on) { bypass->setValueNotifyingHost (on ? 1.0f : 0.0f); }
        bool isBypassOn() const { return bypass->get(); }

        void prepareProcessing (double, int samplesPerBlock) override
        {
            preparedBlockSize = samplesPerBlock;
            filterState[0] = filterState[1] = 0.0;
            setLatencySamples (latencyToReport);
        }

        void processAudio (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi) override { process (buffer, midi); }
        void processAudioDouble (juce::AudioBuffer<double>& buffer, juce::MidiBuffer& midi) override { process (buffer, midi); }

        void bypassRampFinished() override { ++rampsFinished; }

        /** What processAudio does to a block. */
        enum class Processing
        {
            silence,  // processed signal is 0: the output shows the dry weight alone
            constant, // every sample becomes `constantValue`
            lowPass,  // a one-pole filter whose state runs across blocks
        };

        /** False hides the bypass parameter from the host, as the LV2 build
            does: the host then bypasses through processBlockBypassed while
            the parameter stays the plug-in's own switch. */
        bool hostSeesBypass = true;

        Processing processing = Processing::lowPass;
        double constantValue = 0.25;
        int latencyToReport = 0;

        int preparedBlockSize = -1;
        int hookCalls = 0;
        int rampsFinished = 0;
        bool recording = true;
        std::vector<int> pieceLengths;
        std::vector<std::pair<int, int>> midiSeen; // (piece index, sample position)
        std::vector<double> inputSeen;             // channel 0 of the last block the hook saw

    private:
        template <typename SampleType>
        void process (juce::AudioBuffer<SampleType>& buffer, juce::MidiBuffer& midi)
        {
            if (recording)
            {
                for (const auto event : midi)
                    midiSeen.emplace_back (static_cast<int> (pieceLengths.size()), event.samplePosition);

                pieceLengths.push_back (buffer.getNumSamples());
                inputSeen.assign (buffer.getReadPointer (0), buffer.getReadPointer (0) + buffer.getNumSamples());
            }

            ++hookCalls;

            for (int c = 0; c < buffer.getNumChannels(); ++c)
            {
                auto* samples = buffer.getWritePointer (c);
                auto& state = filterState[c & 1];

                for (int i = 0; i < buffer.getNumSamples(); ++i)
                {
                    switch (processing)
                    {
                        case Processing::silence: samples[i] = 0; break;
                        case Processing::constant: samples[i] = static_cast<SampleType> (constantValue); break;
                        case Processing::lowPass:
                            state += 0.1 * (static_cast<double> (samples[i]) - state);
                            samples[i] = static_cast<SampleType> (state);
                            break;
                    }
                }
            }
        }

        juce::AudioParameterBool* bypass = nullptr;
        double filterState[2] {};
    };

    /** Two channels of signal: channel 1 is channel 0 scaled by -0.5, so a
        swapped or shared channel shows. */
    template <typename SampleType>
    struct Stereo
    {
        std::vector<SampleType> left, right;
    };

    /** Pseudo-random samples in -1..1 that are all normal numbers, so that
        sanitising leaves them exactly as they are. */
    template <typename SampleType>
    std::vector<SampleType> makeNoise (int numSamples, juce::int64 seed = 1)
    {
        juce::Random random (seed);
        std::vector<SampleType> samples (static_cast<size_t> (numSamples));
        for (auto& s : samples)
            s = static_cast<SampleType> (random.nextDouble() * 1.8 - 0.9 + 0.05);
        return samples;
    }

    /** Runs `input` (channel 1 derived as above) through the processor in host
        blocks of blockSize samples; beforeBlock is told each block's first
        sample. A block for which hostBypasses (told the same) answers true
        goes to processBlockBypassed, as a host's own bypass sends it. */
    template <typename SampleType>
    Stereo<SampleType> render (juce::AudioProcessor& processor, const std::vector<SampleType>& input, int blockSize,
                               const std::function<void (int)>& beforeBlock = {},
                               const std::function<bool (int)>& hostBypasses = {})
    {
        const auto total = static_cast<int> (input.size());
        Stereo<SampleType> output { std::vector<SampleType> (input.size()), std::vector<SampleType> (input.size()) };
        juce::AudioBuffer<SampleType> buffer (2, blockSize);
        juce::MidiBuffer midi;

        for (int start = 0; start < total; start += blockSize)
        {
            const auto length = std::min (blockSize, total - start);
            buffer.setSize (2, length, false, false, true);

            for (int i = 0; i < length; ++i)
            {
                buffer.setSample (0, i, input[static_cast<size_t> (start + i)]);
                buffer.setSample (1, i, static_cast<SampleType> (-0.5) * input[static_cast<size_t> (start + i)]);
            }

            if (beforeBlock)
                beforeBlock (start);

            if (hostBypasses && hostBypasses (start))
                processor.processBlockBypassed (buffer, midi);
            else
                processor.processBlock (buffer, midi);

            for (int i = 0; i < length; ++i)
            {
                output.left[static_cast<size_t> (start + i)] = buffer.getSample (0, i);
                output.right[static_cast<size_t> (start + i)] = buffer.getSample (1, i);
            }
        }

        return output;
    }
} // namespace quorlin::test
