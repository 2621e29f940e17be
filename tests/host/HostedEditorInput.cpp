#include "host/HostedEditorInput.h"

#include "host/HostedRender.h"
#include "support/FocusedWindow.h"

#include <algorithm>
#include <cstdlib>
#include <set>

// Xlib's macros (None, Bool, Status) stay in this file.
#include <X11/Xlib.h>
#include <X11/Xutil.h>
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

        /** Whether `window` is `ancestor` or lies inside it. */
        bool isInside (::Display* display, ::Window window, ::Window ancestor)
        {
            while (window != 0)
            {
                if (window == ancestor)
                    return true;

                ::Window root = 0, parent = 0;
                ::Window* children = nullptr;
                unsigned int numChildren = 0;

                if (XQueryTree (display, window, &root, &parent, &children, &numChildren) == 0)
                    return false;

                if (children != nullptr)
                    XFree (children);

                if (window == root)
                    return false;

                window = parent;
            }

            return false;
        }

        /** Whether the screen shows more than one colour in `area` (a window
            nobody has drawn into yet shows its background only). */
        bool showsADrawing (::Display* display, juce::Rectangle<int> area)
        {
            const auto screen = juce::Rectangle<int> (DisplayWidth (display, DefaultScreen (display)),
                                                      DisplayHeight (display, DefaultScreen (display)));
            area = area.getIntersection (screen);
            if (area.isEmpty())
                return false;

            auto* image = XGetImage (display, DefaultRootWindow (display), area.getX(), area.getY(),
                                     (unsigned int) area.getWidth(), (unsigned int) area.getHeight(), AllPlanes, ZPixmap);
            if (image == nullptr)
                return false;

            std::set<unsigned long> colours;
            for (int y = 0; y < area.getHeight() && colours.size() < 2; y += 4)
                for (int x = 0; x < area.getWidth() && colours.size() < 2; x += 4)
                    colours.insert (XGetPixel (image, x, y));

            XDestroyImage (image);
            return colours.size() > 1;
        }

        /** Spacing of the X server's time stamps between one pressed button or
            key and the next (ms): JUCE takes two wheel notches with the same
            stamp as one, and a key released and pressed again at the same
            stamp as a held key's repeat. Much less than a double-click's
            400 ms. */
        constexpr unsigned long pressSpacing = 10;

        /** How long the pointer rests at a place before a button goes down (ms). */
        constexpr int pointerRest = 120;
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
        connection->display = XOpenDisplay (nullptr);

        int eventBase = 0, errorBase = 0, major = 0, minor = 0;
        if (connection->display == nullptr
            || XTestQueryExtension (connection->display, &eventBase, &errorBase, &major, &minor) == 0)
            return;

        // The host lays the plug-in's window into its own once both are
        // shown, and sizes it; the plug-in then lays out and draws its editor.
        // Looked for every 50 ms: each look asks the X server several things
        // that the plug-in's own drawing waits behind.
        auto lastLookTime = juce::Time::getMillisecondCounter() - 50;
        const auto lookNow = [&] {
            if (juce::Time::getMillisecondCounter() - lastLookTime < 50)
                return false;

            lastLookTime = juce::Time::getMillisecondCounter();
            return true;
        };

        if (hvk::test::pumpMessagesUntil ([&] { return lookNow() && findPluginWindow (hostEditor); }, hostWaitMilliseconds / 2))
            return;

        // JUCE's LV2 host now and then shows an editor opened again that the
        // plug-in never draws, though it takes input: then the window at its
        // full size is all there is to wait for.
        if (! fullSizeArea.isEmpty())
        {
            area = fullSizeArea;
            scale = std::min ((float) area.getWidth() / designWidth, (float) area.getHeight() / designHeight);
            lastLook << " (never drawn; used as it is)";
        }
    }

    bool HostedEditorInput::findPluginWindow (juce::AudioProcessorEditor& hostEditor)
    {
        auto* peer = hostEditor.getPeer();
        lastLook = "no host window";
        if (peer == nullptr)
            return false;

        auto* display = connection->display;
        const auto hostWindow = (::Window) (juce::pointer_sized_uint) peer->getNativeHandle();
        long largestArea = 0;
        const auto window = largestLeaf (display, hostWindow, largestArea);

        XWindowAttributes attributes {}, hostAttributes {};
        lastLook = "no plug-in window inside the host's";
        if (window == 0 || XGetWindowAttributes (display, window, &attributes) == 0
            || XGetWindowAttributes (display, hostWindow, &hostAttributes) == 0)
            return false;

        lastLook = "plug-in window " + juce::String (attributes.width) + " x " + juce::String (attributes.height)
                   + " in the host's " + juce::String (hostAttributes.width) + " x " + juce::String (hostAttributes.height);

        // Until the host has given it its size, the plug-in's window is
        // smaller than the host's.
        if (attributes.width < 200 || attributes.width != hostAttributes.width || attributes.height != hostAttributes.height)
            return false;

        int x = 0, y = 0;
        ::Window child = 0;
        XTranslateCoordinates (display, window, DefaultRootWindow (display), 0, 0, &x, &y, &child);
        const juce::Rectangle<int> found { x, y, attributes.width, attributes.height };
        pluginWindow = window;
        fullSizeArea = found;

        // The editor scales its layout to the window after the window has
        // its size: until then it leaves the window's right and bottom edges
        // undrawn, while its own layout reaches both (the frequency view and
        // its axis).
        lastLook << " at " << found.toString() << ", not drawn to its edges";
        const auto edge = juce::jmax (4, found.getHeight() / 20);
        if (! showsADrawing (display, found.withLeft (found.getRight() - edge))
            || ! showsADrawing (display, found.withTop (found.getBottom() - edge)))
        {
            // JUCE's LV2 host shows an editor opened again without the
            // exposure that makes the plug-in draw it: ask for one, as a
            // window manager uncovering it would.
            XClearArea (display, window, 0, 0, 0, 0, True);
            XFlush (display);
            return false;
        }

        area = found;
        scale = std::min ((float) area.getWidth() / designWidth, (float) area.getHeight() / designHeight);
        return true;
    }

    HostedEditorInput::~HostedEditorInput() = default;

    bool HostedEditorInput::isReady() const
    {
        return ! area.isEmpty();
    }

    juce::String HostedEditorInput::describe() const
    {
        return "last seen: " + lastLook;
    }

    void HostedEditorInput::moveTo (juce::Point<float> designPoint)
    {
        const auto x = area.getX() + juce::roundToInt (designPoint.x * scale);
        const auto y = area.getY() + juce::roundToInt (designPoint.y * scale);
        XTestFakeMotionEvent (connection->display, -1, x, y, CurrentTime);
        XSync (connection->display, False);
        // JUCE follows the pointer from a timer as well as from events, and
        // the plug-in in JUCE's LV2 host takes no button until it has: the
        // pointer rests a moment, as a hand does, before a button goes down.
        // (Nothing on the screen tells when it has: that host does not
        // always let the plug-in draw.)
        pump (pointerRest);
    }

    void HostedEditorInput::hover (juce::Point<float> designPoint)
    {
        moveTo (designPoint);
    }

    std::vector<unsigned long> HostedEditorInput::look (juce::Rectangle<float> designArea) const
    {
        const auto part = (designArea * scale).getSmallestIntegerContainer() + area.getPosition();
        auto* image = XGetImage (connection->display, DefaultRootWindow (connection->display), part.getX(), part.getY(),
                                 (unsigned int) part.getWidth(), (unsigned int) part.getHeight(), AllPlanes, ZPixmap);
        if (image == nullptr)
            return {};

        std::vector<unsigned long> pixels;
        for (int y = 0; y < part.getHeight(); ++y)
            for (int x = 0; x < part.getWidth(); ++x)
                pixels.push_back (XGetPixel (image, x, y));

        XDestroyImage (image);
        return pixels;
    }

    void HostedEditorInput::button (unsigned int number, bool down)
    {
        XTestFakeButtonEvent (connection->display, number, down ? True : False, down ? pressSpacing : CurrentTime);
        XSync (connection->display, False);
    }

    void HostedEditorInput::key (unsigned long keysym, bool down)
    {
        const auto code = XKeysymToKeycode (connection->display, (KeySym) keysym);
        XTestFakeKeyEvent (connection->display, code, down ? True : False, down ? pressSpacing : CurrentTime);
        XSync (connection->display, False);
    }

    void HostedEditorInput::pressKey (unsigned long keysym)
    {
        key (keysym, true);
        key (keysym, false);
    }

    void HostedEditorInput::wheel (juce::Point<float> designPoint, int notches)
    {
        moveTo (designPoint);

        for (int i = 0; i < std::abs (notches); ++i)
        {
            const auto number = notches > 0 ? 4u : 5u;
            button (number, true);
            button (number, false);
        }
    }

    void HostedEditorInput::click (juce::Point<float> designPoint, int count)
    {
        moveTo (designPoint);

        for (int i = 0; i < count; ++i)
        {
            button (1, true);
            button (1, false);
        }
    }

    void HostedEditorInput::altClick (juce::Point<float> designPoint)
    {
        moveTo (designPoint);
        key (XK_Alt_L, true);
        button (1, true);
        button (1, false);
        key (XK_Alt_L, false);
    }

    void HostedEditorInput::drag (juce::Point<float> from, juce::Point<float> to)
    {
        moveTo (from);
        button (1, true);

        constexpr int steps = 8;
        for (int i = 1; i <= steps; ++i)
            moveTo (from + (to - from) * ((float) i / steps));

        button (1, false);
    }

    bool HostedEditorInput::keysGoToPluginWindow() const
    {
        auto* display = connection->display;
        ::Window focus = 0;
        int revertTo = 0;
        XGetInputFocus (display, &focus, &revertTo);

        if (focus != PointerRoot && focus != 0 && isInside (display, focus, pluginWindow))
            return true;

        if (focus != PointerRoot && ! isInside (display, pluginWindow, focus))
            return false;

        // With the focus on the pointer's window, or on one around the
        // plug-in's window, keys go to the window under the pointer.
        ::Window root = 0, child = 0;
        int rootX = 0, rootY = 0, x = 0, y = 0;
        unsigned int mask = 0;
        return XQueryPointer (display, pluginWindow, &root, &child, &rootX, &rootY, &x, &y, &mask) != 0
               && area.contains (rootX, rootY);
    }

    bool HostedEditorInput::typeAndReturn (const juce::String& text)
    {
        // The plug-in moves the focus into its own window (or one inside it)
        // as a field takes the keyboard.
        if (! hvk::test::pumpMessagesUntil ([this] { return keysGoToPluginWindow(); }, hostWaitMilliseconds))
            return false;

        for (auto character : text)
            pressKey (character == '-'   ? (unsigned long) XK_minus
                      : character == '.' ? (unsigned long) XK_period
                                         : (unsigned long) character);

        pressKey (XK_Return);
        return true;
    }
} // namespace quorlin::test
