/*
 * Chooses the folder for per-user application data, from the environment on Linux, BSD and macOS
 * and from JUCE elsewhere. Each environment value passes through usableFolderFromEnvironment, and
 * an invalid juce::File comes back whenever no usable folder is named.
 */
#include "platform/UserDataDirectory.h"

#include <cstdlib>

namespace hvk::platform
{
    namespace
    {
        /** An environment folder we may build on: absolute, not the root itself,
            free of control characters. */
        juce::File usableFolderFromEnvironment (const char* variable)
        {
            const char* raw = std::getenv (variable);
            if (raw == nullptr)
                return {};

            const auto path = juce::String::fromUTF8 (raw);
            // An empty value fails the first test and "/" or "//" the second, so the root is never
            // returned.
            if (! path.startsWithChar ('/') || path.containsOnly ("/"))
                return {};

            for (auto c : path)
                if (c < 0x20 || c == 0x7f)
                    return {};

            return juce::File (path);
        }
    } // namespace

    juce::File getUserDataDirectory()
    {
#if JUCE_LINUX || JUCE_BSD
        // XDG: a relative XDG_CONFIG_HOME is to be ignored.
        if (const auto configHome = usableFolderFromEnvironment ("XDG_CONFIG_HOME"); configHome != juce::File())
            return configHome;

        // An XDG_CONFIG_HOME that is unset or rejected falls through to $HOME/.config.
        if (const auto home = getUserHomeDirectory(); home != juce::File())
            return home.getChildFile (".config");

        return {};
#elif JUCE_MAC
        if (const auto home = getUserHomeDirectory(); home != juce::File())
            return home.getChildFile ("Library").getChildFile ("Application Support");

        return {};
#else
        return juce::File::getSpecialLocation (juce::File::userApplicationDataDirectory);
#endif
    }

    juce::File getUserHomeDirectory()
    {
        return usableFolderFromEnvironment ("HOME");
    }
} // namespace hvk::platform
