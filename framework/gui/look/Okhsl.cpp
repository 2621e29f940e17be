#include "gui/look/Okhsl.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace hvk
{
    namespace
    {
        constexpr float twoPi = 6.283185307179586f;

        struct Oklab
        {
            float lightness, a, b;
        };

        /** A point of a hue's gamut boundary: lightness and chroma. */
        struct LightnessChroma
        {
            float lightness, chroma;
        };

        /** Slopes of the gamut triangle's two sides, chroma / lightness and
            chroma / (1 − lightness). */
        struct SaturationTone
        {
            float saturation, tone;
        };

        /** The cube roots of the LMS cone responses move along these
            coefficients per unit of a and b. */
        struct ConeSlopes
        {
            float l, m, s;
        };

        ConeSlopes coneSlopesOf (float a, float b) noexcept
        {
            return { 0.3963377774f * a + 0.2158037573f * b,
                     -0.1055613458f * a - 0.0638541728f * b,
                     -0.0894841775f * a - 1.2914855480f * b };
        }

        //==============================================================================
        // Linear sRGB from cubed LMS responses; one row per channel.
        constexpr float redFromLms[] { 4.0767416621f, -3.3077115913f, 0.2309699292f };
        constexpr float greenFromLms[] { -1.2684380046f, 2.6097574011f, -0.3413193965f };
        constexpr float blueFromLms[] { -0.0041960863f, -0.7034186147f, 1.7076147010f };

        float cube (float x) noexcept
        {
            return x * x * x;
        }

        float dot (const float (&row)[3], float l, float m, float s) noexcept
        {
            return row[0] * l + row[1] * m + row[2] * s;
        }

        SrgbColor oklabToLinearSrgb (Oklab lab) noexcept
        {
            const auto slopes = coneSlopesOf (lab.a, lab.b);
            const auto l = cube (lab.lightness + slopes.l);
            const auto m = cube (lab.lightness + slopes.m);
            const auto s = cube (lab.lightness + slopes.s);

            return { dot (redFromLms, l, m, s), dot (greenFromLms, l, m, s), dot (blueFromLms, l, m, s) };
        }

        float srgbTransfer (float linear) noexcept
        {
            return linear <= 0.0031308f ? 12.92f * linear
                                        : 1.055f * std::pow (linear, 1.0f / 2.4f) - 0.055f;
        }

        /** Okhsl's lightness is Oklab's lightness through a "toe" that makes
            dark steps even; this undoes it. */
        float inverseToe (float x) noexcept
        {
            constexpr float k1 = 0.206f;
            constexpr float k2 = 0.03f;
            constexpr float k3 = (1.0f + k1) / (1.0f + k2);
            return (x * x + k1 * x) / (k3 * (x + k2));
        }

        //==============================================================================
        /** The largest chroma / lightness of the hue (unit vector a, b) inside
            sRGB: a polynomial fit for the channel that leaves the gamut first,
            refined by one Halley step. */
        float maximumSaturation (float a, float b) noexcept
        {
            struct Fit
            {
                float k0, k1, k2, k3, k4;
                const float (&channel)[3];
            };

            static const Fit redFit { 1.19086277f, 1.76576728f, 0.59662641f, 0.75515197f, 0.56771245f, redFromLms };
            static const Fit greenFit { 0.73956515f, -0.45954404f, 0.08285427f, 0.12541070f, 0.14503204f, greenFromLms };
            static const Fit blueFit { 1.35733652f, -0.00915799f, -1.15130210f, -0.50559606f, 0.00692167f, blueFromLms };

            const auto& fit = (-1.88170328f * a - 0.80936493f * b > 1.0f)  ? redFit
                              : (1.81444104f * a - 1.19445276f * b > 1.0f) ? greenFit
                                                                           : blueFit;

            auto saturation = fit.k0 + fit.k1 * a + fit.k2 * b + fit.k3 * a * a + fit.k4 * a * b;

            const auto slopes = coneSlopesOf (a, b);
            const auto l_ = 1.0f + saturation * slopes.l;
            const auto m_ = 1.0f + saturation * slopes.m;
            const auto s_ = 1.0f + saturation * slopes.s;

            const auto f = dot (fit.channel, l_ * l_ * l_, m_ * m_ * m_, s_ * s_ * s_);
            const auto f1 = dot (fit.channel, 3.0f * slopes.l * l_ * l_, 3.0f * slopes.m * m_ * m_, 3.0f * slopes.s * s_ * s_);
            const auto f2 = dot (fit.channel, 6.0f * slopes.l * slopes.l * l_, 6.0f * slopes.m * slopes.m * m_, 6.0f * slopes.s * slopes.s * s_);

            saturation -= f * f1 / (f1 * f1 - 0.5f * f * f2);
            return saturation;
        }

        /** The most saturated colour of the hue that sRGB holds. */
        LightnessChroma findCusp (float a, float b) noexcept
        {
            const auto saturation = maximumSaturation (a, b);
            const auto rgb = oklabToLinearSrgb ({ 1.0f, saturation * a, saturation * b });
            const auto lightness = std::cbrt (1.0f / std::max ({ rgb.red, rgb.green, rgb.blue }));
            return { lightness, lightness * saturation };
        }

        /** Where the line from (lightness0, 0) towards (lightness1, chroma1)
            leaves the gamut, as a fraction t of that line: the gamut triangle
            gives a first guess, one Halley step per channel refines it above
            the cusp. */
        float findGamutIntersection (float a, float b, float lightness1, float chroma1, float lightness0, LightnessChroma cusp) noexcept
        {
            if ((lightness1 - lightness0) * cusp.chroma - (cusp.lightness - lightness0) * chroma1 <= 0.0f)
                return cusp.chroma * lightness0 / (chroma1 * cusp.lightness + cusp.chroma * (lightness0 - lightness1));

            auto t = cusp.chroma * (lightness0 - 1.0f) / (chroma1 * (cusp.lightness - 1.0f) + cusp.chroma * (lightness0 - lightness1));

            const auto slopes = coneSlopesOf (a, b);
            const auto deltaLightness = lightness1 - lightness0;
            const auto l_dt = deltaLightness + chroma1 * slopes.l;
            const auto m_dt = deltaLightness + chroma1 * slopes.m;
            const auto s_dt = deltaLightness + chroma1 * slopes.s;

            const auto lightness = lightness0 * (1.0f - t) + t * lightness1;
            const auto chroma = t * chroma1;
            const auto l_ = lightness + chroma * slopes.l;
            const auto m_ = lightness + chroma * slopes.m;
            const auto s_ = lightness + chroma * slopes.s;

            const float value[] { l_ * l_ * l_, m_ * m_ * m_, s_ * s_ * s_ };
            const float first[] { 3.0f * l_dt * l_ * l_, 3.0f * m_dt * m_ * m_, 3.0f * s_dt * s_ * s_ };
            const float second[] { 6.0f * l_dt * l_dt * l_, 6.0f * m_dt * m_dt * m_, 6.0f * s_dt * s_dt * s_ };

            auto halleyStep = [&] (const float (&channel)[3]) {
                const auto f = dot (channel, value[0], value[1], value[2]) - 1.0f;
                const auto f1 = dot (channel, first[0], first[1], first[2]);
                const auto f2 = dot (channel, second[0], second[1], second[2]);
                const auto u = f1 / (f1 * f1 - 0.5f * f * f2);
                return u >= 0.0f ? -f * u : std::numeric_limits<float>::max();
            };

            t += std::min ({ halleyStep (redFromLms), halleyStep (greenFromLms), halleyStep (blueFromLms) });
            return t;
        }

        /** Triangle slopes at the middle saturation, a fit over hue. */
        SaturationTone midSaturationTone (float a, float b) noexcept
        {
            const auto saturation = 0.11516993f
                                    + 1.0f / (7.44778970f + 4.15901240f * b + a * (-2.19557347f + 1.75198401f * b + a * (-2.13704948f - 10.02301043f * b + a * (-4.24894561f + 5.38770819f * b + 4.69891013f * a))));

            const auto tone = 0.11239642f
                              + 1.0f / (1.61320320f - 0.68124379f * b + a * (0.40370612f + 0.90148123f * b + a * (-0.27087943f + 0.61223990f * b + a * (0.00299215f - 0.45399568f * b - 0.14661872f * a))));

            return { saturation, tone };
        }

        /** Soft minima of two chroma limits (a power mean with a negative
            exponent), so chroma changes smoothly where the limits cross. */
        float softMinimum2 (float x, float y) noexcept
        {
            return std::sqrt (1.0f / (1.0f / (x * x) + 1.0f / (y * y)));
        }

        float softMinimum4 (float x, float y) noexcept
        {
            return std::sqrt (softMinimum2 (x * x, y * y));
        }

        /** The chroma at saturations 0 (its slope), 0.8 and 1 for a lightness of the hue. */
        struct ChromaScale
        {
            float atZero, atMiddle, atMaximum;
        };

        ChromaScale chromaScaleOf (float lightness, float a, float b) noexcept
        {
            const auto cusp = findCusp (a, b);
            const auto maximum = findGamutIntersection (a, b, lightness, 1.0f, lightness, cusp);
            const SaturationTone cuspSlopes { cusp.chroma / cusp.lightness, cusp.chroma / (1.0f - cusp.lightness) };

            // Compensates for the curved part of the gamut's outline.
            const auto curvature = maximum / std::min (lightness * cuspSlopes.saturation, (1.0f - lightness) * cuspSlopes.tone);

            const auto mid = midSaturationTone (a, b);
            const auto middle = 0.9f * curvature * softMinimum4 (lightness * mid.saturation, (1.0f - lightness) * mid.tone);

            // Near grey the outline hardly depends on hue: fixed average slopes.
            const auto zero = softMinimum2 (lightness * 0.4f, (1.0f - lightness) * 0.8f);

            return { zero, middle, maximum };
        }
    } // namespace

    SrgbColor okhslToSrgb (float hueTurns, float saturation, float lightness) noexcept
    {
        if (lightness == 1.0f)
            return { 1.0f, 1.0f, 1.0f };

        if (lightness == 0.0f)
            return {};

        const auto a = std::cos (twoPi * hueTurns);
        const auto b = std::sin (twoPi * hueTurns);
        const auto oklabLightness = inverseToe (lightness);
        const auto scale = chromaScaleOf (oklabLightness, a, b);

        // Saturation 0.8 maps to the middle chroma; the two halves are
        // rational curves through it that keep the slope continuous.
        constexpr float middleSaturation = 0.8f;
        float chroma;

        if (saturation < middleSaturation)
        {
            const auto t = saturation / middleSaturation;
            const auto k1 = middleSaturation * scale.atZero;
            const auto k2 = 1.0f - k1 / scale.atMiddle;
            chroma = t * k1 / (1.0f - k2 * t);
        }
        else
        {
            const auto t = (saturation - middleSaturation) / (1.0f - middleSaturation);
            const auto k1 = (1.0f - middleSaturation) * scale.atMiddle * scale.atMiddle
                            / (middleSaturation * middleSaturation * scale.atZero);
            const auto k2 = 1.0f - k1 / (scale.atMaximum - scale.atMiddle);
            chroma = scale.atMiddle + t * k1 / (1.0f - k2 * t);
        }

        const auto linear = oklabToLinearSrgb ({ oklabLightness, chroma * a, chroma * b });
        return { srgbTransfer (linear.red), srgbTransfer (linear.green), srgbTransfer (linear.blue) };
    }
} // namespace hvk
