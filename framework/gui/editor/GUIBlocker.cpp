#include "gui/editor/GUIBlocker.h"

namespace hvk
{
    void GUIBlocker::mouseUp (const juce::MouseEvent&)
    {
        // A copy: the callback usually deletes this blocker, and with it onClick.
        if (const auto callback = onClick)
            callback();
    }

    void GUIBlocker::paint (juce::Graphics& g)
    {
        g.fillAll (juce::Colour (0x3F000000));
    }
} // namespace hvk
