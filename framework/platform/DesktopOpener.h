#pragma once

#include <juce_core/juce_core.h>

namespace hvk::platform
{
    /** Opens a document or a web address with the desktop's own opener
        (xdg-open on Linux), the way a double-click in a file manager would.

        The target is handed over as one argument of an argument list, never
        through a shell, so no character in it can change what runs. The
        opener runs on its own; finished openers are reaped at the next call.
        Returns whether the opener could be started: false also when it is
        not installed (not found along PATH), which a started child process
        would only report once it has gone. What the opened program does
        afterwards is the desktop's business. Message thread. */
    bool openWithDesktop (const juce::String& target);

    /** The argument list openWithDesktop runs for a target. */
    juce::StringArray desktopOpenerCommand (const juce::String& target);
} // namespace hvk::platform
