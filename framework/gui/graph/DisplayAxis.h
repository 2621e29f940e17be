#pragma once

namespace hvk
{
    /** Maps values to pixel positions along one direction of a display and
        back. A plain value object owned by a display, a guide or a view;
        handles and guides only point to axes that others own.

        Owners write the four public fields directly and then call update().
        `pixelStart` may lie above `pixelEnd`: a vertical axis usually runs
        from the bottom edge up.

        The conversions work on whole arrays (a curve per call); a count of 0
        or less converts nothing. They never hand out NaN: a value or a pixel
        that is NaN maps to the axis start (`pixelStart`, or `min`). Message
        thread, or any single thread that owns the axis. */
    class DisplayAxis
    {
    public:
        virtual ~DisplayAxis() = default;

        /** Recomputes the cached factors after the range or the pixel span changed. */
        virtual void update() = 0;

        virtual void valuesToPixels (const double* values, float* pixels, int count) const = 0;
        virtual void pixelsToValues (const float* pixels, double* values, int count) const = 0;
        virtual void valuesToPixels (const float* values, float* pixels, int count) const = 0;
        virtual void pixelsToValues (const float* pixels, float* values, int count) const = 0;

        /** One value through valuesToPixels. */
        float valueToPixel (double value) const;

        /** One pixel through pixelsToValues. */
        double pixelToValue (float pixel) const;

        double min = 0.0;        ///< value at pixelStart
        double max = 1.0;        ///< value at pixelEnd
        float pixelStart = 0.0f; ///< pixel position of min
        float pixelEnd = 100.0f; ///< pixel position of max
    };
} // namespace hvk
