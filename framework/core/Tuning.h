#pragma once

namespace hvk
{
    /** Frequency of A4 in Hz, one value for every instance in the process.
        Written on the message thread from the `tuning` setting (clamped to
        400..500 Hz); read by note names and frequency text entry. */
    inline double tuningHz = 440.0;

    /** log2 of tuningHz, kept beside it so note conversions need no log. */
    inline double log2TuningHz = 8.78135971352466;
} // namespace hvk
