#pragma once

#include <juce_core/juce_core.h>

namespace hvk::platform
{
    /** The processor architecture this build is for, as the build-info text
        names it ("x64", "arm64"). */
    juce::String buildArchitectureName();

    /** The operating system this build is for, as the build-info text names
        it ("Linux", "macOS", "Windows"). */
    juce::String buildOperatingSystemName();
} // namespace hvk::platform
