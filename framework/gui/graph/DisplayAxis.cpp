/*
 * Converts single values and pixels by passing one-element arrays through the subclass's array
 * conversions, so both share their NaN handling.
 */
#include "gui/graph/DisplayAxis.h"

namespace hvk
{
    float DisplayAxis::valueToPixel (double value) const
    {
        float pixel = 0.0f;
        valuesToPixels (&value, &pixel, 1);
        return pixel;
    }

    double DisplayAxis::pixelToValue (float pixel) const
    {
        double value = 0.0;
        pixelsToValues (&pixel, &value, 1);
        return value;
    }
} // namespace hvk
