/*
 * Builds the editor's Book and Bold faces from font files linked into the library, once each at
 * construction. It also maps a font request's family and style to one of them for find().
 */
#include "gui/look/EmbeddedTypefaces.h"

#include <MevolaFontData.h>

namespace hvk
{
    namespace
    {
        // A face whose file fails to load stays null, and get() and find() hand that null on.
        MemoryTypeface::Ptr loadFace (EmbeddedTypefaces::Face face)
        {
            const auto file = EmbeddedTypefaces::getFontFile (face);
            return MemoryTypeface::create (file.data, file.size);
        }
    } // namespace

    EmbeddedTypefaces::FontFile EmbeddedTypefaces::getFontFile (Face face) noexcept
    {
        // Every face other than bold reads the Book file.
        if (face == Face::bold)
            return { MevolaFontData::MevolaBold_ttf, (std::size_t) MevolaFontData::MevolaBold_ttfSize };

        return { MevolaFontData::MevolaBook_ttf, (std::size_t) MevolaFontData::MevolaBook_ttfSize };
    }

    std::optional<EmbeddedTypefaces::Face> EmbeddedTypefaces::faceFor (const juce::String& family, const juce::String& style)
    {
        // Exact comparison: "mevola" or a differently cased default name is not served here.
        if (family != embeddedFamilyName && family != juce::Font::getDefaultSansSerifFontName())
            return std::nullopt;

        // This is a whole-word match: "Semi Bold" and "Bold Italic" take Bold, while "Semibold"
        // takes Book.
        return style.indexOfWholeWordIgnoreCase ("Bold") >= 0 ? Face::bold : Face::book;
    }

    EmbeddedTypefaces::EmbeddedTypefaces()
        : book (loadFace (Face::book))
        , bold (loadFace (Face::bold))
    {
    }

    juce::Typeface::Ptr EmbeddedTypefaces::find (const juce::Font& font) const
    {
        if (const auto face = faceFor (font.getTypefaceName(), font.getTypefaceStyle()))
            return get (*face);

        return nullptr;
    }

    MemoryTypeface::Ptr EmbeddedTypefaces::get (Face face) const
    {
        return face == Face::bold ? bold : book;
    }
} // namespace hvk
