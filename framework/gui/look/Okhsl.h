#pragma once

namespace hvk
{
    /** Red, green and blue in the sRGB colour space (gamma-encoded), 0..1
        inside the gamut; values outside it are left as they come. */
    struct SrgbColor
    {
        float red = 0.0f;
        float green = 0.0f;
        float blue = 0.0f;
    };

    /** A colour as given in Okhsl: hue in degrees, saturation and lightness
        in percent, alpha 0..255. */
    struct OkhslColor
    {
        int hue = 0;
        int saturation = 0;
        int lightness = 0;
        int alpha = 0;

        bool operator== (const OkhslColor& other) const noexcept
        {
            return hue == other.hue && saturation == other.saturation
                   && lightness == other.lightness && alpha == other.alpha;
        }
    };

    /** The published Okhsl-to-sRGB conversion of the Oklab family, in single
        precision.

        Hue is in turns (taken through its cosine and sine, so it wraps by
        itself); saturation and lightness are 0..1 and not clamped. Lightness
        exactly 1 gives white and exactly 0 black. Values far outside their
        ranges may give channels that are not finite. Any thread. */
    SrgbColor okhslToSrgb (float hueTurns, float saturation, float lightness) noexcept;
} // namespace hvk
