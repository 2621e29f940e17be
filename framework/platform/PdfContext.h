#pragma once

#include <juce_graphics/juce_graphics.h>

#include <memory>

namespace hvk
{
    /** A JUCE graphics context that draws into a one-page vector PDF document:
        paths (either winding rule), solid colours, gradients, images, clipping
        of every kind JUCE asks for, transforms, opacity and transparency
        layers; text is drawn as the outlines of its glyphs, so the page looks
        the same wherever it is opened and stays sharp at any zoom.

        One JUCE unit is one point, and the page has the size the context was
        made for. The document is written to a temporary file beside the
        target and renamed into place only once it is complete. Message thread. */
    class PdfContext : public juce::LowLevelGraphicsContext
    {
    public:
        /** Whether the document could be begun. When not, the context draws
            nothing, and no file is left behind. */
        virtual juce::Result getCreationResult() const = 0;

        /** Ends the page, closes the document and moves it to the target path.
            Call it once painting is done; the context draws nothing afterwards,
            and later calls return the first answer. On failure no file is left
            behind. The destructor finishes a document that was not finished. */
        virtual juce::Result finish() = 0;
    };

    /** Begins a PDF document of width by height points that will be written to
        `path`, which must not exist yet: a snapshot never replaces a file. The
        result always exists; check getCreationResult() to learn whether it
        writes anything. While its document is open, isPdfBeingWritten() is
        true. */
    std::unique_ptr<PdfContext> createPdfContext (const juce::String& path, int width, int height);
} // namespace hvk
