/*
 * Tests the handle drawing helpers: the labelled disc, the label path, the rounded box and the
 * handle outline. The disc tests draw into 40 by 40 images, ink on paper, with the disc centred at
 * (20, 20). They judge pixels by brightness thresholds and by distance from that centre. The
 * geometry tests compare path bounds and pivot points against worked numbers. The last test
 * renders several outlines with their pivots marked and compares the image with a stored reference
 * image.
 */
#include "gui/look/HandleShapes.h"

#include "support/ReferenceImages.h"

#include <gtest/gtest.h>

#include <cmath>

namespace
{
    const juce::Colour ink = juce::Colours::black;
    const juce::Colour paper = juce::Colours::white;

    juce::Image renderDisc (const juce::String& label, juce::Colour fill, float radius, float lineThickness)
    {
        // The disc is centred at (20, 20), so a radius of up to about 20 stays inside the image.
        juce::Image image (juce::Image::ARGB, 40, 40, true);
        juce::Graphics g (image);
        g.fillAll (paper);
        g.setColour (ink);
        hvk::drawHandleDisc (g, label, fill, { 20.0f, 20.0f }, radius, lineThickness);
        return image;
    }

    bool sameImages (const juce::Image& a, const juce::Image& b)
    {
        // Iterates over the first image's size only; every caller passes two images of 40 by 40
        // from renderDisc.
        for (int y = 0; y < a.getHeight(); ++y)
            for (int x = 0; x < a.getWidth(); ++x)
                if (a.getPixelAt (x, y) != b.getPixelAt (x, y))
                    return false;
        return true;
    }

    /** Pixel centre's distance from the disc's centre at (20, 20). */
    float distanceFromDiscCentre (int x, int y)
    {
        // Measures from the pixel's centre. For example, pixel (20, 12) has its centre at (20.5,
        // 12.5), which lies about 7.52 from (20, 20), inside a ring that spans 7 to 9.
        return juce::Point<float> (x + 0.5f - 20.0f, y + 0.5f - 20.0f).getDistanceFromOrigin();
    }

    // Near-white and near-black thresholds rather than exact colours, so slight anti-aliasing does
    // not matter.
    bool isPaper (juce::Colour c) { return c.getBrightness() > 0.95f; }
    bool isInk (juce::Colour c) { return c.getBrightness() < 0.05f; }
} // namespace

TEST (HandleShapes, DiscRingIsCentredOnTheEdgeAndLeavesTheColourAsItWas)
{
    const auto fill = juce::Colour (0xffcc2200);

    juce::Image image (juce::Image::ARGB, 40, 40, true);
    juce::Graphics g (image);
    g.fillAll (paper);
    g.setColour (ink);
    hvk::drawHandleDisc (g, {}, fill, { 20.0f, 20.0f }, 8.0f, 2.0f);

    // The centre pixel must hold the exact fill colour, which here is opaque.
    EXPECT_EQ (image.getPixelAt (20, 20), fill);       // inside: the fill
    EXPECT_TRUE (isInk (image.getPixelAt (20, 12)));   // on the edge: the ring, 7..9 from the centre
    EXPECT_TRUE (isPaper (image.getPixelAt (20, 10))); // beyond the ring
    EXPECT_TRUE (isPaper (image.getPixelAt (27, 33)));

    // Ink was the current colour before the call. If the disc drawing had left the fill colour
    // set, this rectangle would come out red.
    g.fillRect (0, 0, 2, 2); // the fill colour did not stay behind
    EXPECT_EQ (image.getPixelAt (0, 0), ink);

    // A transparent fill leaves the inside as paper but still draws the ring.
    const auto unfilled = renderDisc ({}, juce::Colours::transparentBlack, 8.0f, 2.0f);
    EXPECT_TRUE (isPaper (unfilled.getPixelAt (20, 20)));
    EXPECT_TRUE (isInk (unfilled.getPixelAt (20, 12)));
}

TEST (HandleShapes, ALineWiderThanTheDiscGivesASolidDisc)
{
    // Radius 4 with a 16-pixel line: the ring's outer edge lies at 12 and its
    // inside has closed up.
    const auto image = renderDisc ({}, juce::Colours::transparentBlack, 4.0f, 16.0f);

    for (int y = 0; y < image.getHeight(); ++y)
    {
        for (int x = 0; x < image.getWidth(); ++x)
        {
            const float distance = distanceFromDiscCentre (x, y);

            // The ring's outer edge lies at 4 + 16 / 2 = 12. The band from 11 to 13 is skipped
            // because anti-aliasing blends ink and paper there.
            if (distance < 11.0f)
            {
                EXPECT_TRUE (isInk (image.getPixelAt (x, y))) << x << ", " << y;
            }
            else if (distance > 13.0f)
            {
                EXPECT_TRUE (isPaper (image.getPixelAt (x, y))) << x << ", " << y;
            }
        }
    }
}

