// JUCE's window system class is declared only with its X headers.
#define JUCE_GUI_BASICS_INCLUDE_XHEADERS 1

#include "support/DisplayConnection.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <chrono>
#include <cstdlib>
#include <thread>

namespace quorlin::test
{
    bool ensureDisplayConnection()
    {
        if (std::getenv ("DISPLAY") == nullptr)
            return true;

        for (int attempt = 0; attempt < 50; ++attempt)
        {
            if (juce::XWindowSystem::getInstance()->getDisplay() != nullptr)
                return true;

            juce::XWindowSystem::deleteInstance();
            std::this_thread::sleep_for (std::chrono::milliseconds (100));
        }

        return false;
    }
} // namespace quorlin::test
