#pragma once

// Measures shared by the benchmark programs (Linux, glibc).

#include <algorithm>
#include <cstddef>
#include <fstream>
#include <malloc.h>
#include <unistd.h>
#include <vector>

namespace benchmarkmeasures
{
    /** The middle value (0 for none): each ratio compares two measurements
        taken one right after the other, and the median of those pairs shrugs
        off the seconds in which the machine was busy with something else. */
    inline double median (std::vector<double> values)
    {
        if (values.empty())
            return 0.0;

        const auto middle = values.begin() + (std::ptrdiff_t) (values.size() / 2);
        std::nth_element (values.begin(), middle, values.end());
        return *middle;
    }

    /** Resident bytes of this process. */
    inline double residentBytes()
    {
        std::ifstream statm ("/proc/self/statm");
        long pages = 0, resident = 0;
        statm >> pages >> resident;
        return (double) resident * (double) sysconf (_SC_PAGESIZE);
    }

    /** Bytes the heap holds for the program. */
    inline double heapBytesInUse()
    {
        const auto info = mallinfo2();
        return (double) info.uordblks + (double) info.hblkhd;
    }
} // namespace benchmarkmeasures
