#pragma once

#include "core/ParameterRangeFrequency.h"
#include "core/ParameterRangePower.h"
#include "core/StaticRange.h"
#include "dsp/EqualizerController.h"

#include <array>

/** Quorlin's own value ranges and band layout, beside the framework's hvk::pr.

    The ranges are built on first use (see hvk::StaticRange) and all of them
    while the plug-in loads, so any unit may use them from its own load-time
    code and no first use lands on the audio thread. */
/** The equaliser's control frequencies in Hz: entry 0 is its 0 Hz point,
    entries 1 to 11 are the band centres in the order of QuorlinIdentifiers::bandGainIds. */
inline constexpr const auto& bandCentreFrequencies = hvk::EqualizerController::bandCentreFrequencies;

/** The ranges below, as they are built on first use. */
hvk::ParameterRangePower makeBandGainRange();
hvk::ParameterRangePower makeAnalyzerLevelRange();

/** Master and band gains: -140..24 dB on a 0.25 power curve, -140 shown as "-∞", resets to 0 dB. */
inline const hvk::StaticRange<hvk::ParameterRangePower> bandGainRange { makeBandGainRange };

/** The analyzer's level axis: -0.5..32 (analyzer units, shown as "dB") on a square curve. */
inline const hvk::StaticRange<hvk::ParameterRangePower> analyzerRange { makeAnalyzerLevelRange };

/** The name stem of a band ("15.6 Hz", "1 kHz"): the centre as the
    frequency range prints it, read back and printed again so that no
    trailing zeros remain, then `separator` and its unit. Any thread; C locale. */
juce::String bandText (const hvk::ParameterRangeFrequency& frequencyRange, float centreHz,
                       const juce::String& separator = " ");
