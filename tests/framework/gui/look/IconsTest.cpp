#include "gui/look/Icons.h"

#include "support/ReferenceImages.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>

namespace
{
    constexpr int iconSize = 20;

    /** The icon in black on white, scaled into a 20 by 20 image as an icon
        button scales it into its image area. */
    juce::Image renderIcon (const std::function<void (juce::Graphics&, juce::Rectangle<float>)>& draw)
    {
        juce::Image image (juce::Image::ARGB, iconSize, iconSize, true);
        juce::Graphics g (image);
        g.fillAll (juce::Colours::white);
        draw (g, image.getBounds().toFloat());
        return image;
    }

    juce::Image renderDrawable (const juce::Drawable& icon)
    {
        return renderIcon ([&] (juce::Graphics& g, juce::Rectangle<float> area) { icon.drawWithin (g, area, juce::RectanglePlacement::centred, 1.0f); });
    }

    juce::Image renderGear()
    {
        return renderIcon ([] (juce::Graphics& g, juce::Rectangle<float> area) {
            const auto gear = hvk::createGearPath();
            g.setColour (juce::Colours::black);
            g.fillPath (gear, gear.getTransformToScaleToFit (area, true));
        });
    }

    juce::Image mirroredLeftToRight (const juce::Image& image)
    {
        juce::Image mirrored (juce::Image::ARGB, image.getWidth(), image.getHeight(), true);
        for (int y = 0; y < image.getHeight(); ++y)
            for (int x = 0; x < image.getWidth(); ++x)
                mirrored.setPixelAt (image.getWidth() - 1 - x, y, image.getPixelAt (x, y));
        return mirrored;
    }
} // namespace

TEST (Icons, GearTeethReachRadiusTenFromRootsAtSevenAroundAHole)
{
    const auto gear = hvk::createGearPath();

    float outermost = 0.0f;
    float innermostOfOutline = 100.0f;

    for (juce::PathFlatteningIterator it (gear, {}, 0.01f); it.next();)
    {
        const float radius = juce::Point<float> (it.x2, it.y2).getDistanceFromOrigin();
        outermost = std::max (outermost, radius);

        if (radius > 5.0f) // the hole's circle lies at radius 4
            innermostOfOutline = std::min (innermostOfOutline, radius);
    }

    // Rounding the corners by 0.4 takes a little off both.
    EXPECT_NEAR (outermost, 10.0f, 0.1f);
    EXPECT_NEAR (innermostOfOutline, 7.0f, 0.1f);

    struct Probe
    {
        float degrees; // clockwise from 12 o'clock
        float radius;
        bool inside;
    };

    const float toothStep = 360.0f / 7.0f;
    const Probe probes[] = {
        { 0.0f, 0.0f, false },             // the centre is a hole
        { 90.0f, 3.5f, false },            // anywhere in the hole
        { 200.0f, 5.5f, true },            // the ring between hole and roots
        { 0.0f, 9.6f, true },              // tooth 0 points up
        { 3.0f * toothStep, 9.6f, true },  // and the others follow every 360/7 degrees
        { toothStep / 2.0f, 8.5f, false }, // between two teeth
        { 4.5f * toothStep, 8.5f, false },
        { 0.0f, 10.2f, false }, // nothing beyond the tips
    };

    for (const auto& probe : probes)
    {
        const float angle = juce::degreesToRadians (probe.degrees);
        const juce::Point<float> point (probe.radius * std::sin (angle), -probe.radius * std::cos (angle));
        EXPECT_EQ (gear.contains (point), probe.inside) << probe.degrees << " degrees, radius " << probe.radius;
    }
}

TEST (Icons, RedoIsTheUndoArrowMirrored)
{
    const auto undo = hvk::createUndoIcon (false, juce::Colours::black);
    const auto redo = hvk::createUndoIcon (true, juce::Colours::black);

    // Mirrored about x = 20 in the icon's own units...
    const auto undoBounds = undo->getPath().getBounds();
    const auto redoBounds = redo->getPath().getBounds();
    EXPECT_NEAR (redoBounds.getX(), 40.0f - undoBounds.getRight(), 1.0e-3f);
    EXPECT_NEAR (redoBounds.getRight(), 40.0f - undoBounds.getX(), 1.0e-3f);
    EXPECT_NEAR (redoBounds.getY(), undoBounds.getY(), 1.0e-3f);
    EXPECT_NEAR (redoBounds.getBottom(), undoBounds.getBottom(), 1.0e-3f);

    // ...and in shape, arrowhead included: the two renders are mirror images
    // (up to the rasteriser's anti-aliasing, which is not mirror-symmetric).
    EXPECT_LE (testsupport::largestChannelDifference (renderDrawable (*redo), mirroredLeftToRight (renderDrawable (*undo))), 40);

    // The head sits at the arrow's end: the arrow's end (5, 12) turned -45
    // degrees about (20, 20) is its tip, at the far left of the icon.
    EXPECT_NEAR (undoBounds.getX(), 0.70710677f * 17.0f - 8.284271f, 0.2f);
}

TEST (Icons, EachIconMatchesItsReviewedImage)
{
    const auto folder = testsupport::referenceFolder ("framework/gui");
    const auto black = juce::Colours::black;

    EXPECT_TRUE (testsupport::matchesReference (renderGear(), folder, "icon-gear"));
    EXPECT_TRUE (testsupport::matchesReference (renderDrawable (*hvk::createCloseIcon (black)), folder, "icon-close"));
    EXPECT_TRUE (testsupport::matchesReference (renderDrawable (*hvk::createPowerIcon (black)), folder, "icon-power"));
    EXPECT_TRUE (testsupport::matchesReference (renderDrawable (*hvk::createListenIcon (black)), folder, "icon-listen"));
    EXPECT_TRUE (testsupport::matchesReference (renderDrawable (*hvk::createUndoIcon (false, black)), folder, "icon-undo"));
    EXPECT_TRUE (testsupport::matchesReference (renderDrawable (*hvk::createUndoIcon (true, black)), folder, "icon-redo"));
}

TEST (Icons, DrawablesFillInTheGivenColourWithoutStroke)
{
    const auto colour = juce::Colour (0xff3366aa);
    const std::unique_ptr<juce::DrawablePath> icons[] = {
        hvk::createCloseIcon (colour),
        hvk::createPowerIcon (colour),
        hvk::createListenIcon (colour),
        hvk::createUndoIcon (true, colour),
    };

    for (const auto& icon : icons)
    {
        ASSERT_NE (icon, nullptr);
        EXPECT_EQ (icon->getFill().colour, colour);
        EXPECT_TRUE (icon->getStrokeFill().isInvisible());
        EXPECT_FALSE (icon->getPath().isEmpty());
    }
}
