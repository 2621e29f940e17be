// JUCE installs its X error handlers only inside a JUCE application; a test
// program is not one, so without this the first window put on a bare Xvfb
// (no window manager) ends the process through Xlib's default handler.
// Installed by a static initialiser, once for the whole test program.
#include <X11/Xlib.h>

namespace
{
    int ignoreXError (Display*, XErrorEvent*)
    {
        return 0;
    }

    const auto previousHandler = XSetErrorHandler (&ignoreXError);
} // namespace
