/*
 * Builds a JUCE CustomTypeface whose glyphs come from FreeType. A Face owns the FreeType library
 * and the face, plus its own copy of the bytes for a font from memory. While it is built it
 * selects the Unicode map, records which characters up to U+FFFF have glyphs, and reads the legacy
 * kern table into pair lists per left glyph. create and open return null unless the face is valid.
 * The typeface then loads each glyph on first use, turning its unscaled outline into a path in
 * units of ascent + descent and adding the kerning pairs that start at that glyph.
 */
#include "platform/MemoryTypeface.h"

#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_TRUETYPE_TABLES_H
#include FT_TRUETYPE_TAGS_H

#include <algorithm>
#include <bitset>
#include <cstdint>
#include <unordered_map>
#include <vector>

namespace hvk
{
    struct MemoryTypeface::Face
    {
        // bytes is filled first: FT_New_Memory_Face reads the font from this block for the face's
        // whole life, not from the caller's buffer.
        Face (const void* data, std::size_t size)
            : bytes (data, size)
        {
            if (FT_Init_FreeType (&library) != 0)
            {
                // Reset so the destructor releases only what was created; isValid then reports
                // false because face stays null.
                library = nullptr;
                return;
            }

            if (FT_New_Memory_Face (library, static_cast<const FT_Byte*> (bytes.getData()), (FT_Long) bytes.getSize(), 0, &face) != 0)
            {
                face = nullptr;
                return;
            }

            prepare();
        }

        Face (const juce::File& file, long faceIndex)
        {
            if (FT_Init_FreeType (&library) != 0)
            {
                library = nullptr;
                return;
            }

            if (FT_New_Face (library, file.getFullPathName().toRawUTF8(), (FT_Long) faceIndex, &face) != 0)
            {
                face = nullptr;
                return;
            }

            prepare();
        }

        void prepare()
        {
            // A font without a Unicode map falls back to its first map, and characters are then
            // looked up by their codes in that map.
            if (FT_Select_Charmap (face, ft_encoding_unicode) != 0 && face->num_charmaps > 0)
                FT_Set_Charmap (face, face->charmaps[0]);

            // Whether the face has a character is asked for every character
            // of every text the editor lays out: a bit per character of the
            // basic plane answers faster than the font's own table.
            FT_UInt glyph = 0;
            // FT_Get_Next_Char returns glyph 0 once the map is exhausted, which ends the walk;
            // characters above U+FFFF are left to FT_Get_Char_Index in hasGlyphFor.
            for (auto character = FT_Get_First_Char (face, &glyph); glyph != 0; character = FT_Get_Next_Char (face, character, &glyph))
                if (character < basicPlane.size())
                    basicPlane.set (character);

            if ((face->face_flags & FT_FACE_FLAG_KERNING) != 0)
                readKerning();
        }

        /** The kerning pairs of the legacy `kern` table, read once. Asking
            FreeType for every (glyph, other character) pair instead, as each
            glyph is first drawn, costs more than the rest of the first frame. */
        void readKerning()
        {
            FT_ULong length = 0;
            // The first call asks only for the length; fewer than 4 bytes cannot hold the table
            // header with its subtable count.
            if (FT_Load_Sfnt_Table (face, TTAG_kern, 0, nullptr, &length) != 0 || length < 4)
                return;

            std::vector<FT_Byte> table (length);
            if (FT_Load_Sfnt_Table (face, TTAG_kern, 0, table.data(), &length) != 0)
                return;

            // Reads a big-endian 16-bit value at a byte offset, as sfnt tables store them; every
            // caller checks the bounds first.
            const auto u16 = [&] (FT_ULong at) { return (unsigned) (table[at] << 8 | table[at + 1]); };
            const auto numTables = u16 (2);
            FT_ULong at = 4;

            // Each subtable header takes 6 bytes (version, length, coverage), and the walk stops
            // when no further header fits.
            for (unsigned t = 0; t < numTables && at + 6 <= length; ++t)
            {
                const auto subtableLength = u16 (at + 2);
                const auto coverage = u16 (at + 4);

                // As FreeType takes them: format 0, horizontal, neither minimum
                // nor cross-stream; an overriding table replaces earlier values.
                if ((coverage & ~8u) == 1u && at + 14 <= length)
                {
                    // Example: coverage 1 adds to earlier values, coverage 9 (with the 8 flag)
                    // replaces them; 14 bytes cover the 6-byte header plus the format 0 header
                    // before the pairs.
                    const auto overrides = (coverage & 8u) != 0;
                    const auto numPairs = u16 (at + 6);

                    // Pairs are 6 bytes each (left glyph, right glyph, value) from offset 14; a
                    // pair that would run past the table ends this subtable early.
                    for (unsigned p = 0; p < numPairs && at + 14 + 6 * (p + 1) <= length; ++p)
                    {
                        const auto pair = at + 14 + 6 * p;
                        // The value is signed: 0xFFF6 becomes -10.
                        const auto value = (int) (int16_t) u16 (pair + 4);
                        auto& pairs = kerningByLeftGlyph[u16 (pair)];
                        const auto right = (FT_UInt) u16 (pair + 2);

                        // A pair repeated by a later subtable either replaces or adds to the
                        // earlier value, so each (left, right) appears once.
                        const auto existing = std::find_if (pairs.begin(), pairs.end(), [&] (auto& e) { return e.first == right; });
                        if (existing == pairs.end())
                            pairs.push_back ({ right, value });
                        else
                            existing->second = overrides ? value : existing->second + value;
                    }
                }

                // A length too short to cover its own header (0 would never advance) ends the
                // walk.
                if (subtableLength < 6)
                    break;

                at += subtableLength;
            }

            // Without pairs the reverse map is never consulted, so a font without kerning skips
            // the second walk.
            if (kerningByLeftGlyph.empty())
                return;

            FT_UInt glyph = 0;
            // Glyph to every character mapped to it, because kerning pairs name glyphs while
            // addKerningPair takes characters.
            for (auto character = FT_Get_First_Char (face, &glyph); glyph != 0; character = FT_Get_Next_Char (face, character, &glyph))
                charactersOfGlyph[glyph].push_back ((juce::juce_wchar) character);
        }

