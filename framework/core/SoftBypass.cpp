#include "core/SoftBypass.h"

#include <cmath>
#include <limits>
#include <type_traits>

namespace hvk
{
    void SoftBypass::reserve (int numChannels, int maxBlockSize, int maxLatency, bool withDoubles)
    {
        numChannels = std::max (numChannels, 2);
        maxBlockSize = std::max (maxBlockSize, 1);

        // Keep whatever a larger earlier prepare allocated: shrinking would
        // only make the next larger block allocate again.
        dryChannelCapacity = std::max (dryChannelCapacity, numChannels);
        dryBlockCapacity = std::max (dryBlockCapacity, maxBlockSize);

        dryBuffer.setSize (dryChannelCapacity, dryBlockCapacity, false, false, true);

        for (auto& line : dryDelays)
            line.reserve (maxLatency);

        doublesReserved = withDoubles;

        if (withDoubles)
        {
            dryBufferDouble.setSize (dryChannelCapacity, dryBlockCapacity, false, false, true);

            for (auto& line : dryDelaysDouble)
            {
                line.reserve (maxLatency);
                line.setDelay (latency);
            }
        }
        else
        {
            dryBufferDouble = {};

            for (auto& line : dryDelaysDouble)
                line.release();
        }
    }

    void SoftBypass::prepare (double newSampleRate, int newBlockSize, bool bypassedNow) noexcept
    {
        bypassed = bypassedNow;
        sampleRate = newSampleRate;
        blockSize = newBlockSize;

        for (auto& line : dryDelays)
            line.restart();
        for (auto& line : dryDelaysDouble)
            line.restart();

        fadeLength = std::max (1.0, std::round (std::max (sampleRate, 1.0) * static_cast<double> (fadeSeconds)));

        processedGain = targetGain = bypassed ? 0.0 : 1.0;
        rampRemaining = 0.0;
        samplesSinceResume = 0;
    }

    void SoftBypass::setLatency (int newLatency) noexcept
    {
        latency = newLatency;

        for (auto& line : dryDelays)
            line.setDelay (newLatency);

        if (doublesReserved)
            for (auto& line : dryDelaysDouble)
                line.setDelay (newLatency);
    }

    void SoftBypass::beginBlock (int reportedLatency) noexcept
    {
        insideBlock = true;

        if (reportedLatency != latency)
            setLatency (reportedLatency);
    }

    void SoftBypass::followBypass (bool bypassedNow) noexcept
    {
        bypassed = bypassedNow;

        const auto target = bypassed ? 0.0 : 1.0;
        if (targetGain == target)
            return;

        targetGain = target;
        gainStep = (targetGain - processedGain) / fadeLength;
        rampRemaining = fadeLength;
    }

    void SoftBypass::countProcessedSamples (int numSamples) noexcept
    {
        constexpr auto largest = std::numeric_limits<int>::max();
        samplesSinceResume = numSamples > largest - samplesSinceResume ? largest : samplesSinceResume + numSamples;
    }

    //==============================================================================
    template <>
    juce::AudioBuffer<float>& SoftBypass::dryBufferFor<float>() noexcept
    {
        return dryBuffer;
    }

    template <>
    juce::AudioBuffer<double>& SoftBypass::dryBufferFor<double>() noexcept
    {
        return dryBufferDouble;
    }

    template <>
    std::array<DelayLine<float>, 2>& SoftBypass::dryDelaysFor<float>() noexcept
    {
        return dryDelays;
    }

    template <>
    std::array<DelayLine<double>, 2>& SoftBypass::dryDelaysFor<double>() noexcept
    {
        return dryDelaysDouble;
    }

    template <typename SampleType>
    void SoftBypass::captureDry (const juce::AudioBuffer<SampleType>& input) noexcept
    {
        // Doubles from a host that never asked for double precision: no room
        // was made for them, and the render thread must not make it.
        if (std::is_same_v<SampleType, double> && ! doublesReserved)
        {
            jassertfalse;
            return;
        }

        auto& dry = dryBufferFor<SampleType>();
        auto& delays = dryDelaysFor<SampleType>();
        const auto numSamples = input.getNumSamples();
        const auto numChannels = std::min (input.getNumChannels(), dryChannelCapacity);

        // Within the prepared capacity this only re-points the channels.
        jassert (numSamples <= dryBlockCapacity);
        dry.setSize (numChannels, numSamples, false, false, true);

        for (int c = 0; c < numChannels; ++c)
            dry.copyFrom (c, 0, input, c, 0, numSamples);

        // The dry signal reaches the host in bypass, so it is held to the same
        // limits as the processed one; the rings then hold clean samples only.
        sanitise (dry);

        const auto numDelayed = std::min (numChannels, static_cast<int> (delays.size()));
        for (int c = 0; c < numDelayed; ++c)
            delays[static_cast<std::size_t> (c)].process (dry.getWritePointer (c), numSamples);
    }

    template <typename SampleType>
    void SoftBypass::replaceWithDry (juce::AudioBuffer<SampleType>& output) noexcept
    {
        const auto& dry = dryBufferFor<SampleType>();
        const auto numChannels = std::min (output.getNumChannels(), dry.getNumChannels());

        for (int c = 0; c < numChannels; ++c)
            output.copyFrom (c, 0, dry, c, 0, output.getNumSamples());
    }

