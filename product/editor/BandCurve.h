#pragma once

#include "dsp/MonotoneSpline.h"

#include <juce_graphics/juce_graphics.h>

#include <vector>

/** Distance in pixels between two curve samples: fine enough that the
    straight pieces between them read as a smooth curve at 200 %, coarse
    enough to keep a frame cheap. */
inline constexpr float bandCurveSampleStep = 1.37f;

/** Samples the curve through `knots` (rising x, slopes already set) at
    x = 0, step, 2 × step, ... while x < width, into `xs` and `values`,
    which are resized in place. Samples outside the knots take the end
    segments' extrapolation; with fewer than two knots there are none, as
    there are for a width of 0 or less. Message thread or any single thread. */
void sampleBandCurve (const std::vector<hvk::SplinePoint>& knots, float width, float step,
                      std::vector<float>& xs, std::vector<float>& values);

/** A round hole the band curve's line leaves around a band dot (pixels). */
struct CurveGap
{
    float x, y, radius;
};

/** Adds the polyline through (xs[k], ys[k]) to `path`, leaving out what
    lies inside any of the gaps: each stretch outside them becomes a
    sub-path that ends exactly on a gap's circle. So the line stops short
    of the dots without a clip region, which the software renderer would
    rebuild at every frame. xs and ys have the same size. */
void addCurveOutsideGaps (juce::Path& path, const std::vector<float>& xs, const std::vector<float>& ys,
                          const std::vector<CurveGap>& gaps);