        ~Face()
        {
            if (face != nullptr)
                FT_Done_Face (face);

            if (library != nullptr)
                FT_Done_FreeType (library);
        }

        bool isValid() const noexcept
        {
            // Needs a positive ascent + descent, the unit every metric is divided by, and
            // outlines, so bitmap-only fonts are refused.
            return face != nullptr && face->ascender - face->descender > 0 && (face->face_flags & FT_FACE_FLAG_SCALABLE) != 0;
        }

        juce::MemoryBlock bytes; ///< FreeType reads a font from memory here for as long as the face lives; empty for a file
        FT_Library library = nullptr;
        FT_Face face = nullptr;

        std::bitset<0x10000> basicPlane;                                                      ///< the characters up to U+FFFF that the face maps to a glyph
        std::unordered_map<FT_UInt, std::vector<std::pair<FT_UInt, int>>> kerningByLeftGlyph; ///< font units
        std::unordered_map<FT_UInt, std::vector<juce::juce_wchar>> charactersOfGlyph;
    };

    namespace
    {
        /** A glyph's outline as a path scaled by `scale` (y upwards in the font, downwards here). */
        bool outlineToPath (const FT_Outline& outline, float scale, juce::Path& path)
        {
            // FreeType's y grows upwards and JUCE's downwards, so y is negated with the same
            // scale.
            const auto scaleY = -scale;
            const auto* tags = outline.tags;
            const auto* points = outline.points;
            const auto tagOf = [&] (int p) { return FT_CURVE_TAG (tags[p]); };

            for (int c = 0; c < outline.n_contours; ++c)
            {
                // contours holds each contour's last point index, so contour c starts one past the
                // previous end.
                const int startPoint = c == 0 ? 0 : outline.contours[c - 1] + 1;
                const int endPoint = outline.contours[c];

                for (int p = startPoint; p <= endPoint; ++p)
                {
                    const auto x = scale * (float) points[p].x;
                    const auto y = scaleY * (float) points[p].y;

                    if (p == startPoint)
                    {
                        if (tagOf (p) == FT_CURVE_TAG_CONIC)
                        {
                            // A contour that starts off the curve begins midway to its last point.
                            auto x2 = scale * (float) points[endPoint].x;
                            auto y2 = scaleY * (float) points[endPoint].y;

                            // Example: first point (0,0) and last point (10,0), both off the
                            // curve: the path starts at the implied point (5,0).
                            if (tagOf (endPoint) != FT_CURVE_TAG_ON)
                            {
                                x2 = (x + x2) * 0.5f;
                                y2 = (y + y2) * 0.5f;
                            }

                            path.startNewSubPath (x2, y2);
                        }
                        else
                        {
                            path.startNewSubPath (x, y);
                        }
                    }

                    if (tagOf (p) == FT_CURVE_TAG_ON)
                    {
                        // The start point was already moved to; a line to it would add a
                        // zero-length segment.
                        if (p != startPoint)
                            path.lineTo (x, y);
                    }
                    else if (tagOf (p) == FT_CURVE_TAG_CONIC)
                    {
                        // The point after the last one wraps to the contour's first point.
                        const int next = p == endPoint ? startPoint : p + 1;
                        auto x2 = scale * (float) points[next].x;
                        auto y2 = scaleY * (float) points[next].y;

                        // Two control points in a row have an implied point on the curve between them.
                        if (tagOf (next) == FT_CURVE_TAG_CONIC)
                        {
                            x2 = (x + x2) * 0.5f;
                            y2 = (y + y2) * 0.5f;
                        }
                        else
                        {
                            // The next point is on the curve and ends this curve, so it is
                            // consumed; the loop's own increment moves past it.
                            ++p;
                        }

                        // Example: control (0,0) followed by control (10,10) curves to (5,5), and
                        // the next pass starts its own curve from (10,10).
                        path.quadraticTo (x, y, x2, y2);
                    }
                    else if (tagOf (p) == FT_CURVE_TAG_CUBIC)
                    {
                        const int next1 = p + 1;
                        const int next2 = p == endPoint - 1 ? startPoint : p + 2;

                        // A cubic needs two control points followed by a point on the curve; any
                        // other sequence makes the whole glyph fail.
                        if (p >= endPoint || tagOf (next1) != FT_CURVE_TAG_CUBIC || tagOf (next2) != FT_CURVE_TAG_ON)
                            return false;

                        path.cubicTo (x, y,
                                      scale * (float) points[next1].x, scaleY * (float) points[next1].y,
                                      scale * (float) points[next2].x, scaleY * (float) points[next2].y);
                        p += 2;
                    }
                }

                path.closeSubPath();
            }

            return true;
        }
    } // namespace

