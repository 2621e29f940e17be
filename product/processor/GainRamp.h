#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

#include <atomic>

/** The makeup gain: a linear gain that glides to each new target over 2 ms.

    The processor sets the target from the host parameters at the top of
    each block; apply() starts the glide towards a new one, so a change lands
    in the block that carries it. The glide's own state (current, step,
    remaining) has the render thread as its only writer. */
struct GainRamp
{
    double sampleRate = 44100.0;        ///< rate of the samples it multiplies (Hz)
    float rampSeconds = 0.002f;         ///< glide time (s)
    float current = 1.0f;               ///< gain now (linear); render thread
    std::atomic<float> target { 1.0f }; ///< gain to reach (linear); set by the processor before apply()
    float glideTarget = 1.0f;           ///< where the running glide ends (linear); render thread
    float step = 0.0f;                  ///< change per sample while gliding; render thread
    float remaining = 0.0f;             ///< samples left in the glide; render thread
    float length = 88.0f;               ///< glide length (samples)

    /** Sets the rate and glide length; jumps to the target without a glide. */
    void prepare (double newSampleRate) noexcept;

    /** Asks for a glide to a new target (linear), taken by the next apply(). */
    void setTarget (float newTarget) noexcept;

    /** Starts a glide when the target changed since the last one began, then
        multiplies the first numSamples of the first numChannels channels.
        Render thread. */
    void apply (juce::AudioBuffer<float>& buffer, int numChannels, int numSamples) noexcept;

private:
    void takeNewTarget() noexcept;
};
