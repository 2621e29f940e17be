#pragma once

#include "StandInWidgets.h"

/** The widget classes the product editor builds its children from. Each name
    points at the framework's widget once that is part of the build, and at a
    plain JUCE stand-in with the same members until then. */
namespace quorlin::widgets
{
    using IconButtonVT = standin::IconButtonVT;
    using GearButton = standin::GearButton;
    using Knob = standin::Knob;
    using ComboBoxLargeItems = standin::ComboBoxLargeItems;
    using PresetSection = standin::PresetSection;
    using FrequencyView = standin::FrequencyView;
} // namespace quorlin::widgets