TEST (HandleShapes, DiscsAboveRadiusTwoCarryTheirLabel)
{
    // At radius 2 a label changes no pixel; at radius 8 it does.
    EXPECT_TRUE (sameImages (renderDisc ("8", juce::Colours::transparentBlack, 2.0f, 1.0f),
                             renderDisc ({}, juce::Colours::transparentBlack, 2.0f, 1.0f)));
    EXPECT_FALSE (sameImages (renderDisc ("8", juce::Colours::transparentBlack, 8.0f, 1.0f),
                              renderDisc ({}, juce::Colours::transparentBlack, 8.0f, 1.0f)));
}

TEST (HandleShapes, LabelsAreCentredWithTheirDigitNudgeAndSizedByLength)
{
    const juce::Point<float> centre (30.0f, 40.0f);

    struct Case
    {
        const char* label;
        float dx;
        float dy;
    };

    // The digits 1, 5, 4 and 7 carry small offsets from the centre. "12" gets none because its
    // leading number is read as 12, and "8" and "A" get none either.
    const Case cases[] = {
        { "1", -0.25f, 0.0f },
        { "5", -0.25f, 0.0f },
        { "4", -0.5f, 0.0f },
        { "7", 0.5f, 0.25f },
        { "12", 0.0f, 0.0f }, // its leading number is 12, not 1
        { "8", 0.0f, 0.0f },
        { "A", 0.0f, 0.0f },
    };

    for (const auto& c : cases)
    {
        const auto path = hvk::createHandleLabelPath (c.label, centre, 10.0f);
        ASSERT_FALSE (path.isEmpty()) << c.label;
        const auto middle = path.getBounds().getCentre();
        EXPECT_NEAR (middle.x, centre.x + c.dx, 1.0e-3f) << c.label;
        EXPECT_NEAR (middle.y, centre.y + c.dy, 1.0e-3f) << c.label;
    }

    // One character is set at 1.7 times the radius, longer labels at 1.5.
    const float single = hvk::createHandleLabelPath ("1", centre, 10.0f).getBounds().getHeight();
    const float pair = hvk::createHandleLabelPath ("11", centre, 10.0f).getBounds().getHeight();
    // The expected ratio is 1.7 / 1.5, about 1.133, allowed to vary by 0.03.
    EXPECT_NEAR (single / pair, 1.7f / 1.5f, 0.03f);
}

TEST (HandleShapes, RoundedBoxFollowsACircleAtEqualCorners)
{
    juce::Path box;
    // An 8 by 8 box at (10, 20) with both corner values at 4, half its side, so its outline should
    // be a circle of radius 4 about (14, 24).
    hvk::addRoundedBox (box, 10.0f, 20.0f, 8.0f, 8.0f, 4.0f, 4.0f);

    EXPECT_EQ (box.getBounds(), juce::Rectangle<float> (10.0f, 20.0f, 8.0f, 8.0f));

    // Every point of the flattened path, flattened to a tolerance of 0.001, must lie 4 from the
    // centre.
    for (juce::PathFlatteningIterator it (box, {}, 0.001f); it.next();)
        EXPECT_NEAR (juce::Point<float> (it.x2, it.y2).getDistanceFrom ({ 14.0f, 24.0f }), 4.0f, 0.01f);
}

