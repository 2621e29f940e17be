/*
 * Maps a display's bounds in editor coordinates onto the whole physical pixels of its cached grid
 * image, and builds the transform that draws display coordinates into that image.
 * physicalGridImageArea rounds the edges outward and returns nothing for an area that is not
 * finite, is empty or is too large. gridImageTransform takes the area that was returned and shifts
 * by the same sub-pixel remainder, so the grid lands where the display sits.
 */
#include "gui/graph/GridImageArea.h"

#include <cmath>
#include <limits>

namespace hvk
{
    namespace
    {
        // Clamps to the int range before casting. Callers pass only finite values, which are
        // checked before the calls.
        int saturateToInt (double value) noexcept
        {
            constexpr double lowest = std::numeric_limits<int>::min();
            constexpr double highest = std::numeric_limits<int>::max();
            return value <= lowest    ? std::numeric_limits<int>::min()
                   : value >= highest ? std::numeric_limits<int>::max()
                                      : static_cast<int> (value);
        }
    } // namespace

    std::optional<juce::Rectangle<int>> physicalGridImageArea (juce::Rectangle<float> boundsInEditor, float pixelScale)
    {
        const double s = pixelScale;
        const double x = boundsInEditor.getX();
        const double y = boundsInEditor.getY();
        // For example, x 10.3 with width 20 at scale 2 gives left floor(20.6) = 20, right
        // ceil(60.6) = 61, so a width of 41.
        const double left = std::floor (x * s);
        const double top = std::floor (y * s);
        const double right = std::ceil ((x + boundsInEditor.getWidth()) * s);
        const double bottom = std::ceil ((y + boundsInEditor.getHeight()) * s);

        if (! (std::isfinite (left) && std::isfinite (top) && std::isfinite (right) && std::isfinite (bottom)))
            return std::nullopt;

        const int l = saturateToInt (left);
        const int t = saturateToInt (top);
        // Taken as long long so the difference of two saturated ints cannot overflow, nor can the
        // product below.
        const long long width = static_cast<long long> (saturateToInt (right)) - l;
        const long long height = static_cast<long long> (saturateToInt (bottom)) - t;

        if (width <= 0 || height <= 0 || width * height > maxCachedGridPixels)
            return std::nullopt;

        return juce::Rectangle<int> (l, t, static_cast<int> (width), static_cast<int> (height));
    }

    juce::AffineTransform gridImageTransform (juce::Rectangle<float> boundsInEditor, float pixelScale,
                                              juce::Rectangle<int> imageArea)
    {
        // Continuing the example: 10.3 × 2 − 20 = 0.6, so content is drawn 0.6 physical pixels
        // into the image.
        return juce::AffineTransform::scale (pixelScale)
            .translated (boundsInEditor.getX() * pixelScale - static_cast<float> (imageArea.getX()),
                         boundsInEditor.getY() * pixelScale - static_cast<float> (imageArea.getY()));
    }
} // namespace hvk
