#pragma once

#include "FrequencyView.h"

#include "gui/ComboBoxLargeItems.h"
#include "gui/GearButton.h"
#include "gui/IconButtonVT.h"
#include "gui/PresetSection.h"
#include "gui/hvKnob2.h"

/** The widget classes the product editor builds its children from. */
namespace quorlin::widgets
{
    using IconButtonVT = hvk::IconButtonVT;
    using GearButton = hvk::GearButton;
    using Knob = hvk::hvKnob2;
    using ComboBoxLargeItems = hvk::ComboBoxLargeItems;
    using PresetSection = hvk::PresetSection;
    using FrequencyView = quorlin::FrequencyView;
} // namespace quorlin::widgets
