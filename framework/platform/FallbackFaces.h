#pragma once

#include "platform/MemoryTypeface.h"

namespace hvk
{
    /** Where the editor's typefaces find a face for a character they have no
        glyph for. The system's installed fonts answer in the plug-in
        (SystemFallbackFaces); tests may answer with faces of their own.

        A face once given for a character is given for it again: a typeface
        that draws with it may cache what it drew. Faces live at least as
        long as the object that gave them. */
    class FallbackFaces
    {
    public:
        virtual ~FallbackFaces() = default;

        /** A face that has a glyph of its own for `character`, or nullptr when
            none is to be had. `bold` asks for a bold face where there is one.
            Cheap after the first call for a character (text is laid out on
            every paint). Any thread; calls are serialised inside. */
        virtual MemoryTypeface::Ptr findFaceFor (juce::juce_wchar character, bool bold) = 0;
    };
} // namespace hvk
