#pragma once

#include <chrono>
#include <string>
#include <utility>
#include <vector>

namespace quorlin::test
{
    /** When a stress test stops, whatever it has reached by then: after the
        length the test gives (a few seconds for a test that runs until its
        deadline; a generous cap, such as 120 s, for one that counts events
        and only needs ending when its threads cannot get that far), or
        after QUORLIN_STRESS_SECONDS when that is set (checking builds
        stretch the stress). A test that ends here cannot keep a slow
        machine busy past its length, however little its threads got to
        run. Any thread may ask. */
    class StressDeadline
    {
    public:
        explicit StressDeadline (double defaultSeconds);

        bool hasPassed() const noexcept;
        double secondsElapsed() const noexcept;
        double lengthSeconds() const noexcept { return length; }

        /** True when QUORLIN_STRESS_SECONDS sets the length. */
        static bool isStretched();

    private:
        std::chrono::steady_clock::time_point start;
        double length = 0.0;
    };

    /** One turn's pause in a stress thread's loop: short enough to keep the
        pressure on, long enough that on a machine with two cores the threads
        it races against still run (a loop that only yields can keep a core
        to itself for minutes under ThreadSanitizer). */
    void paceStressLoop();

    /** How far a stress test came before it stopped, as (what, how many):
        printed, and recorded in the test's XML output. */
    void reportStressProgress (const std::vector<std::pair<std::string, int>>& counts, const StressDeadline& deadline);
} // namespace quorlin::test
