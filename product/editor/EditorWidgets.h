#pragma once

#include "editor/FrequencyView.h"

#include "gui/widgets/ComboBoxLargeItems.h"
#include "gui/widgets/GearButton.h"
#include "gui/widgets/IconButtonVT.h"
#include "gui/presets/PresetSection.h"
#include "gui/widgets/hvKnob2.h"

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
