#pragma once

#include "StandInWidgets.h"

#include "gui/ComboBoxLargeItems.h"
#include "gui/GearButton.h"
#include "gui/IconButtonVT.h"
#include "gui/PresetSection.h"
#include "gui/hvKnob2.h"

/** The widget classes the product editor builds its children from. Each name
    points at the framework's widget once that is part of the build, and at a
    plain JUCE stand-in with the same members until then. */
namespace quorlin::widgets
{
    using IconButtonVT = hvk::IconButtonVT;
    using GearButton = hvk::GearButton;
    using Knob = hvk::hvKnob2;
    using ComboBoxLargeItems = hvk::ComboBoxLargeItems;
    using PresetSection = hvk::PresetSection;
    using FrequencyView = standin::FrequencyView;
} // namespace quorlin::widgets
