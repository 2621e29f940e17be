/*
 * Tests the three display axes (linear, logarithmic, and one driven by a parameter range) by
 * converting values to pixels and back. The cases include NaN, infinite, out-of-range and
 * zero-width inputs. Each test sets min, max and the pixel ends, then calls update() before
 * converting. The helpers run every case through both the double and the float array overloads,
 * each with a count of one, so a case fails if either element type disagrees. The last test checks
 * the array overloads with several elements and with counts of zero or below.
 */
#include "core/ParameterRange.h"
#include "core/ParameterRangePower.h"
#include "gui/graph/DisplayAxisLinear.h"
#include "gui/graph/DisplayAxisLogarithmic.h"
#include "gui/graph/DisplayAxisParameterRange.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace
{
    constexpr double notANumber = std::numeric_limits<double>::quiet_NaN();
    constexpr double infinity = std::numeric_limits<double>::infinity();

    // One expected value-to-pixel pair; the double value is also narrowed to feed the float
    // overload.
    struct ValueToPixel
    {
        double value;
        float pixel;
    };

    struct PixelToValue
    {
        float pixel;
        double value;
    };

    /** Checks both array variants (double and float values) of one axis. */
    void expectValuesToPixels (const hvk::DisplayAxis& axis, std::initializer_list<ValueToPixel> cases, float tolerance)
    {
        for (const auto& c : cases)
        {
            // Starting both outputs at -1 makes a conversion that writes nothing fail the check
            // instead of passing on a leftover value.
            float fromDouble = -1.0f;
            float fromFloat = -1.0f;
            // NaN and infinity survive the narrowing, so those cases reach the float overload too.
            const auto value = static_cast<float> (c.value);
            axis.valuesToPixels (&c.value, &fromDouble, 1);
            axis.valuesToPixels (&value, &fromFloat, 1);
            EXPECT_NEAR (fromDouble, c.pixel, tolerance) << "value " << c.value;
            EXPECT_NEAR (fromFloat, c.pixel, tolerance) << "float value " << c.value;
        }
    }

    void expectPixelsToValues (const hvk::DisplayAxis& axis, std::initializer_list<PixelToValue> cases, double relativeTolerance)
    {
        for (const auto& c : cases)
        {
            double asDouble = -1.0;
            float asFloat = -1.0f;
            axis.pixelsToValues (&c.pixel, &asDouble, 1);
            // The float result is checked against the double expectation, so relativeTolerance
            // must also cover float rounding.
            axis.pixelsToValues (&c.pixel, &asFloat, 1);
            // The margin grows with the expected value but never drops below 1e-4, so cases
            // expecting 0 still get an absolute margin; for 21000 at 1e-5 it is 0.21.
            const double tolerance = std::max (1.0e-4, std::abs (c.value) * relativeTolerance);
            EXPECT_NEAR (asDouble, c.value, tolerance) << "pixel " << c.pixel;
            EXPECT_NEAR (asFloat, c.value, tolerance) << "pixel " << c.pixel << " to float";
        }
    }
} // namespace

TEST (DisplayAxis, LinearMapsBothWaysAndSendsNaNToTheStart)
{
    // A vertical axis: -40 at the bottom of 200 pixels, +40 at the top.
    hvk::DisplayAxisLinear axis;
    axis.min = -40.0;
    axis.max = 40.0;
    axis.pixelStart = 200.0f;
    axis.pixelEnd = 0.0f;
    // Conversions rely on update() having run after min, max or the pixel ends changed; the
    // zero-width case below calls it again for that reason.
    axis.update();

    // Worked case: 12.5 is 52.5 of the 80-unit span above -40, i.e. 0.65625 of it, so its pixel is
    // 200 - 0.65625 * 200 = 68.75; likewise 60 gives 200 - 1.25 * 200 = -50.
    expectValuesToPixels (axis, {
                                    { -40.0, 200.0f },
                                    { 0.0, 100.0f },
                                    { 40.0, 0.0f },
                                    { 12.5, 68.75f },
                                    { 60.0, -50.0f }, // beyond the ends: not clamped
                                    { notANumber, 200.0f },
                                },
                          1.0e-4f);

    // Pixel 250 is 50 px past the bottom, a quarter of the 200 px span, so a quarter of 80 units
    // below -40 gives -60; a NaN pixel maps to min.
    expectPixelsToValues (axis, {
                                    { 200.0f, -40.0 },
                                    { 100.0f, 0.0 },
                                    { 0.0f, 40.0 },
                                    { 250.0f, -60.0 },
                                    { static_cast<float> (notANumber), -40.0 },
                                },
                          1.0e-6);

    // A range of no width cannot divide by it into NaN either.
    axis.max = axis.min;
    axis.update();
    // With min equal to max, the expected pixel is pixelStart rather than NaN.
    EXPECT_EQ (axis.valueToPixel (-40.0), 200.0f);
}

