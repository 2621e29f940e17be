/*
 * Times a stress test against a length fixed when the StressDeadline is built:
 * QUORLIN_STRESS_SECONDS when it holds a positive number, otherwise the test's default. Elapsed
 * time comes from steady_clock, so changes to the system clock neither shorten nor stretch the
 * deadline. Stress threads call paceStressLoop once per turn, and the test ends with
 * reportStressProgress, which reads the same deadline.
 */
#include "host/StressDeadline.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <iostream>
#include <sstream>
#include <thread>

namespace quorlin::test
{
    namespace
    {
        /** Seconds asked for in QUORLIN_STRESS_SECONDS, or 0. */
        double stretchedSeconds()
        {
            // std::atof gives 0 for text it cannot parse, and std::max turns a negative value such
            // as "-3" into 0, so both cases leave the default length in force.
            const auto* text = std::getenv ("QUORLIN_STRESS_SECONDS");
            return text != nullptr ? std::max (0.0, std::atof (text)) : 0.0;
        }
    } // namespace

    // The deadline counts from this object's construction, not from the start of the test.
    StressDeadline::StressDeadline (double defaultSeconds)
        : start (std::chrono::steady_clock::now())
        , length (isStretched() ? stretchedSeconds() : defaultSeconds)
    {
    }

    bool StressDeadline::hasPassed() const noexcept
    {
        // A length of 0 makes the deadline pass on the first check.
        return secondsElapsed() >= length;
    }

    double StressDeadline::secondsElapsed() const noexcept
    {
        return std::chrono::duration<double> (std::chrono::steady_clock::now() - start).count();
    }

    bool StressDeadline::isStretched()
    {
        return stretchedSeconds() > 0.0;
    }

    void paceStressLoop()
    {
        std::this_thread::sleep_for (std::chrono::microseconds (100));
    }

    void reportStressProgress (const std::vector<std::pair<std::string, int>>& counts, const StressDeadline& deadline)
    {
        const auto* test = ::testing::UnitTest::GetInstance()->current_test_info();
        std::ostringstream line;
        // Outside a running test current_test_info is null, and the name is left empty.
        line << "stress reached: " << (test != nullptr ? std::string (test->test_suite_name()) + "." + test->name() : std::string());

        for (const auto& [what, count] : counts)
        {
            line << ", " << count << ' ' << what;

            // Property keys have spaces replaced by underscores (for example "blocks rendered"
            // becomes "blocks_rendered"), while the printed line keeps the original wording.
            auto key = what;
            std::replace (key.begin(), key.end(), ' ', '_');
            ::testing::Test::RecordProperty (key, count);
        }

        // One decimal place, giving for example "in 3.2 s (deadline 5.0 s)".
        line.precision (1);
        line << std::fixed << " in " << deadline.secondsElapsed() << " s (deadline " << deadline.lengthSeconds() << " s)";
        std::cout << line.str() << std::endl;
    }
} // namespace quorlin::test