    namespace
    {
        /** Multiplies samples by a straight line from `from` (first sample)
            towards `to` (reached one sample after the last). */
        template <typename SampleType>
        void applyLinearRamp (SampleType* samples, int numSamples, SampleType from, SampleType to) noexcept
        {
            if (numSamples <= 0)
                return;

            const auto step = (to - from) / static_cast<SampleType> (numSamples);

            for (int i = 0; i < numSamples; ++i)
                samples[i] *= from + static_cast<SampleType> (i) * step;
        }
    } // namespace

    template <typename SampleType>
    bool SoftBypass::mixCrossfade (juce::AudioBuffer<SampleType>& output) noexcept
    {
        auto& dry = dryBufferFor<SampleType>();
        const auto numSamples = output.getNumSamples();
        const auto remaining = static_cast<int> (rampRemaining);
        const auto rampSamples = std::min (numSamples, remaining);

        const auto startGain = processedGain;
        rampRemaining = std::max (0.0, rampRemaining - rampSamples);
        processedGain = targetGain - rampRemaining * gainStep;

        const auto processedFrom = static_cast<SampleType> (static_cast<float> (startGain));
        const auto processedTo = static_cast<SampleType> (static_cast<float> (processedGain));
        const auto dryFrom = static_cast<SampleType> (static_cast<float> (1.0 - startGain));
        const auto dryTo = static_cast<SampleType> (static_cast<float> (1.0 - processedGain));

        for (int c = 0; c < output.getNumChannels(); ++c)
            applyLinearRamp (output.getWritePointer (c), rampSamples, processedFrom, processedTo);

        for (int c = 0; c < dry.getNumChannels(); ++c)
            applyLinearRamp (dry.getWritePointer (c), rampSamples, dryFrom, dryTo);

        // Past the end of the fade only the side it arrived at remains.
        if (rampSamples < numSamples)
        {
            auto& silenced = bypassed ? output : dry;
            for (int c = 0; c < silenced.getNumChannels(); ++c)
                silenced.clear (c, rampSamples, numSamples - rampSamples);
        }

        const auto mixedChannels = std::min (output.getNumChannels(), dry.getNumChannels());
        for (int c = 0; c < mixedChannels; ++c)
            output.addFrom (c, 0, dry, c, 0, numSamples);

        return numSamples >= remaining;
    }

    template <typename SampleType>
    void SoftBypass::sanitise (juce::AudioBuffer<SampleType>& buffer) noexcept
    {
        constexpr auto limit = static_cast<SampleType> (1000);
        constexpr auto smallestNormal = std::numeric_limits<SampleType>::min();
        constexpr auto largestFinite = std::numeric_limits<SampleType>::max();
        const auto numSamples = buffer.getNumSamples();

        for (int c = 0; c < buffer.getNumChannels(); ++c)
        {
            auto* samples = buffer.getWritePointer (c);

            for (int i = 0; i < numSamples; ++i)
            {
                // Not normal: zero, subnormal, infinite or NaN (every comparison
                // with NaN fails); all leave as 0. Comparisons without branches
                // rather than std::isnormal, so that the loop vectorises.
                const auto x = samples[i];
                const auto magnitude = std::abs (x);
                const bool normal = (magnitude >= smallestNormal) & (magnitude <= largestFinite);
                const auto clamped = std::min (std::max (x, -limit), limit);
                samples[i] = normal ? clamped : SampleType (0);
            }
        }
    }

    //==============================================================================
    void SoftBypass::audioProcessorChanged (juce::AudioProcessor* processor, const ChangeDetails& details)
    {
        if (! details.latencyChanged || processor == nullptr)
            return;

        // Wrappers render under the callback lock, so holding it keeps the
        // render thread out of the lines while their rings move. If the flag
        // is still up once we hold it, this is the render thread itself,
        // inside a block: it must not allocate, and the rings stay as they are.
        const juce::ScopedLock renderLock (processor->getCallbackLock());

        if (insideBlock)
            return;

        for (auto& line : dryDelays)
            line.reserve (processor->getLatencySamples());

        if (doublesReserved)
            for (auto& line : dryDelaysDouble)
                line.reserve (processor->getLatencySamples());
    }

    //==============================================================================
    template void SoftBypass::captureDry (const juce::AudioBuffer<float>&) noexcept;
    template void SoftBypass::captureDry (const juce::AudioBuffer<double>&) noexcept;
    template void SoftBypass::replaceWithDry (juce::AudioBuffer<float>&) noexcept;
    template void SoftBypass::replaceWithDry (juce::AudioBuffer<double>&) noexcept;
    template bool SoftBypass::mixCrossfade (juce::AudioBuffer<float>&) noexcept;
    template bool SoftBypass::mixCrossfade (juce::AudioBuffer<double>&) noexcept;
    template void SoftBypass::sanitise (juce::AudioBuffer<float>&) noexcept;
    template void SoftBypass::sanitise (juce::AudioBuffer<double>&) noexcept;
} // namespace hvk
