#include "host/HostedEditorInput.h"

#include "host/HostedRender.h"

#include <algorithm>
#include <cstdlib>

// Xlib's macros (None, Bool, Status) stay in this file.
#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>

namespace quorlin::test
{
    namespace
    {
        /** Editor's design size, in its own units. */
        constexpr float designWidth = 600.0f;
        constexpr float designHeight = 250.0f;

        /** The plug-in's window: the largest window without children below `parent`. */
        ::Window largestLeaf (::Display* display, ::Window parent, long& largestArea)
        {
            ::Window root = 0, parentOfParent = 0;
            ::Window* children = nullptr;
            unsigned int numChildren = 0;

            if (XQueryTree (display, parent, &root, &parentOfParent, &children, &numChildren) == 0)
                return 0;

            ::Window best = 0;

            if (numChildren == 0)
            {
                XWindowAttributes attributes {};
                if (XGetWindowAttributes (display, parent, &attributes) != 0 && attributes.map_state == IsViewable)
                {
                    const long area = (long) attributes.width * attributes.height;
                    if (area > largestArea)
                    {
                        largestArea = area;
                        best = parent;
                    }
                }
            }

            for (unsigned int i = 0; i < numChildren; ++i)
                if (const auto found = largestLeaf (display, children[i], largestArea); found != 0)
                    best = found;

            if (children != nullptr)
                XFree (children);

            return best;
        }
    } // namespace

    struct HostedEditorInput::Connection
    {
        ::Display* display = nullptr;

        ~Connection()
        {
            if (display != nullptr)
                XCloseDisplay (display);
        }
    };

    HostedEditorInput::HostedEditorInput (juce::AudioProcessorEditor& hostEditor)
        : connection (std::make_unique<Connection>())
    {
        // The host lays the plug-in's window into its own once both are shown.
        pump (300);

        auto* peer = hostEditor.getPeer();
        connection->display = XOpenDisplay (nullptr);

        int eventBase = 0, errorBase = 0, major = 0, minor = 0;
        if (peer == nullptr || connection->display == nullptr
            || XTestQueryExtension (connection->display, &eventBase, &errorBase, &major, &minor) == 0)
            return;

        auto* display = connection->display;
        long largestArea = 0;
        const auto window = largestLeaf (display, (::Window) (juce::pointer_sized_uint) peer->getNativeHandle(), largestArea);

        XWindowAttributes attributes {};
        if (window == 0 || XGetWindowAttributes (display, window, &attributes) == 0 || attributes.width < 200)
            return;

        int x = 0, y = 0;
        ::Window child = 0;
        XTranslateCoordinates (display, window, DefaultRootWindow (display), 0, 0, &x, &y, &child);
        area = { x, y, attributes.width, attributes.height };
        scale = std::max ((float) area.getWidth() / designWidth, (float) area.getHeight() / designHeight);
    }

    HostedEditorInput::~HostedEditorInput() = default;

    bool HostedEditorInput::isReady() const
    {
        return ! area.isEmpty();
    }

    void HostedEditorInput::moveTo (juce::Point<float> designPoint)
    {
        const auto x = area.getX() + juce::roundToInt (designPoint.x * scale);
        const auto y = area.getY() + juce::roundToInt (designPoint.y * scale);
        XTestFakeMotionEvent (connection->display, -1, x, y, CurrentTime);
        XFlush (connection->display);
        // JUCE follows the pointer from a timer as well as from events.
        pump (120);
    }

    void HostedEditorInput::button (unsigned int number, bool down)
    {
        XTestFakeButtonEvent (connection->display, number, down ? True : False, CurrentTime);
        XFlush (connection->display);
    }

    void HostedEditorInput::key (unsigned long keysym, bool down)
    {
        const auto code = XKeysymToKeycode (connection->display, (KeySym) keysym);
        XTestFakeKeyEvent (connection->display, code, down ? True : False, CurrentTime);
        XFlush (connection->display);
    }

    void HostedEditorInput::pressKey (unsigned long keysym)
    {
        key (keysym, true);
        pump (30);
        key (keysym, false);
        pump (60);
    }

    void HostedEditorInput::wheel (juce::Point<float> designPoint, int notches)
    {
        moveTo (designPoint);

        for (int i = 0; i < std::abs (notches); ++i)
        {
            const auto number = notches > 0 ? 4u : 5u;
            button (number, true);
            button (number, false);
            pump (60);
        }

        pump (200);
    }

    void HostedEditorInput::click (juce::Point<float> designPoint, int count)
    {
        moveTo (designPoint);

        for (int i = 0; i < count; ++i)
        {
            button (1, true);
            pump (30);
            button (1, false);
            pump (60);
        }

        pump (200);
    }

    void HostedEditorInput::altClick (juce::Point<float> designPoint)
    {
        moveTo (designPoint);
        key (XK_Alt_L, true);
        pump (60);
        button (1, true);
        pump (30);
        button (1, false);
        pump (60);
        key (XK_Alt_L, false);
        pump (200);
    }

    void HostedEditorInput::drag (juce::Point<float> from, juce::Point<float> to)
    {
        moveTo (from);
        button (1, true);
        pump (60);

        constexpr int steps = 8;
        for (int i = 1; i <= steps; ++i)
            moveTo (from + (to - from) * ((float) i / steps));

        button (1, false);
        pump (200);
    }

    void HostedEditorInput::typeAndReturn (const juce::String& text)
    {
        // The pop-up takes the keyboard as it opens.
        pump (300);

        for (auto character : text)
            pressKey (character == '-'   ? (unsigned long) XK_minus
                      : character == '.' ? (unsigned long) XK_period
                                         : (unsigned long) character);

        pressKey (XK_Return);
        pump (200);
    }
} // namespace quorlin::test
