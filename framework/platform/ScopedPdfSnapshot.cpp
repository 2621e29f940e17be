/*
 * Counts live ScopedPdfSnapshot objects in one process-wide atomic, which any thread may query.
 */
#include "platform/ScopedPdfSnapshot.h"

#include <atomic>

namespace hvk
{
    namespace
    {
        std::atomic<int> snapshotsBeingWritten { 0 };
    }

    ScopedPdfSnapshot::ScopedPdfSnapshot() noexcept
    {
        snapshotsBeingWritten.fetch_add (1);
    }

    ScopedPdfSnapshot::~ScopedPdfSnapshot()
    {
        snapshotsBeingWritten.fetch_sub (1);
    }

    bool isPdfBeingWritten() noexcept
    {
        // Overlapping snapshots keep this true until the last one ends.
        return snapshotsBeingWritten.load() > 0;
    }
} // namespace hvk
