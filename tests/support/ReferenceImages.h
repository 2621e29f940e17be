#pragma once

#include <gtest/gtest.h>

#include <juce_graphics/juce_graphics.h>

/** Comparison of rendered images with reviewed reference PNGs kept beside the
    tests (tests/<area>/references/<name>.png).

    Rendering goes through FreeType and JUCE's software renderer, so small
    differences in anti-aliasing are tolerated; a reference is never compared
    pixel-exact.

    A failing comparison writes the rendered image to
    /tmp/quorlin-rendered/<name>.png for a look. With the environment variable
    QUORLIN_UPDATE_REFERENCE_IMAGES=1 the rendered image replaces the
    reference instead (look at it before committing it). */
namespace testsupport
{
    struct ImageTolerance
    {
        int channelDifference = 40;      ///< 0..255: a pixel differs when any channel is further apart
        double differingFraction = 0.01; ///< share of pixels that may differ
        double meanDifference = 2.0;     ///< largest mean channel difference over the image
    };

    /** The references folder of a test area, such as "framework/gui". */
    juce::File referenceFolder (const juce::String& testArea);

    /** Largest difference of any channel, alpha included (0..255), between
        two images of one size, pixel by pixel. */
    int largestChannelDifference (const juce::Image& a, const juce::Image& b);

    /** Checks `rendered` against `<referenceFolder>/<name>.png`. */
    ::testing::AssertionResult matchesReference (const juce::Image& rendered,
                                                 const juce::File& folder,
                                                 const juce::String& name,
                                                 ImageTolerance tolerance = {});
} // namespace testsupport
