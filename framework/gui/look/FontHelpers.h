#pragma once

#include <juce_graphics/juce_graphics.h>

namespace hvk
{
    /** Regular fonts of the editor's own family ("Mevola", style "Regular") at
        the heights the widgets use; the look-and-feel resolves them to the
        embedded Book face. */
    juce::Font fontRegular10();
    juce::Font fontRegular13();
    juce::Font fontRegular15();
} // namespace hvk
