#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

/** The makeup gain: a linear gain that glides to each new target over 2 ms.

    The target, step and remaining count are single words written by the
    parameter callbacks (message thread, or the render thread during offline
    pushes) and read by apply() on the render thread. */
struct GainRamp
{
    double sampleRate = 44100.0; ///< rate of the samples it multiplies (Hz)
    float rampSeconds = 0.002f;  ///< glide time (s)
    float current = 1.0f;        ///< gain now (linear)
    float target = 1.0f;         ///< gain to reach (linear)
    float step = 0.0f;           ///< change per sample while gliding
    float remaining = 0.0f;      ///< samples left in the glide
    float length = 88.0f;        ///< glide length (samples)

    /** Sets the rate and glide length; any running glide jumps to its end. */
    void prepare (double newSampleRate) noexcept;

    /** Starts a glide to a new target; an equal target changes nothing. */
    void setTarget (float newTarget) noexcept;

    /** Multiplies the first numSamples of the first numChannels channels. */
    void apply (juce::AudioBuffer<float>& buffer, int numChannels, int numSamples) noexcept;
};
