/*
 * Names the architecture and operating system this build was compiled for, chosen from JUCE's
 * compile-time platform macros; nothing is detected at run time.
 */
#include "platform/BuildTarget.h"

namespace hvk::platform
{
    juce::String buildArchitectureName()
    {
#if JUCE_ARM && JUCE_64BIT
        return "arm64";
#elif JUCE_ARM
        return "arm";
#elif JUCE_64BIT
        return "x64";
#else
        return "x86";
#endif
    }

    juce::String buildOperatingSystemName()
    {
#if JUCE_LINUX
        return "Linux";
#elif JUCE_BSD
        return "BSD";
#elif JUCE_MAC
        return "macOS";
#elif JUCE_WINDOWS
        return "Windows";
#else
        return "unknown";
#endif
    }
} // namespace hvk::platform
