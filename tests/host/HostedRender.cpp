#include "host/HostedRender.h"

#include "support/DisplayConnection.h"
#include "support/FocusedWindow.h"

#include <cmath>
#include <memory>
#include <vector>

namespace quorlin::test
{
    juce::AudioProcessorParameter* ownParameter (juce::AudioPluginInstance& plugin, PluginFormatKind kind, int index)
    {
        const auto& all = plugin.getParameters();

        if (kind == PluginFormatKind::vst3)
            return juce::isPositiveAndBelow (index, all.size()) ? all[index] : nullptr;

        for (auto* param : all)
        {
            const auto* hosted = dynamic_cast<juce::HostedAudioProcessorParameter*> (param);

            if (hosted == nullptr)
                continue;

            const auto id = hosted->getParameterID();
            const auto suffix = id.fromLastOccurrenceOf (":param", false, false);

            if (id.contains (":param") && suffix.isNotEmpty() && suffix.containsOnly ("0123456789") && suffix.getIntValue() == index)
                return param;
        }

        return nullptr;
    }

    std::vector<float> ownValues (juce::AudioPluginInstance& plugin, PluginFormatKind kind)
    {
        std::vector<float> values;
        for (int i = 0; i < numOwnParams; ++i)
        {
            auto* param = ownParameter (plugin, kind, i);
            values.push_back (param != nullptr ? param->getValue() : -1.0f);
        }
        return values;
    }

    void prepareHosted (juce::AudioPluginInstance& plugin, double sampleRate, int blockSize)
    {
        // JUCE's VST3 host skips a prepare while active at the rate and block
        // size it already knows, which setPlayConfigDetails has just set.
        plugin.releaseResources();
        plugin.setPlayConfigDetails (2, 2, sampleRate, blockSize);
        plugin.prepareToPlay (sampleRate, blockSize);
    }

    void pump (int milliseconds)
    {
        juce::MessageManager::getInstance()->runDispatchLoopUntil (milliseconds);
    }

    bool settleUntil (juce::AudioPluginInstance& plugin, int blockSize, const std::function<bool()>& condition,
                      int timeoutMilliseconds)
    {
        juce::AudioBuffer<float> silence (2, blockSize);
        juce::MidiBuffer midi;
        auto lastBlock = juce::Time::getMillisecondCounter();

        return hvk::test::pumpMessagesUntil (
            [&] {
                if (condition())
                    return true;

                // About as often as a host at 48 kHz asks for such blocks.
                if (juce::Time::getMillisecondCounter() - lastBlock >= 5)
                {
                    silence.clear();
                    plugin.processBlock (silence, midi);
                    midi.clear();
                    lastBlock = juce::Time::getMillisecondCounter();
                }

                return condition();
            },
            timeoutMilliseconds);
    }

    void runPendingMessages()
    {
        // Messages run in the order they were posted, so a marker posted now
        // runs after every earlier one; a second marker, after whatever the
        // window events read in the meantime posted.
        for (int round = 0; round < 2; ++round)
        {
            auto ran = std::make_shared<bool> (false);
            juce::MessageManager::callAsync ([ran] { *ran = true; });
            hvk::test::pumpMessagesUntil ([ran] { return *ran; }, hostWaitMilliseconds);
        }
    }

    ShownEditor::ShownEditor (juce::AudioPluginInstance& plugin)
    {
        // Without a display the host's embedding would crash; the test then
        // finds no editor and says so.
        if (! ensureDisplayConnection())
            return;

        editor.reset (plugin.createEditorIfNeeded());

        if (editor != nullptr)
        {
            editor->setVisible (true);
            editor->addToDesktop (juce::ComponentPeer::windowIsTemporary);
        }
    }

    ShownEditor::~ShownEditor()
    {
        if (editor == nullptr)
            return;

        // JUCE 7's LV2 host embeds the plug-in's window and answers a resize
        // of it with a message that holds a bare pointer to the embedding
        // component: let such messages run while it lives.
        // Those messages follow X events that the server sends as it gets to
        // them, and nothing tells when the last one has come: give them a
        // while after the window has gone, then run what they posted.
        editor->removeFromDesktop();
        runPendingMessages();
        pump (400);
        runPendingMessages();
    }

    void renderInBlocks (juce::AudioPluginInstance& plugin, juce::AudioBuffer<float>& signal, int blockSize)
    {
        juce::MidiBuffer midi;

        for (int start = 0; start < signal.getNumSamples(); start += blockSize)
        {
            const auto n = std::min (blockSize, signal.getNumSamples() - start);
            juce::AudioBuffer<float> block (signal.getArrayOfWritePointers(), signal.getNumChannels(), start, n);
            plugin.processBlock (block, midi);
            midi.clear();
        }
    }

    void settle (juce::AudioPluginInstance& plugin, int blockSize)
    {
        juce::AudioBuffer<float> silence (2, blockSize);
        silence.clear();
        juce::MidiBuffer midi;
        plugin.processBlock (silence, midi);

        // Longer than the plug-in's slowest timer period at its default redraw rate.
        juce::MessageManager::getInstance()->runDispatchLoopUntil (150);
    }

    int latencyAfterFirstBlock (juce::AudioPluginInstance& plugin, int blockSize)
    {
        settle (plugin, blockSize);
        return plugin.getLatencySamples();
    }

    juce::AudioBuffer<float> makeNoise (int leadIn, int length, int seed)
    {
        juce::AudioBuffer<float> signal (2, leadIn + length);
        signal.clear();
        juce::Random random (seed);

        for (int c = 0; c < 2; ++c)
            for (int i = leadIn; i < leadIn + length; ++i)
                signal.setSample (c, i, 0.3f * (2.0f * random.nextFloat() - 1.0f));

        return signal;
    }

    double bandPower (const juce::AudioBuffer<float>& signal, int channel, int start,
                      double sampleRate, double lowHz, double highHz)
    {
        constexpr int segment = 4096;
        const auto* samples = signal.getReadPointer (channel);
        const auto firstBin = (int) std::ceil (lowHz * segment / sampleRate);
        const auto lastBin = (int) std::floor (highHz * segment / sampleRate);

        std::vector<double> window ((size_t) segment);
        for (int i = 0; i < segment; ++i)
            window[(size_t) i] = 0.5 - 0.5 * std::cos (2.0 * juce::MathConstants<double>::pi * i / segment);

        double total = 0.0;
        int segments = 0;

        for (int s = start; s + segment <= signal.getNumSamples(); s += segment / 2, ++segments)
        {
            for (int bin = firstBin; bin <= lastBin; ++bin)
            {
                // Goertzel on the Hann-windowed segment.
                const auto coefficient = 2.0 * std::cos (2.0 * juce::MathConstants<double>::pi * bin / segment);
                double previous = 0.0, beforePrevious = 0.0;

                for (int i = 0; i < segment; ++i)
                {
                    const auto current = window[(size_t) i] * samples[s + i] + coefficient * previous - beforePrevious;
                    beforePrevious = previous;
                    previous = current;
                }

                total += previous * previous + beforePrevious * beforePrevious - coefficient * previous * beforePrevious;
            }
        }

        return segments > 0 ? total / segments : 0.0;
    }
} // namespace quorlin::test
