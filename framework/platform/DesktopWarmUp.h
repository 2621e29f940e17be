#pragma once

namespace hvk::platform
{
    /** Has JUCE look at the desktop's displays now, once per process, so
        that the first editor to open does not wait for it.

        On Linux that first look connects to the X server and, unless an
        XSettings daemon publishes a window scale, runs gsettings (and dconf)
        as child processes and waits for them: tens of milliseconds on an
        idle machine, far more on a busy one. Later looks reuse the result.
        Does nothing without an X display. Message thread. */
    void warmUpDesktop();
} // namespace hvk::platform
