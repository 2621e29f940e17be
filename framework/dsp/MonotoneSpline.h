#pragma once

#include <vector>

namespace hvk
{
    /** A control point of a cubic Hermite curve: position, value and the
        curve's slope there (value units per position unit). */
    struct SplinePoint
    {
        float x = 0.0f;
        float y = 0.0f;
        float slope = 0.0f;
    };

    /** Sets the slope of every point so that cubic Hermite segments between
        them never overshoot: monotone data stays monotone and a local peak or
        dip gets slope 0. The ends take the plain secants. Points need not be in
        increasing x; two neighbours with the same x give the points between
        them slope 0 instead of dividing by zero. With fewer than two points the
        slopes are set to 0. Any thread; no allocation. */
    void computeMonotoneSlopes (std::vector<SplinePoint>& points) noexcept;

    /** The cubic Hermite value at `x` on the segment from `left` to `right`
        (their slopes in value units per x unit); positions outside the
        segment take its extrapolation. A segment without width gives the
        left value. Any thread; no allocation. */
    float evaluateHermite (const SplinePoint& left, const SplinePoint& right, float x) noexcept;

    /** evaluateHermite at each of the `count` positions `x`, into `out`. A
        loop of its own, so that it vectorises: an equaliser design under
        automation runs hundreds of times a second. */
    void evaluateHermite (const SplinePoint& left, const SplinePoint& right, const float* x, float* out, int count) noexcept;
} // namespace hvk
