#pragma once

namespace hvk
{
    /** Marks the time during which an editor paints itself into a PDF document.
        Graph displays ask isPdfBeingWritten() while they paint and then draw
        their grids as vectors instead of from their cached images.

        The PDF context holds one from the moment its document is open until the
        document is closed or abandoned, so the mark is cleared on every path. */
    class ScopedPdfSnapshot
    {
    public:
        ScopedPdfSnapshot() noexcept;
        ~ScopedPdfSnapshot();

        ScopedPdfSnapshot (const ScopedPdfSnapshot&) = delete;
        ScopedPdfSnapshot& operator= (const ScopedPdfSnapshot&) = delete;
    };

    /** True while a PDF snapshot is being painted. Any thread. */
    bool isPdfBeingWritten() noexcept;
} // namespace hvk
