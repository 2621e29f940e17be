#include "core/PluginProcessor.h"

#include "core/AppDataFolder.h"
#include "core/Identifiers.h"
#include "core/PresetFiles.h"
#include "core/StateFormat.h"
#include "core/Tuning.h"
#include "core/ValueText.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>
#include <mutex>
#include <type_traits>

namespace hvk
{
    void PluginProcessor::prepareToPlay (double sampleRate, int samplesPerBlock)
    {
        // A host that announces no block size may still send blocks: prepare
        // for the largest piece the road cuts, so nothing is sized to nothing
        // and the splitting always makes progress.
        if (samplesPerBlock < 1)
            samplesPerBlock = maxBlockSizeLimit;

        // Pieces hand their events over in midiChunk: room ahead, not on the render thread.
        midiChunk.ensureSize (1024);

        if (samplesPerBlock > maxBlockSizeLimit)
        {
            maxBlockSize = maxBlockSizeLimit;
            prepareToPlay (sampleRate, maxBlockSizeLimit);
            return;
        }

        maxBlockSize = samplesPerBlock;

        // The tree learns these on the message thread.
        preparedSampleRate.store (sampleRate, std::memory_order_relaxed);
        preparedInputs.store (getMainBusNumInputChannels(), std::memory_order_relaxed);
        preparedOutputs.store (getMainBusNumOutputChannels(), std::memory_order_relaxed);
        runtimePropertiesPending.store (true, std::memory_order_release);

        if (callerOwnsLiveTree())
            applyRuntimeProperties();
        else
            messageThreadWork.triggerAsyncUpdate();

        if (getOwnBypassParameter() != nullptr)
            softBypass.prepare (sampleRate, samplesPerBlock, isBypassParameterOn());

        prepareProcessing (sampleRate, samplesPerBlock);

        // Sized after the hook, which reports the product's latency: the
        // render thread then finds the dry path ready for every block.
        const auto numChannels = std::max (getTotalNumInputChannels(), getTotalNumOutputChannels());
        softBypass.reserve (numChannels, maxBlockSize, getLatencySamples(), isUsingDoublePrecision());

        // Wrappers prepare only once their listeners are in place.
        hostCallGate.open();
    }

    void PluginProcessor::releaseResources()
    {
        hostCallGate.close();
    }

