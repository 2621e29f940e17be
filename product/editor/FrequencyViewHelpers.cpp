/*
 * Pure lookups for the frequency view. One snaps a value to the nearest grid point of a parameter
 * range, one turns a binary blob into spectrum records by a single raw copy, and one finds the
 * band dot nearest a horizontal position. Each is a linear scan or one copy, with no shared state.
 */
#include "editor/FrequencyViewHelpers.h"

#include "core/ParameterRange.h"

#include <cmath>
#include <cstring>
#include <limits>

float nearestGridValue (const hvk::ParameterRange& range, float value)
{
    float nearest = value;
    // Starting at infinity means the first grid point always replaces `value`; the strict < then
    // keeps the earlier point when two are equally near.
    float bestDistance = std::numeric_limits<float>::infinity();

    for (const auto& point : range.gridPoints)
    {
        const float distance = std::abs (point.value - value);

        if (distance < bestDistance)
        {
            bestDistance = distance;
            nearest = point.value;
        }
    }

    return nearest;
}

void readSpectrumRecords (const juce::var& blob, std::vector<hvk::SpectrumPoint>& points)
{
    const auto* block = blob.getBinaryData();

    if (block == nullptr)
    {
        points.clear();
        return;
    }

    // Integer division drops any trailing partial record: with 16-byte records, a 40-byte block
    // gives 2 records and its last 8 bytes are ignored.
    const size_t count = block->getSize() / sizeof (hvk::SpectrumPoint);
    points.resize (count);

    if (count > 0)
        std::memcpy (points.data(), block->getData(), count * sizeof (hvk::SpectrumPoint));
}

NearestBand findNearestBand (const std::vector<std::pair<float, float>>& points, float x) noexcept
{
    NearestBand nearest;

    for (size_t i = 0; i < points.size(); ++i)
    {
        const float distance = std::abs (points[i].first - x);

        if (distance < nearest.distance)
            nearest = { static_cast<int> (i), distance };
    }

    return nearest;
}
