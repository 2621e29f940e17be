/*
 * Holds a linear gain that glides to each target set from any thread. It goes in a straight line
 * over a fixed number of samples, then holds that gain.
 */
#include "processor/GainRamp.h"

void GainRamp::prepare (double newSampleRate) noexcept
{
    sampleRate = newSampleRate;
    // At 48 kHz this gives 96 samples; the floor of 1 keeps the step's division finite.
    length = static_cast<float> (std::max (1, static_cast<int> (rampSeconds * sampleRate)));
    glideTarget = target.load (std::memory_order_relaxed);
    current = glideTarget;
    remaining = 0.0f;
}

void GainRamp::setTarget (float newTarget) noexcept
{
    target.store (newTarget, std::memory_order_relaxed);
}

void GainRamp::takeNewTarget() noexcept
{
    const auto wanted = target.load (std::memory_order_relaxed);
    if (wanted == glideTarget)
        return;

    glideTarget = wanted;
    // The step starts from the gain now, so a retarget mid-glide continues from where the gain is.
    step = (wanted - current) / length;
    remaining = length;
}

void GainRamp::apply (juce::AudioBuffer<float>& buffer, int numChannels, int numSamples) noexcept
{
    takeNewTarget();

    // With 96 samples remaining and a 64-sample block, 64 samples ramp here and 32 in the next
    // block.
    const auto rampSamples = std::min (numSamples, static_cast<int> (remaining));

    if (rampSamples < 1)
    {
        for (int c = 0; c < numChannels; ++c)
            juce::FloatVectorOperations::multiply (buffer.getWritePointer (c), current, numSamples);
        return;
    }

    for (int i = 0; i < rampSamples; ++i)
    {
        remaining -= 1.0f;
        // Derived from the end rather than accumulated, so the gain lands exactly on the target
        // when remaining reaches 0.
        current = glideTarget - remaining * step;

        for (int c = 0; c < numChannels; ++c)
            buffer.getWritePointer (c)[i] *= current;
    }

    for (int c = 0; c < numChannels; ++c)
        juce::FloatVectorOperations::multiply (buffer.getWritePointer (c) + rampSamples, current, numSamples - rampSamples);
}