    void PluginProcessor::processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi)
    {
        softBypass.setHostBypassing (false);
        processBlockWrapped (buffer, midi);
    }

    void PluginProcessor::processBlock (juce::AudioBuffer<double>& buffer, juce::MidiBuffer& midi)
    {
        softBypass.setHostBypassing (false);
        processBlockWrapped (buffer, midi);
    }

    void PluginProcessor::processBlockBypassed (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi)
    {
        // The bypass parameter's own crossfade applies; without one the host's
        // bypass leaves the block as it is.
        if (getBypassParameter() != nullptr)
        {
            processBlockWrapped (buffer, midi);
        }
        else if (getOwnBypassParameter() != nullptr)
        {
            // A host bypass beside the own switch: crossfade to the delayed
            // dry signal for as long as the host asks, leaving the switch as
            // the user set it.
            softBypass.setHostBypassing (true);
            processBlockWrapped (buffer, midi);
        }
    }

    void PluginProcessor::processBlockBypassed (juce::AudioBuffer<double>& buffer, juce::MidiBuffer& midi)
    {
        if (getBypassParameter() != nullptr)
        {
            processBlockWrapped (buffer, midi);
        }
        else if (getOwnBypassParameter() != nullptr)
        {
            softBypass.setHostBypassing (true);
            processBlockWrapped (buffer, midi);
        }
    }

    template <typename SampleType>
    void PluginProcessor::processBlockWrapped (juce::AudioBuffer<SampleType>& buffer, juce::MidiBuffer& midi) noexcept
    {
        if (buffer.getNumSamples() <= 0)
            return;

        const juce::ScopedNoDenormals noDenormals;

        if (buffer.getNumSamples() > maxBlockSize)
            processInPieces (buffer, midi);
        else
            processPiece (buffer, midi);
    }

    template <typename SampleType>
    void PluginProcessor::processPiece (juce::AudioBuffer<SampleType>& buffer, juce::MidiBuffer& midi) noexcept
    {
        if (softBypass.isInsideBlock())
            processInnerPart (buffer, midi);
        else
            processOuterPart (buffer, midi);
    }

    template <typename SampleType>
    void PluginProcessor::processInPieces (juce::AudioBuffer<SampleType>& buffer, juce::MidiBuffer& midi) noexcept
    {
        const auto numSamples = buffer.getNumSamples();
        auto* const* channels = buffer.getArrayOfWritePointers();

        for (chunkOffset = 0; chunkOffset < numSamples;)
        {
            const auto pieceLength = std::min (maxBlockSize, numSamples - chunkOffset);

            // Refers to the host's samples; below 32 channels the list lives inside the object.
            juce::AudioBuffer<SampleType> piece (channels, buffer.getNumChannels(), chunkOffset, pieceLength);

            midiChunk.clear();
            for (const auto event : midi)
                if (event.samplePosition >= chunkOffset && event.samplePosition < chunkOffset + pieceLength)
                    midiChunk.addEvent (event.data, event.numBytes, event.samplePosition - chunkOffset);

            // Not through processBlock: the host's bypass of this block holds for every piece.
            processPiece (piece, midiChunk);
            chunkOffset += pieceLength;
        }
    }

    template <typename SampleType>
    void PluginProcessor::processOuterPart (juce::AudioBuffer<SampleType>& buffer, juce::MidiBuffer& midi) noexcept
    {
        auto& bypass = softBypass;
        const auto numSamples = buffer.getNumSamples();
        bypass.beginBlock (std::max (0, getLatencySamples()));

        bypass.captureDry (buffer);
        bypass.followBypass (isBypassParameterOn());

        if (static_cast<int> (bypass.rampRemaining) <= 0)
        {
            if (bypass.bypassed)
            {
                bypass.restartResumeCount();
                bypass.replaceWithDry (buffer);
            }
            else
            {
                processBlockWrapped (buffer, midi);
                bypass.countProcessedSamples (numSamples);
            }
        }
        else
        {
            processBlockWrapped (buffer, midi);

            const auto ranForLatencyBefore = bypass.hasRunForLatency();
            bypass.countProcessedSamples (numSamples);

            // Restarted processing yields nothing worth hearing until it has run
            // for its latency: hold the dry signal and the fade until then.
            if (! ranForLatencyBefore)
            {
                bypass.replaceWithDry (buffer);
            }
            else if (bypass.mixCrossfade (buffer))
            {
                bypassRampFinished();

                if (bypass.bypassed)
                    bypass.restartResumeCount();
            }
        }

        bypass.endBlock();
    }

    template <typename SampleType>
    void PluginProcessor::processInnerPart (juce::AudioBuffer<SampleType>& buffer, juce::MidiBuffer& midi) noexcept
    {
        SoftBypass::sanitise (buffer);

        // The hook gets its own view of the samples, so it cannot resize the host's buffer.
        juce::AudioBuffer<SampleType> hookBuffer (buffer.getArrayOfWritePointers(), buffer.getNumChannels(), buffer.getNumSamples());

        // Nothing here reaches for the tree, offline or not: the product reads
        // the parameters' values, which the host set before this block, and
        // the timer moves them into the tree at its own pace.
        if constexpr (std::is_same_v<SampleType, float>)
            processAudio (hookBuffer, midi);
        else
            processAudioDouble (hookBuffer, midi);

        SoftBypass::sanitise (buffer);
    }

    template void PluginProcessor::processBlockWrapped (juce::AudioBuffer<float>&, juce::MidiBuffer&) noexcept;
    template void PluginProcessor::processBlockWrapped (juce::AudioBuffer<double>&, juce::MidiBuffer&) noexcept;

    bool PluginProcessor::isBypassParameterOn() const noexcept
    {
        if (softBypass.isHostBypassing())
            return true;

        const auto* parameter = getOwnBypassParameter();
        return parameter != nullptr && parameter->getValue() != 0.0f;
    }
} // namespace hvk
