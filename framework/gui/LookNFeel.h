#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>

namespace hvk
{
    /** The framework's look-and-feel, one instance shared by every open editor
        of the process (the editor base creates it with the first editor, makes
        it JUCE's default and deletes it with the last one, whatever its
        reference count says).

        It serves the two embedded typefaces for the default font family and
        for the family "Mevola". Message thread only. */
    class LookNFeel : public juce::LookAndFeel_V3,
                      public juce::ReferenceCountedObject
    {
    public:
        /** Colour ids of this look-and-feel's own table. */
        enum ColourIds
        {
            calloutBackgroundColourId = 0x70000000,
            calloutOutlineColourId = 0x70000001,
            tooltipBackgroundColourId = 0x70000002,
            tooltipTextColourId = 0x70000003
        };

        LookNFeel() = default;
        ~LookNFeel() override;

        /** Fonts of the embedded family (EmbeddedTypefaces::faceFor) resolve to
            regularTypeface or boldTypeface. Every other request, and any
            request whose face failed to load, goes to JUCE's own lookup. */
        juce::Typeface::Ptr getTypefaceForFont (const juce::Font& font) override;

        /** The folder icon, made on first use; null until then. */
        std::unique_ptr<juce::DrawablePath> folderImage;

        /** The embedded Book and Bold faces; null until the editor base loads them. */
        juce::Typeface::Ptr regularTypeface;
        juce::Typeface::Ptr boldTypeface;

        JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (LookNFeel)
    };
} // namespace hvk
