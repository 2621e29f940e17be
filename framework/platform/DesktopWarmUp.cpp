#include "platform/DesktopWarmUp.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <cstdlib>

namespace hvk::platform
{
    void warmUpDesktop()
    {
        static bool warmed = false;

        if (warmed)
            return;

        warmed = true;

        // Without a display JUCE would try ":0.0", which may be someone else's.
        const auto* display = std::getenv ("DISPLAY");
        if (display == nullptr || *display == '\0')
            return;

        juce::Desktop::getInstance().getDisplays();
    }
} // namespace hvk::platform
