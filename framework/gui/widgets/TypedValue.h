#pragma once

#include "core/ParameterRange.h"

#include <optional>

namespace hvk
{
    /** Reads text a user typed for a value of `range` (a knob's pop-up, a band
        of the frequency view): value names, a decimal comma and the leading
        number, as the range reads them.

        Text that reads as NaN gives nothing, so nothing is written. Every
        other number, ±infinity and numbers beyond float included, is clamped
        to the range's bounds: "-inf" typed into a gain gives its bottom. Host
        values keep ParameterRange::constrain, which refuses infinities. */
    std::optional<float> parseTypedValue (const ParameterRange& range, const juce::String& text);
} // namespace hvk