TEST (DisplayAxis, LogarithmicMapsOctavesAndClampsBeforeTheLogarithm)
{
    hvk::DisplayAxisLogarithmic axis;
    axis.min = 30.0;
    axis.max = 21000.0;
    axis.pixelStart = 0.0f;
    axis.pixelEnd = 400.0f;
    axis.update();

    // log2(21000 / 30) = log2(700) ≈ 9.451 octaves share the 400 px, about 42.3 px per octave.
    const double octaves = std::log2 (21000.0 / 30.0); // 9.45
    const float pixelsPerOctave = static_cast<float> (400.0 / octaves);
    EXPECT_NEAR (axis.octaves, 9.4512, 1.0e-4);

    // Doubling 30 to 60 is one octave, hence one pixelsPerOctave; 0, -5 and infinity land one
    // octave outside an end, not at NaN or infinity.
    expectValuesToPixels (axis, {
                                    { 30.0, 0.0f },
                                    { 21000.0, 400.0f },
                                    { 60.0, pixelsPerOctave },
                                    { 1000.0, static_cast<float> (400.0 * std::log2 (1000.0 / 30.0) / octaves) },
                                    { 0.0, -pixelsPerOctave }, // clamped to min / 2
                                    { -5.0, -pixelsPerOctave },
                                    { infinity, 400.0f + pixelsPerOctave }, // clamped to 2 max
                                    { notANumber, 0.0f },
                                },
                          1.0e-3f);

    // Going back, one octave below pixel 0 halves 30 to 15.
    expectPixelsToValues (axis, {
                                    { 0.0f, 30.0 },
                                    { 400.0f, 21000.0 },
                                    { -pixelsPerOctave, 15.0 },
                                    { 1.0e6f, 0.0 }, // 2^(thousands of octaves) is no number: 0
                                    { static_cast<float> (notANumber), 30.0 },
                                },
                          1.0e-5);
}

TEST (DisplayAxis, LogarithmicKeepsItsFactorsWhenMinIsNotPositive)
{
    hvk::DisplayAxisLogarithmic axis; // 0..1: the starting factors stay
    axis.update();
    // These are the starting factors, left untouched because min is 0; scale 20 and inverseScale
    // 0.05 are reciprocals.
    EXPECT_EQ (axis.octaves, 4.0);
    EXPECT_EQ (axis.scale, 20.0);
    EXPECT_EQ (axis.inverseScale, 0.05);
    EXPECT_EQ (axis.log2Min, 1.0);

    axis.min = 20.0;
    axis.max = 20000.0;
    axis.pixelEnd = 500.0f;
    axis.update();
    const float pixelOf1k = axis.valueToPixel (1000.0);

    // Each bad min goes through update(), then min is restored without another update, so the
    // pixel of 1000 only matches if the failed update kept the 20..20000 factors.
    for (const double badMin : { 0.0, -10.0, notANumber })
    {
        axis.min = badMin;
        axis.update();
        axis.min = 20.0;
        EXPECT_EQ (axis.valueToPixel (1000.0), pixelOf1k) << badMin;
    }
}

TEST (DisplayAxis, ParameterRangeAxisFollowsTheRangeAndStopsAtItsEnds)
{
    // The band gain's skew over the frequency view's height (222 px, 6 px margins).
    const hvk::ParameterRangePower gain (-140.0f, 24.0f, 0.25f);
    // The axis maps through the range's normalised form: pixel = normalised * (pixelEnd -
    // pixelStart) + pixelStart, as pixelOf0dB is built below.
    hvk::DisplayAxisParameterRange gainAxis (gain);
    gainAxis.pixelStart = 216.5f;
    gainAxis.pixelEnd = 6.5f;
    gainAxis.update();

    // The span is -210 px because the axis runs upwards, from 216.5 at the bottom to 6.5 at the
    // top.
    const float span = 6.5f - 216.5f;
    const float pixelOf0dB = gain.toNormalised (0.0f) * span + 216.5f;

    // Values outside -140..24 stop at the nearer end pixel, and NaN stops at the start.
    expectValuesToPixels (gainAxis, {
                                        { -140.0, 216.5f },
                                        { 24.0, 6.5f },
                                        { 0.0, pixelOf0dB },
                                        { 100.0, 6.5f },
                                        { -1000.0, 216.5f },
                                        { notANumber, 216.5f },
                                    },
                          1.0e-3f);

    // Pixels outside 6.5..216.5 give the nearer end of the range, and a NaN pixel gives -140.
    expectPixelsToValues (gainAxis, {
                                        { 216.5f, -140.0 },
                                        { 6.5f, 24.0 },
                                        { pixelOf0dB, 0.0 },
                                        { 0.0f, 24.0 },
                                        { 300.0f, -140.0 },
                                        { static_cast<float> (notANumber), -140.0 },
                                    },
                          1.0e-4);

    // A plain linear range does not clamp its normalised values: the axis does.
    const hvk::ParameterRange linear (0.0f, 10.0f);
    // No pixel ends or update() are set here; the expected pixels (5 to 50) imply a 0..100 pixel
    // span.
    hvk::DisplayAxisParameterRange linearAxis (linear);
    // 20 and -3 would normalise to 2 and -0.3; the axis clamps these to 0..1, giving 100 and 0.
    expectValuesToPixels (linearAxis, { { 5.0, 50.0f }, { 20.0, 100.0f }, { -3.0, 0.0f } }, 1.0e-4f);
    // Pixels 150 and -10 normalise to 1.5 and -0.1, which clamp to the range ends 10 and 0.
    expectPixelsToValues (linearAxis, { { 150.0f, 10.0 }, { -10.0f, 0.0 } }, 1.0e-6);
}

TEST (DisplayAxis, ArraysConvertWholeCurvesAndNothingAtCountZero)
{
    hvk::DisplayAxisLinear axis; // 0..1 over 0..100

    const double values[] = { 0.0, 0.25, 0.5, 1.0 };
    float pixels[] = { -1.0f, -1.0f, -1.0f, -1.0f };

    // Counts of 0 and -3 must leave the output untouched; the count of 4 then fills all four
    // pixels.
    axis.valuesToPixels (values, pixels, 0);
    axis.valuesToPixels (values, pixels, -3);
    EXPECT_EQ (pixels[0], -1.0f);

    axis.valuesToPixels (values, pixels, 4);
    EXPECT_EQ (pixels[1], 25.0f);
    EXPECT_EQ (pixels[3], 100.0f);
}
