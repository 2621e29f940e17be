#pragma once

#include "dsp/SpectrumPoint.h"

#include <juce_core/juce_core.h>

#include <utility>
#include <vector>

namespace hvk
{
    class ParameterRange;
} // namespace hvk

// The frequency view's pure helpers: what it reads and where it snaps,
// callable without a window.

/** The grid point of `range` (all levels) nearest to `value`; the first of
    equal distances wins; `value` itself when the range has none. */
float nearestGridValue (const hvk::ParameterRange& range, float value);

/** Copies the whole 16-byte records of a `vd` blob into `points`, resized
    in place; a trailing partial record is dropped, and anything that is
    not binary data gives no records. */
void readSpectrumRecords (const juce::var& blob, std::vector<hvk::SpectrumPoint>& points);

/** The band whose dot lies nearest to `x` along the width, and how far.
    The first of equal distances wins; band -1 when there are no dots. */
struct NearestBand
{
    int band = -1;
    float distance = 1.0e9f;
};

NearestBand findNearestBand (const std::vector<std::pair<float, float>>& bandPoints, float x) noexcept;
