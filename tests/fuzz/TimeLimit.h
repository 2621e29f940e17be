#pragma once

// A limit on the time one fuzzed input may take, for every harness.

#include <chrono>
#include <cstdio>
#include <cstdlib>

namespace fuzz
{
    /** Restoring or reading one input in the processor's harnesses: far
        beyond what any file this program writes needs under the sanitizers,
        far below a frozen host. */
    inline constexpr std::chrono::milliseconds readingLimit { 500 };

    /** Aborts, naming the work, when the scope lasts longer than the limit:
        reading an outside file must stay far below what freezes a host, and
        libFuzzer's own timeout counts only whole seconds. */
    class TimeLimit
    {
    public:
        TimeLimit (const char* whatIsTimed, std::chrono::milliseconds longest)
            : what (whatIsTimed), limit (longest)
        {
        }

        ~TimeLimit()
        {
            const auto took = std::chrono::duration_cast<std::chrono::milliseconds> (std::chrono::steady_clock::now() - start);
            if (took <= limit)
                return;

            std::fprintf (stderr, "%s took %lld ms, more than %lld ms\n", what,
                          static_cast<long long> (took.count()), static_cast<long long> (limit.count()));
            std::abort();
        }

        TimeLimit (const TimeLimit&) = delete;
        TimeLimit& operator= (const TimeLimit&) = delete;

    private:
        const char* const what;
        const std::chrono::milliseconds limit;
        const std::chrono::steady_clock::time_point start = std::chrono::steady_clock::now();
    };
} // namespace fuzz
