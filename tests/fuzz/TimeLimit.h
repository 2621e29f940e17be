#pragma once

// A limit on the time one fuzzed input may take, for every harness.

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <ctime>

namespace fuzz
{
    /** Restoring or reading one input in the processor's harnesses: far
        beyond what any file this program writes needs under the sanitizers,
        far below a frozen host. */
    inline constexpr std::chrono::milliseconds readingLimit { 500 };

    /** The processor time every thread of the process has used so far.
        Time is measured this way, not by the wall clock: on a busy machine
        (load 11 to 15 on 8 cores) reads that take 20 to 100 ms of processor
        time lasted over half a second, up to 1.6 s, while the fuzzer waited
        for a core. It counts every thread because a plug-in hosted through
        its bundle finishes a restore on a message thread of its own. */
    inline std::chrono::nanoseconds processorTimeUsed()
    {
        timespec now {};
        if (clock_gettime (CLOCK_PROCESS_CPUTIME_ID, &now) != 0)
            std::abort();

        return std::chrono::seconds (now.tv_sec) + std::chrono::nanoseconds (now.tv_nsec);
    }

    /** Aborts, naming the work, when the scope uses more processor time
        (all of the process's threads together) than the limit: reading an
        outside file must stay far below what freezes a host, and libFuzzer's
        own timeout counts only whole seconds of the wall clock. */
    class TimeLimit
    {
    public:
        TimeLimit (const char* whatIsTimed, std::chrono::milliseconds longest)
            : what (whatIsTimed), limit (longest)
        {
        }

        ~TimeLimit()
        {
            const auto took = std::chrono::duration_cast<std::chrono::milliseconds> (processorTimeUsed() - start);
            if (took <= limit)
                return;

            std::fprintf (stderr, "%s took %lld ms of processor time, more than %lld ms\n", what,
                          static_cast<long long> (took.count()), static_cast<long long> (limit.count()));
            std::abort();
        }

        TimeLimit (const TimeLimit&) = delete;
        TimeLimit& operator= (const TimeLimit&) = delete;

    private:
        const char* const what;
        const std::chrono::milliseconds limit;
        const std::chrono::nanoseconds start = processorTimeUsed();
    };
} // namespace fuzz
