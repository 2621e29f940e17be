#include "FocusedWindow.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

namespace hvk::test
{
    bool pumpMessagesUntil (const std::function<bool()>& condition, int timeoutMilliseconds)
    {
        const auto deadline = juce::Time::getMillisecondCounter() + (juce::uint32) timeoutMilliseconds;

        while (! condition())
        {
            if (juce::Time::getMillisecondCounter() >= deadline)
                return false;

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
            auto display = juce::String (std::getenv ("DISPLAY") != nullptr ? std::getenv ("DISPLAY") : "none");
            auto path = juce::File::getSpecialLocation (juce::File::tempDirectory)
                            .getChildFile ("quorlin-focus-" + display.retainCharacters ("0123456789") + ".lock");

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
        EXPECT_TRUE (displayLock->isLocked()) << "another test kept the display's focus lock";

        contentToShow.setVisible (true);
        contentToShow.addToDesktop (juce::ComponentPeer::windowAppearsOnTaskbar);

        // Without a window manager the focus request only takes once the
        // window is mapped, so it is repeated until the window has the focus.
        pumpMessagesUntil ([this]
                           {
                               if (auto* peer = getPeer())
                               {
                                   if (peer->isFocused())
                                       return true;

                                   content->toFront (true);
                               }
                               return false;
                           });

        EXPECT_TRUE (isFocused()) << "the test window never got the keyboard focus";
    }

    FocusedWindow::~FocusedWindow()
    {
        if (content != nullptr && content->isOnDesktop())
            content->removeFromDesktop();

        pumpMessages (10);
    }

    juce::ComponentPeer* FocusedWindow::getPeer() const
    {
        return content != nullptr ? content->getPeer() : nullptr;
    }

    bool FocusedWindow::isFocused() const
    {
        auto* peer = getPeer();
        return peer != nullptr && peer->isFocused() && juce::Process::isForegroundProcess();
    }

    bool FocusedWindow::pressKey (const juce::KeyPress& key)
    {
        auto* peer = getPeer();
        return peer != nullptr && peer->handleKeyPress (key);
    }

    void FocusedWindow::typeText (const juce::String& text)
    {
        for (auto character : text)
            pressKey (juce::KeyPress ((int) character, {}, character));
    }

    void FocusedWindow::click (const juce::Component& target)
    {
        auto* peer = getPeer();
        if (peer == nullptr)
            return;

        const auto position = peer->getComponent().getLocalPoint (&target, target.getLocalBounds().getCentre()).toFloat();
        const auto now = juce::Time::currentTimeMillis();
        const auto mouse = juce::MouseInputSource::InputSourceType::mouse;

        peer->handleMouseEvent (mouse, position, juce::ModifierKeys::leftButtonModifier,
                                juce::MouseInputSource::defaultPressure, juce::MouseInputSource::defaultOrientation, now);
        peer->handleMouseEvent (mouse, position, juce::ModifierKeys(),
                                juce::MouseInputSource::defaultPressure, juce::MouseInputSource::defaultOrientation, now + 50);
    }
} // namespace hvk::test