    MemoryTypeface::Ptr MemoryTypeface::create (const void* data, std::size_t size)
    {
        if (data == nullptr || size == 0)
            return nullptr;

        auto face = std::make_unique<Face> (data, size);

        if (! face->isValid())
            return nullptr;

        return new MemoryTypeface (std::move (face));
    }

    MemoryTypeface::Ptr MemoryTypeface::open (const juce::File& file, long faceIndex)
    {
        // A missing file or a negative index gives null before FreeType is started.
        if (! file.existsAsFile() || faceIndex < 0)
            return nullptr;

        auto face = std::make_unique<Face> (file, faceIndex);

        if (! face->isValid())
            return nullptr;

        return new MemoryTypeface (std::move (face));
    }

    MemoryTypeface::MemoryTypeface (std::unique_ptr<Face> faceToUse)
        : face (std::move (faceToUse))
    {
        const auto* ft = face->face;
        // Ascent as a fraction of the height: ascender 800 and descender -200 give 800 / 1000 =
        // 0.8; a space is the default character.
        setCharacteristics (ft->family_name, ft->style_name,
                            (float) ft->ascender / (float) (ft->ascender - ft->descender), L' ');
    }

    MemoryTypeface::~MemoryTypeface() = default;

    bool MemoryTypeface::hasGlyphFor (juce::juce_wchar character) const noexcept
    {
        // The bitset built in prepare answers the basic plane; above it FreeType's lookup answers,
        // where glyph 0 is the missing glyph.
        if ((std::size_t) character < face->basicPlane.size())
            return face->basicPlane[(std::size_t) character];

        return FT_Get_Char_Index (face->face, (FT_ULong) character) != 0;
    }

    float MemoryTypeface::getEmHeight() const noexcept
    {
        const auto* ft = face->face;
        // Example: 2048 units per em with ascender 1900 and descender -500 give 2048 / 2400, about
        // 0.853.
        return (float) ft->units_per_EM / (float) (ft->ascender - ft->descender);
    }

    bool MemoryTypeface::loadGlyphIfPossible (juce::juce_wchar character)
    {
        auto* ft = face->face;
        // A character the font lacks gets glyph 0, the missing glyph, which is loaded and added
        // like any other.
        const auto glyphIndex = FT_Get_Char_Index (ft, (FT_ULong) character);

        if (FT_Load_Glyph (ft, glyphIndex, FT_LOAD_NO_SCALE | FT_LOAD_NO_BITMAP | FT_LOAD_IGNORE_TRANSFORM | FT_LOAD_NO_HINTING) != 0
            || ft->glyph->format != FT_GLYPH_FORMAT_OUTLINE)
            return false;

        const auto height = (float) (ft->ascender - ft->descender);
        juce::Path shape;

        // Dividing by the height puts the outline in units of ascent + descent, the same unit as
        // the advance and kerning values below.
        if (! outlineToPath (ft->glyph->outline, 1.0f / height, shape))
            return false;

        addGlyph (character, shape, (float) ft->glyph->metrics.horiAdvance / height);

        // Only pairs with this glyph on the left are added here; a pair with this character on the
        // right is added when its left character loads.
        const auto pairs = face->kerningByLeftGlyph.find (glyphIndex);

        if (pairs != face->kerningByLeftGlyph.end())
        {
            for (const auto& [rightGlyph, value] : pairs->second)
            {
                const auto rights = face->charactersOfGlyph.find (rightGlyph);

                // A zero pair would change nothing, and a right glyph with no character cannot be
                // named to JUCE; every character of the right glyph gets the pair.
                if (value != 0 && rights != face->charactersOfGlyph.end())
                    for (const auto right : rights->second)
                        addKerningPair (character, right, (float) value / height);
            }
        }

        return true;
    }
} // namespace hvk
