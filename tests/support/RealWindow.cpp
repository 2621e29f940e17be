/*
 * Shows a component as a desktop window and feeds it mouse and wheel events through its peer, with
 * positions given in the component's own coordinates. The first show puts in place a do-nothing
 * Xlib error handler for the whole process. show also remembers the component, so the destructor
 * can take it off the desktop. sendMouse and wheel convert the point into the peer's coordinates
 * and do nothing when the component has no peer.
 */
#include "RealWindow.h"

#include <X11/Xlib.h>

namespace quorlin::test
{
    namespace
    {
        // JUCE installs its X error handlers only inside a JUCE application;
        // without one, Xlib's default handler ends the test program at the
        // first window under a display that runs no window manager.
        int ignoreXError (Display*, XErrorEvent*) { return 0; }

        void installXErrorHandlerOnce()
        {
            // A function-local static runs its initialiser only once, so the handler is set on the
            // first show and never again.
            static const bool installed = [] { XSetErrorHandler (ignoreXError); return true; }();
            juce::ignoreUnused (installed);
        }

        juce::int64 now() { return juce::Time::currentTimeMillis(); }
    } // namespace

    RealWindow::~RealWindow()
    {
        if (shown != nullptr)
            shown->removeFromDesktop();
    }

    void RealWindow::show (juce::Component& component)
    {
        installXErrorHandlerOnce();

        // Style flags of 0 ask for a plain window with no title bar and no taskbar entry.
        component.addToDesktop (0);
        component.setVisible (true);
        component.toFront (true);
        shown = &component;
    }

    void RealWindow::sendMouse (juce::Component& component, juce::Point<int> position, juce::ModifierKeys buttons)
    {
        auto* peer = component.getPeer();
        if (peer == nullptr)
            return;

        const auto inPeer = peer->getComponent().getLocalPoint (&component, position).toFloat();
        // Set before the event is handled, so handlers that read the current modifiers agree with
        // the event.
        juce::ModifierKeys::currentModifiers = buttons;
        peer->handleMouseEvent (juce::MouseInputSource::InputSourceType::mouse, inPeer, buttons,
                                juce::MouseInputSource::defaultPressure, 0.0f, now());
    }

    void RealWindow::pressMouse (juce::Component& component, juce::Point<int> position)
    {
        sendMouse (component, position, juce::ModifierKeys (juce::ModifierKeys::leftButtonModifier));
    }

    void RealWindow::releaseMouse (juce::Component& component, juce::Point<int> position)
    {
        sendMouse (component, position, juce::ModifierKeys());
    }

    void RealWindow::click (juce::Component& component, juce::Point<int> position)
    {
        pressMouse (component, position);
        releaseMouse (component, position);
    }

    void RealWindow::wheel (juce::Component& component, juce::Point<int> position)
    {
        auto* peer = component.getPeer();
        if (peer == nullptr)
            return;

        juce::MouseWheelDetails details {};
        details.deltaY = 0.1f;

        const auto inPeer = peer->getComponent().getLocalPoint (&component, position).toFloat();
        // The same small 0.1 upward step, sent at the converted point.
        peer->handleMouseWheel (juce::MouseInputSource::InputSourceType::mouse, inPeer, now(), details);
    }
} // namespace quorlin::test
