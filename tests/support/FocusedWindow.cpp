/*
 * Lets tests drive a component shown as a real desktop window on the message thread.
 * pumpMessagesUntil checks a condition between 5 ms runs of JUCE's dispatch loop. The constructor
 * uses it twice: first to wait for a file lock tied to the X display, then to repeat the focus
 * request until the peer reports focus. Key, mouse and wheel input goes through the window's
 * ComponentPeer, so it follows the path real window-system events take, and nothing is sent when
 * the content has no peer. Because the content is held as a SafePointer, the destructor copes with
 * a caller that deleted it first.
 */
#include "support/FocusedWindow.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

namespace hvk::test
{
    bool pumpMessagesUntil (const std::function<bool()>& condition, int timeoutMilliseconds)
    {
        const auto deadline = juce::Time::getMillisecondCounter() + (juce::uint32) timeoutMilliseconds;

        // The condition is checked before any dispatch, so one that already holds returns true at
        // once without running the loop.
        while (! condition())
        {
            if (juce::Time::getMillisecondCounter() >= deadline)
                return false;

            // Short 5 ms slices keep messages flowing while the condition is checked again often.
            juce::MessageManager::getInstance()->runDispatchLoopUntil (5);
        }

        return true;
    }

    void pumpMessages (int milliseconds)
    {
        juce::MessageManager::getInstance()->runDispatchLoopUntil (milliseconds);
    }

    /** An exclusive lock on a file named after the X display, taken with flock
        so that the kernel frees it when a test process dies holding it. */
    class FocusedWindow::DisplayLock
    {
    public:
        DisplayLock()
        {
            // Only the digits of DISPLAY go into the file name, so ":99" gives
            // quorlin-focus-99.lock; "none" keeps no digits and gives quorlin-focus-.lock.
            auto display = juce::String (std::getenv ("DISPLAY") != nullptr ? std::getenv ("DISPLAY") : "none");
            auto path = juce::File::getSpecialLocation (juce::File::tempDirectory)
                            .getChildFile ("quorlin-focus-" + display.retainCharacters ("0123456789") + ".lock");

            // O_CLOEXEC keeps the descriptor, and with it the lock, out of any program this
            // process executes.
            descriptor = ::open (path.getFullPathName().toRawUTF8(), O_RDWR | O_CREAT | O_CLOEXEC, 0666);

            if (descriptor >= 0)
                locked = pumpMessagesUntil ([this] { return ::flock (descriptor, LOCK_EX | LOCK_NB) == 0; }, 120000);
        }

        ~DisplayLock()
        {
            if (descriptor >= 0)
                ::close (descriptor); // releases the lock too
        }

        bool isLocked() const { return locked; }

    private:
        int descriptor = -1;
        bool locked = false;
    };

    FocusedWindow::FocusedWindow (juce::Component& contentToShow)
        : displayLock (std::make_unique<DisplayLock>())
        , content (&contentToShow)
    {
        // A missing lock is only reported, and the window is still shown and focused.
        EXPECT_TRUE (displayLock->isLocked()) << "another test kept the display's focus lock";

        contentToShow.setVisible (true);
        contentToShow.addToDesktop (juce::ComponentPeer::windowAppearsOnTaskbar);

        // Without a window manager the focus request only takes once the
        // window is mapped, so it is repeated until the window has the focus.
        pumpMessagesUntil ([this] {
            if (auto* peer = getPeer())
            {
                if (peer->isFocused())
                    return true;

                // Each pass asks for the focus again, up to the default 3000 ms timeout.
                content->toFront (true);
            }
            return false;
        });

        EXPECT_TRUE (isFocused()) << "the test window never got the keyboard focus";
    }

    FocusedWindow::~FocusedWindow()
    {
        // content becomes null once the caller has deleted the component, and then there is
        // nothing to remove.
        if (content != nullptr && content->isOnDesktop())
            content->removeFromDesktop();

        // The lock member is destroyed after this body, so the display lock is freed only after
        // the window is gone and the loop has run for 10 ms.
        pumpMessages (10);
    }

    juce::ComponentPeer* FocusedWindow::getPeer() const
    {
        return content != nullptr ? content->getPeer() : nullptr;
    }

    bool FocusedWindow::isFocused() const
    {
        auto* peer = getPeer();
        // The peer's focus alone is not enough, because JUCE must also see this process as the
        // foreground one.
        return peer != nullptr && peer->isFocused() && juce::Process::isForegroundProcess();
    }

    bool FocusedWindow::pressKey (const juce::KeyPress& key)
    {
        auto* peer = getPeer();
        // False both when there is no peer and when no component used the key.
        return peer != nullptr && peer->handleKeyPress (key);
    }

    void FocusedWindow::typeText (const juce::String& text)
    {
        for (auto character : text)
            pressKey (juce::KeyPress ((int) character, {}, character));
    }

    juce::Point<float> FocusedWindow::centreInWindow (const juce::Component& target) const
    {
        // Dereferences the peer unchecked; it is only called after the callers' own null check.
        return getPeer()->getComponent().getLocalPoint (&target, target.getLocalBounds().getCentre()).toFloat();
    }

    void FocusedWindow::sendMouseButtons (const juce::Component& target, juce::ModifierKeys buttons)
    {
        auto* peer = getPeer();
        if (peer == nullptr)
            return;

        // As the window system's event handling does before it dispatches.
        juce::ModifierKeys::currentModifiers = buttons;
        // Because currentModifiers is set first, handlers that read it see the same buttons as the
        // event.
        peer->handleMouseEvent (juce::MouseInputSource::InputSourceType::mouse, centreInWindow (target), buttons,
                                juce::MouseInputSource::defaultPressure, juce::MouseInputSource::defaultOrientation,
                                juce::Time::currentTimeMillis());
    }

    void FocusedWindow::pressMouse (const juce::Component& target)
    {
        sendMouseButtons (target, juce::ModifierKeys::leftButtonModifier);
    }

    void FocusedWindow::releaseMouse (const juce::Component& target)
    {
        // Sending no buttons after the left button is what turns this event into a release.
        sendMouseButtons (target, juce::ModifierKeys());
    }

    void FocusedWindow::click (const juce::Component& target)
    {
        pressMouse (target);
        releaseMouse (target);
    }

    void FocusedWindow::turnWheel (const juce::Component& target)
    {
        auto* peer = getPeer();
        if (peer == nullptr)
            return;

        juce::MouseWheelDetails wheel {};
        // A positive 0.1 is one small upward step.
        wheel.deltaY = 0.1f;
        peer->handleMouseWheel (juce::MouseInputSource::InputSourceType::mouse, centreInWindow (target),
                                juce::Time::currentTimeMillis(), wheel);
    }
} // namespace hvk::test
