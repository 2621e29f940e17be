#pragma once

namespace quorlin::test
{
    /** Makes sure JUCE's window system in this program holds a connection to
        the X display, connecting again where an earlier attempt failed: a
        busy virtual display now and then refuses a connection, and JUCE then
        keeps a window system without a display, on which the next window it
        makes crashes. Tries for about five seconds; false when no connection
        could be made. Message thread. */
    bool ensureDisplayConnection();
} // namespace quorlin::test
