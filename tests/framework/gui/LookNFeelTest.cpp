/*
 * Checks which typeface the look-and-feel returns for a font. It gives its own regular or bold
 * face for the requests listed in the first test, and some other non-null face for another family
 * or when the matching own face was never set. The faces are glyph-less custom typefaces told
 * apart only by pointer.
 */
#include "gui/LookNFeel.h"

#include <gtest/gtest.h>

namespace
{
    // The reference-counted pointer takes ownership of the new face, so it needs no delete.
    juce::Typeface::Ptr makeFace (const char* name)
    {
        auto* face = new juce::CustomTypeface();
        face->setCharacteristics (name, "Regular", 0.8f, 0);
        return juce::Typeface::Ptr (face);
    }
} // namespace

// Which requests belong to the embedded family is EmbeddedTypefaces' rule and
// tested there; here: the look-and-feel serves its own two faces for them.
TEST (LookNFeel, ServesItsOwnFacesForTheEmbeddedFamilyAndLeavesTheRestToJuce)
{
    hvk::LookNFeel lookAndFeel;
    lookAndFeel.regularTypeface = makeFace ("own regular");
    lookAndFeel.boldTypeface = makeFace ("own bold");

    EXPECT_EQ (lookAndFeel.getTypefaceForFont (juce::Font ("Mevola", "Regular", 13.0f)), lookAndFeel.regularTypeface);
    EXPECT_EQ (lookAndFeel.getTypefaceForFont (juce::Font ("Mevola", "Bold Italic", 13.0f)), lookAndFeel.boldTypeface);
    // A font built only from a height and the bold flag gets the own bold face too.
    EXPECT_EQ (lookAndFeel.getTypefaceForFont (juce::Font (13.0f, juce::Font::bold)), lookAndFeel.boldTypeface);

    const auto other = lookAndFeel.getTypefaceForFont (juce::Font ("DejaVu Sans", "Regular", 13.0f));
    ASSERT_NE (other, nullptr);
    EXPECT_NE (other, lookAndFeel.regularTypeface);
}

TEST (LookNFeel, AFaceThatFailedToLoadLeavesTheRequestToJuce)
{
    hvk::LookNFeel lookAndFeel;
    lookAndFeel.regularTypeface = makeFace ("own regular");

    // Only the regular face was set, so a bold request must not fall back to it.
    const auto face = lookAndFeel.getTypefaceForFont (juce::Font ("Mevola", "Bold", 13.0f));

    ASSERT_NE (face, nullptr);
    EXPECT_NE (face, lookAndFeel.regularTypeface);
}
