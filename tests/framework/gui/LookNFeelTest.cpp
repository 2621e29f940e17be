#include "gui/LookNFeel.h"

#include <gtest/gtest.h>

namespace
{
    juce::Typeface::Ptr makeFace (const char* name)
    {
        auto* face = new juce::CustomTypeface();
        face->setCharacteristics (name, "Regular", 0.8f, 0);
        return juce::Typeface::Ptr (face);
    }
} // namespace

TEST (LookNFeel, DefaultFamilyAndMevolaResolveToTheEmbeddedFaces)
{
    hvk::LookNFeel lookAndFeel;
    lookAndFeel.regularTypeface = makeFace ("embedded regular");
    lookAndFeel.boldTypeface = makeFace ("embedded bold");

    enum Face
    {
        regular,
        bold,
        other
    };

    struct Case
    {
        juce::String family, style;
        Face face;
    };

    const auto sans = juce::Font::getDefaultSansSerifFontName();
    const Case cases[] = {
        { "Mevola", "Regular", regular },
        { "Mevola", "", regular },
        { "Mevola", "Bold", bold },
        { "Mevola", "bold", bold },
        { "Mevola", "Bold Italic", bold },
        { "Mevola", "SemiBold", regular }, // no whole word "Bold"
        { sans, "Regular", regular },
        { sans, "Bold", bold },
        { "mevola", "Regular", other }, // families compare exactly
        { "DejaVu Sans", "Bold", other },
    };

    for (const auto& c : cases)
    {
        const auto face = lookAndFeel.getTypefaceForFont (juce::Font (c.family, c.style, 13.0f));
        const auto found = face == lookAndFeel.regularTypeface ? regular
                         : face == lookAndFeel.boldTypeface    ? bold
                                                               : other;
        EXPECT_EQ (found, c.face) << c.family << " / " << c.style;
        EXPECT_NE (face, nullptr) << c.family << " / " << c.style;
    }

    // A font made without a family name gets the default sans-serif one.
    EXPECT_EQ (lookAndFeel.getTypefaceForFont (juce::Font (13.0f)), lookAndFeel.regularTypeface);
}

TEST (LookNFeel, AFaceThatFailedToLoadLeavesTheRequestToJuce)
{
    hvk::LookNFeel lookAndFeel;
    lookAndFeel.regularTypeface = makeFace ("embedded regular");

    const auto face = lookAndFeel.getTypefaceForFont (juce::Font ("Mevola", "Bold", 13.0f));

    ASSERT_NE (face, nullptr);
    EXPECT_NE (face, lookAndFeel.regularTypeface);
}
