#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

#include <atomic>

/** The makeup gain: a linear gain that glides to each new target over 2 ms.

    The parameter callbacks (message thread, a host's thread restoring a
    state, or the render thread during offline pushes) only store the new
    target. The render thread starts the glide towards it at the top of its
    next apply(), so the glide's own state (current, step, remaining) has one
    writer and is never seen half updated. */
struct GainRamp
{
    double sampleRate = 44100.0;     ///< rate of the samples it multiplies (Hz)
    float rampSeconds = 0.002f;      ///< glide time (s)
    float current = 1.0f;            ///< gain now (linear); render thread
    std::atomic<float> target{1.0f}; ///< gain to reach (linear); any thread
    float glideTarget = 1.0f;        ///< where the running glide ends (linear); render thread
    float step = 0.0f;               ///< change per sample while gliding; render thread
    float remaining = 0.0f;          ///< samples left in the glide; render thread
    float length = 88.0f;            ///< glide length (samples)

    /** Sets the rate and glide length; jumps to the target without a glide. */
    void prepare (double newSampleRate) noexcept;

    /** Asks for a glide to a new target (linear), taken by the next apply().
        Any thread. */
    void setTarget (float newTarget) noexcept;

    /** Starts a glide when the target changed since the last one began, then
        multiplies the first numSamples of the first numChannels channels.
        Render thread. */
    void apply (juce::AudioBuffer<float>& buffer, int numChannels, int numSamples) noexcept;

private:
    void takeNewTarget() noexcept;
};
