#pragma once

#include <juce_graphics/juce_graphics.h>

#include <optional>

namespace hvk
{
    /** Largest cached grid image, in physical pixels (64 MB in ARGB). Beyond
        it a display paints its grid directly on every paint instead. */
    inline constexpr long long maxCachedGridPixels = 4096LL * 4096LL;

    /** Where a display's cached grid image lies in physical pixels.

        @param boundsInEditor  the display's local bounds expressed in its
                               editor's coordinates (in screen coordinates
                               when it has no editor)
        @param pixelScale      physical pixels per editor pixel
        @returns the whole physical pixels the display touches (edges rounded
                 outward, saturated to the int range), or nothing when no
                 image should be made: an empty or non-finite area, or one
                 above maxCachedGridPixels. */
    std::optional<juce::Rectangle<int>> physicalGridImageArea (juce::Rectangle<float> boundsInEditor, float pixelScale);

    /** The transform that draws display coordinates into the image made for
        `imageArea`: scaled to physical pixels, then shifted by the display's
        sub-pixel offset within the image. */
    juce::AffineTransform gridImageTransform (juce::Rectangle<float> boundsInEditor, float pixelScale,
                                              juce::Rectangle<int> imageArea);
} // namespace hvk
