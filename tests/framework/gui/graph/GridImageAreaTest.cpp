/*
 * Checks the integer image rectangle that covers a display's bounds in physical pixels, and the
 * transform that places the display inside it. physicalGridImageArea scales the bounds, floors
 * left and top and rounds right and bottom up. It returns nothing for empty, non-finite,
 * zero-scale or oversized input. gridImageTransform takes that rectangle back as its third
 * argument.
 */
#include "gui/graph/GridImageArea.h"

#include <gtest/gtest.h>

#include <limits>
#include <optional>

TEST (GridImageArea, CoversTheDisplaysPhysicalPixelsOrNothing)
{
    constexpr float nan = std::numeric_limits<float>::quiet_NaN();
    constexpr float infinity = std::numeric_limits<float>::infinity();
    using Area = std::optional<juce::Rectangle<int>>;

    struct Case
    {
        const char* what;
        juce::Rectangle<float> bounds;
        float scale;
        Area expected;
    };

    // At scale 2, x 10.25..110.25 becomes 20.5..220.5, rounded out to 20..221, width 201; y
    // 5.5..55.5 becomes 11..111, height 100. 4096 by 4096 pixels is kept, one column more is
    // refused.
    const Case cases[] = {
        { "edges rounded outward", { 10.25f, 5.5f, 100, 50 }, 1.0f, juce::Rectangle<int> (10, 5, 101, 51) },
        { "at scale 2", { 10.25f, 5.5f, 100, 50 }, 2.0f, juce::Rectangle<int> (20, 11, 201, 100) },
        { "at scale 1.5", { 0, 0, 401, 201 }, 1.5f, juce::Rectangle<int> (0, 0, 602, 302) },
        { "whole pixels stay", { 75, 28, 525, 222 }, 1.0f, juce::Rectangle<int> (75, 28, 525, 222) },
        { "the largest image kept", { 0, 0, 1024, 1024 }, 4.0f, juce::Rectangle<int> (0, 0, 4096, 4096) },
        { "zero width", { 10, 10, 0, 50 }, 1.0f, std::nullopt },
        { "zero height", { 10, 10, 50, 0 }, 2.0f, std::nullopt },
        { "scale 0", { 10, 10, 50, 50 }, 0.0f, std::nullopt },
        { "too many pixels", { 0, 0, 4097, 4096 }, 1.0f, std::nullopt },
        { "far beyond the int range", { 0, 0, 1.0e12f, 1.0e12f }, 1.0f, std::nullopt },
        { "not a number", { nan, 0, 50, 50 }, 1.0f, std::nullopt },
        { "infinite", { 0, 0, infinity, 50 }, 1.0f, std::nullopt },
        { "scale not a number", { 0, 0, 50, 50 }, nan, std::nullopt },
    };

    for (const auto& c : cases)
        EXPECT_EQ (hvk::physicalGridImageArea (c.bounds, c.scale), c.expected) << c.what;
}

TEST (GridImageArea, ASubPixelMoveKeepsTheSizeAndTheTransformFollowsTheOffset)
{
    const juce::Rectangle<float> first (10.25f, 5.5f, 100.0f, 50.0f);
    // Half a display pixel is one physical pixel at scale 2: x 21.5..221.5 gives 21..222, width
    // 201 again.
    const auto moved = first.translated (0.5f, 0.0f);

    const auto area = hvk::physicalGridImageArea (first, 2.0f);
    const auto movedArea = hvk::physicalGridImageArea (moved, 2.0f);
    ASSERT_TRUE (area.has_value() && movedArea.has_value());
    EXPECT_EQ (area->getWidth(), movedArea->getWidth());
    EXPECT_EQ (area->getHeight(), movedArea->getHeight());

    // The display's corners land inside the image, offset by the part of a
    // physical pixel the display starts into.
    const auto transform = hvk::gridImageTransform (first, 2.0f, *area);
    const auto topLeft = juce::Point<float> (0.0f, 0.0f).transformedBy (transform);
    const auto bottomRight = juce::Point<float> (100.0f, 50.0f).transformedBy (transform);
    EXPECT_FLOAT_EQ (topLeft.x, 0.5f);
    EXPECT_FLOAT_EQ (topLeft.y, 0.0f);
    EXPECT_FLOAT_EQ (bottomRight.x, 200.5f);
    EXPECT_FLOAT_EQ (bottomRight.y, 100.0f);
    EXPECT_LE (bottomRight.x, static_cast<float> (area->getWidth()));
}
