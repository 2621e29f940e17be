/*
 * Turns typed text into a value of the range: a NaN reading gives nothing, and any other reading
 * is clamped to the range's bounds.
 */
#include "gui/widgets/TypedValue.h"

#include <algorithm>
#include <cmath>

namespace hvk
{
    std::optional<float> parseTypedValue (const ParameterRange& range, const juce::String& text)
    {
        const auto value = range.textToValue (text);

        if (std::isnan (value))
            return std::nullopt;

        return std::clamp (value, range.getLowerBound(), range.getUpperBound());
    }
} // namespace hvk
