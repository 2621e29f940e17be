#include "core/GlobalRanges.h"

#include <gtest/gtest.h>

namespace
{
    // Read during this unit's static initialisation, in no known order
    // relative to the unit that defines the ranges.
    const juce::String percentTextAtLoad = hvk::pr::percent->valueToText (37.5f);
    const float onOffAtLoad = hvk::pr::onOff->toNormalised (0.5f);
    const size_t percentGridAtLoad = hvk::pr::percent->gridPoints.size();
} // namespace

TEST (GlobalRanges, AreUsableFromAnotherUnitsStaticInitialiser)
{
    EXPECT_EQ (percentTextAtLoad, "37.5");
    EXPECT_EQ (onOffAtLoad, 1.0f);
    EXPECT_EQ (percentGridAtLoad, 9u);
}

TEST (GlobalRanges, AreOneObjectEachSharedByEveryUser)
{
    hvk::ParameterRange* asPointer = hvk::pr::percent;
    hvk::ParameterRange& asReference = hvk::pr::percent;

    EXPECT_EQ (asPointer, &asReference);
    EXPECT_EQ (asPointer, &hvk::pr::percent);
    EXPECT_EQ (asPointer, &hvk::pr::percent.get());
    EXPECT_EQ (hvk::pr::percent->unit, "%");
    EXPECT_EQ (hvk::pr::onOff->getNumSteps(), 2);
}

TEST (GlobalRanges, ResetValuesAndMirroredGridsAreBuilt)
{
    EXPECT_EQ (hvk::pr::bandwidthOctaves8->resetValue, 1.0f);
    EXPECT_EQ (hvk::pr::count16Default8->resetValue, 8.0f);
    EXPECT_EQ (hvk::pr::zeroTo10->resetValue, 5.0f);
    EXPECT_EQ (hvk::pr::percent->resetValue, 0.0f);

    // {0, 50, 100} / {25, 75} / {12.5, 37.5, 62.5, 87.5} mirrored: zero once, the rest twice.
    EXPECT_EQ (hvk::pr::bipolarPercent->gridPoints.size(), 17u);
    EXPECT_EQ (hvk::pr::bipolarPercent->gridPoints.back().value, -87.5f);
    EXPECT_EQ (hvk::pr::bipolarPercent->gridPoints.back().level, 2);

    // Octave ticks of the note range: 0, 12, ... 120 at level 1.
    EXPECT_EQ (hvk::pr::midiNote->gridPoints.size(), 13u);
    EXPECT_EQ (hvk::pr::midiNote->gridPoints.back().value, 120.0f);
}
