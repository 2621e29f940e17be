// JUCE's window system classes are declared only with its X headers.
#define JUCE_GUI_BASICS_INCLUDE_XHEADERS 1

#include "platform/WindowVisibleArea.h"

namespace hvk::platform
{
#if JUCE_LINUX || JUCE_BSD
    namespace
    {
        /** The window's rectangle (its position in its parent and size) and
            its parent; false when the server does not know the window. */
        bool readWindow (::Display* display, ::Window window, juce::Rectangle<int>& bounds, ::Window& parent, ::Window& root)
        {
            auto* x11 = juce::X11Symbols::getInstance();
            XWindowAttributes attributes {};
            if (x11->xGetWindowAttributes (display, window, &attributes) == 0)
                return false;

            ::Window* children = nullptr;
            unsigned int count = 0;
            if (x11->xQueryTree (display, window, &root, &parent, &children, &count) == 0)
                return false;

            if (children != nullptr)
                x11->xFree (children);

            bounds = { attributes.x + attributes.border_width, attributes.y + attributes.border_width,
                       attributes.width, attributes.height };
            return true;
        }

        /** Whether the window is a top-level window that a window manager
            looks after (it carries WM_STATE). */
        bool isManagedTopLevel (::Display* display, ::Window window)
        {
            auto* x11 = juce::X11Symbols::getInstance();
            const auto wmState = x11->xInternAtom (display, "WM_STATE", True);
            if (wmState == None)
                return false;

            Atom type = None;
            int format = 0;
            unsigned long count = 0, remaining = 0;
            unsigned char* data = nullptr;
            if (x11->xGetWindowProperty (display, window, wmState, 0, 0, False, AnyPropertyType, &type, &format, &count, &remaining, &data) != Success)
                return false;

            if (data != nullptr)
                x11->xFree (data);

            return type != None;
        }
    } // namespace

    juce::Rectangle<int> windowVisibleArea (const juce::Component& component)
    {
        const auto whole = component.getLocalBounds();
        auto* peer = component.getPeer();
        auto* windowSystem = juce::XWindowSystem::getInstanceWithoutCreating();
        if (peer == nullptr || windowSystem == nullptr || windowSystem->getDisplay() == nullptr)
            return whole;

        auto* display = windowSystem->getDisplay();
        const juce::XWindowSystemUtilities::ScopedXLock lock;

        // Walked upwards in the window's own pixels: `origin` is where the
        // window's corner lies in the window being looked at.
        auto window = reinterpret_cast<::Window> (peer->getNativeHandle());
        juce::Rectangle<int> bounds;
        ::Window parent = 0, root = 0;
        if (window == 0 || ! readWindow (display, window, bounds, parent, root))
            return whole;

        auto shown = bounds.withZeroOrigin();
        juce::Point<int> origin;

        // Up to the host's top-level window: the window manager's frame
        // around it belongs to another program, which may remove it at any
        // moment (an X error for a window gone ends a host whose toolkit
        // does not expect it). Deep embeddings are a handful of windows; the
        // limit only guards against a server that answers in a loop.
        for (int depth = 0; depth < 64 && parent != 0 && parent != root && ! isManagedTopLevel (display, window); ++depth)
        {
            origin += bounds.getPosition();
            window = parent;
            if (! readWindow (display, window, bounds, parent, root))
                return whole;

            shown = shown.getIntersection (bounds.withZeroOrigin() - origin);
        }

        // From the window's pixels to the component's units.
        const auto scale = static_cast<float> (peer->getPlatformScaleFactor());
        const auto inPeer = (scale > 0.0f ? shown.toFloat() / scale : shown.toFloat()).getSmallestIntegerContainer();
        return component.getLocalArea (&peer->getComponent(), inPeer).getIntersection (whole);
    }
#else
    juce::Rectangle<int> windowVisibleArea (const juce::Component& component)
    {
        return component.getLocalBounds();
    }
#endif
} // namespace hvk::platform
