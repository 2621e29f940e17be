/*
 * Tests hvk::HostCallGate, which lets a Pass through only while the gate is open and no
 * HostBusyScope on it is alive. The first test replays sequences of open, close and busy steps,
 * checking a Pass before and after the busy scope ends. The other two check how close behaves with
 * a Pass held: it waits for one held on another thread and does not wait for one held on the
 * calling thread.
 */
#include "core/HostCallGate.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <optional>
#include <thread>
#include <vector>

namespace
{
    enum class Step
    {
        open,
        close,
        hostBusy
    };

    struct GateCase
    {
        const char* name;
        std::vector<Step> steps;
        bool passes;
        // Expected result once the HostBusyScope, if the case made one, has been destroyed.
        bool passesOnceTheHostIsDone;
    };
} // namespace

TEST (HostCallGate, CallsPassOnlyBetweenOpenAndCloseAndNeverWhileTheHostIsBusy)
{
    const GateCase cases[] {
        { "never opened", {}, false, false },
        { "opened", { Step::open }, true, true },
        { "closed again", { Step::open, Step::close }, false, false },
        { "reopened", { Step::open, Step::close, Step::open }, true, true },
        { "host busy", { Step::open, Step::hostBusy }, false, true },
        { "host busy while shut", { Step::hostBusy }, false, false },
        { "opened while the host is busy", { Step::hostBusy, Step::open }, false, true },
    };

    for (const auto& c : cases)
    {
        hvk::HostCallGate gate;
        // optional lets a case hold a busy scope over the first check and end it with reset before
        // the second.
        std::optional<hvk::HostCallGate::HostBusyScope> busy;

        for (const auto step : c.steps)
        {
            if (step == Step::open)
                gate.open();
            else if (step == Step::close)
                gate.close();
            else
                busy.emplace (gate);
        }

        // The temporary Pass is built, converted to bool and destroyed within the expression, so
        // it holds nothing open for the next check.
        EXPECT_EQ (static_cast<bool> (hvk::HostCallGate::Pass (gate)), c.passes) << c.name;

        busy.reset();
        EXPECT_EQ (static_cast<bool> (hvk::HostCallGate::Pass (gate)), c.passesOnceTheHostIsDone) << c.name;
    }
}

TEST (HostCallGate, CloseReturnsOnlyOnceTheCallInFlightOnAnotherThreadHasEnded)
{
    hvk::HostCallGate gate;
    gate.open();

    std::atomic<bool> inside { false };
    std::atomic<bool> closing { false };

    std::thread messageThread ([&] {
        const hvk::HostCallGate::Pass pass (gate);
        ASSERT_TRUE (pass);
        inside.store (true);

        while (! closing.load())
            std::this_thread::sleep_for (std::chrono::microseconds (100));

        // Long enough for a close that did not wait to be seen returning.
        std::this_thread::sleep_for (std::chrono::milliseconds (30));
        inside.store (false);
    });

    while (! inside.load())
        std::this_thread::sleep_for (std::chrono::microseconds (100));

    closing.store (true);
    // close must block until the other thread leaves its Pass, so inside is already false when it
    // returns. The 30 ms sleep gives a close that did not wait time to return while inside is
    // still true.
    gate.close();
    EXPECT_FALSE (inside.load());
    EXPECT_FALSE (hvk::HostCallGate::Pass (gate));

    messageThread.join();
}

TEST (HostCallGate, AHostThatClosesFromInsideACallIsNotKeptWaitingForItself)
{
    hvk::HostCallGate gate;
    hvk::HostCallGate other;
    gate.open();
    other.open();

    // A Pass on a second gate is also held, so neither close may wait on Passes that live on this
    // thread.
    const hvk::HostCallGate::Pass outer (other);
    const hvk::HostCallGate::Pass pass (gate);
    ASSERT_TRUE (pass);

    // Both Passes are alive here on the same thread; if close waited for them the test would never
    // get past this line.
    gate.close();
    other.close();

    EXPECT_FALSE (gate.isOpen());
    EXPECT_FALSE (other.isOpen());
}