TEST (HandleShapes, OutlineShapesAndPivots)
{
    const juce::Point<float> centre (50.0f, 50.0f);
    const float size = 2.0f;
    juce::Point<float> pivot;

    // Rounded square: side 2 (size - 1) + 7, centred; shapes above 3 count as 3.
    const auto square = hvk::createHandleOutline (pivot, centre, 3.0f, 0.0f, size);
    // At size 2 the side is 2 * (2 - 1) + 7 = 9. Centred on 50, it runs from 45.5 to 54.5.
    EXPECT_EQ (square.getBounds(), juce::Rectangle<float> (45.5f, 45.5f, 9.0f, 9.0f));
    EXPECT_EQ (pivot, centre);
    // Shape 3.7 is treated as 3, so it gives the same square.
    EXPECT_EQ (hvk::createHandleOutline (pivot, centre, 3.7f, 0.0f, size).getBounds(), square.getBounds());

    // Circle of radius size + 3.
    const auto circle = hvk::createHandleOutline (pivot, centre, 2.5f, 1.0f, size);
    EXPECT_EQ (pivot, centre);
    const auto circleBounds = circle.getBounds();
    EXPECT_NEAR (circleBounds.getWidth(), 10.0f, 0.01f);
    EXPECT_NEAR (circleBounds.getCentreX(), 50.0f, 0.01f);
    EXPECT_NEAR (circleBounds.getCentreY(), 50.0f, 0.01f);

    // Bar: its pivot lies 0.2 * 8.5 + 2 = 3.7 out along the angle at shape 0;
    // shapes below 0 count as 0.
    const float right = juce::MathConstants<float>::halfPi;
    const auto bar = hvk::createHandleOutline (pivot, centre, 0.0f, right, size);
    // Angle halfPi points right, so the pivot lies at x = 50 + 3.7 with y unchanged.
    EXPECT_NEAR (pivot.x, 53.7f, 1.0e-4f);
    EXPECT_NEAR (pivot.y, 50.0f, 1.0e-4f);
    // Shape -1 is treated as 0, so it gives the same bar.
    EXPECT_EQ (hvk::createHandleOutline (pivot, centre, -1.0f, right, size).getBounds(), bar.getBounds());
}

TEST (HandleShapes, BarsTurnWithTheirAngle)
{
    const juce::Point<float> centre (50.0f, 50.0f);

    for (const float shape : { 0.0f, 1.0f, 1.9f })
    {
        for (const float size : { 0.0f, 2.0f })
        {
            juce::Point<float> pivot;
            const auto up = hvk::createHandleOutline (pivot, centre, shape, 0.0f, size);
            const auto turned = hvk::createHandleOutline (pivot, centre, shape, 1.1f, size);

            juce::Path rotated (up);
            // The upright bar is rotated about the centre by 1.1. Its bounds must match the bar
            // built at angle 1.1, within 0.05, over three shapes and two sizes.
            rotated.applyTransform (juce::AffineTransform::rotation (1.1f, centre.x, centre.y));

            const auto expected = rotated.getBounds();
            const auto actual = turned.getBounds();
            EXPECT_NEAR (actual.getX(), expected.getX(), 0.05f) << shape << ", " << size;
            EXPECT_NEAR (actual.getY(), expected.getY(), 0.05f) << shape << ", " << size;
            EXPECT_NEAR (actual.getRight(), expected.getRight(), 0.05f) << shape << ", " << size;
            EXPECT_NEAR (actual.getBottom(), expected.getBottom(), 0.05f) << shape << ", " << size;

            // Facing up, the bar is symmetric about the vertical through the centre.
            EXPECT_NEAR (up.getBounds().getCentreX(), centre.x, 0.05f) << shape << ", " << size;
        }
    }
}

TEST (HandleShapes, OutlinesMatchTheirReviewedImage)
{
    juce::Image image (juce::Image::ARGB, 120, 40, true);
    juce::Graphics g (image);
    g.fillAll (paper);
    g.setColour (ink);

    // Bars facing up, right, down and left, rounded then flat-ended; a circle; a square.
    struct Outline
    {
        float x, y, shape, angle, size;
    };

    const float quarter = juce::MathConstants<float>::halfPi;
    const Outline outlines[] = {
        { 10, 10, 0.0f, 0.0f, 2.0f },
        { 30, 10, 1.0f, quarter, 2.0f },
        { 50, 10, 1.5f, 2.0f * quarter, 1.0f },
        { 70, 10, 0.5f, 3.0f * quarter, 0.0f },
        { 90, 10, 0.0f, 0.5f, 0.0f },
        { 10, 30, 2.0f, 0.0f, 2.0f },
        { 30, 30, 3.0f, 0.0f, 2.0f },
        { 50, 30, 3.0f, 0.0f, 0.0f },
    };

    for (const auto& o : outlines)
    {
        juce::Point<float> pivot;
        // Each outline is filled in ink. Its pivot is marked by a red 1 by 1 square, and then ink
        // is restored for the next outline.
        g.fillPath (hvk::createHandleOutline (pivot, { o.x, o.y }, o.shape, o.angle, o.size));
        g.setColour (juce::Colours::red);
        g.fillRect (juce::Rectangle<float> (1.0f, 1.0f).withCentre (pivot));
        g.setColour (ink);
    }

    // Passes only if the rendered image matches the stored "handle-outlines" reference image.
    EXPECT_TRUE (testsupport::matchesReference (image, testsupport::referenceFolder ("framework/gui"), "handle-outlines"));
}
