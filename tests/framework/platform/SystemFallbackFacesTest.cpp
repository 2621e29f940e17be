// The installed faces found for characters the editor's own faces lack: one
// search serves a whole script, and a text of thousands of distinct
// characters (assigned, private or unassigned) cannot make the searches or
// the open faces grow past their limits, however often it is laid out.
#include "platform/SystemFallbackFaces.h"

#include "support/InstalledFonts.h"

#include <gtest/gtest.h>

namespace
{
    const juce::juce_wchar ideograph = 0x4E2D; // 中
} // namespace

TEST (SystemFallbackFaces, OneSearchFindsAFaceThatServesTheCharacterAndItsScriptFromThenOn)
{
    if (testsupport::installedFontFileFor (ideograph).isEmpty())
        GTEST_SKIP() << testsupport::noInstalledFontMessage (ideograph);

    hvk::SystemFallbackFaces faces;
    const auto face = faces.findFaceFor (ideograph, false);
    ASSERT_NE (face, nullptr);
    EXPECT_TRUE (face->hasGlyphFor (ideograph));
    EXPECT_EQ (faces.getNumSearches(), 1);

    EXPECT_EQ (faces.findFaceFor (ideograph, false), face);
    EXPECT_EQ (faces.findFaceFor (0x56FD, false), face); // 国
    EXPECT_EQ (faces.getNumSearches(), 1);
    EXPECT_EQ (faces.getNumFaces(), 1);

    // No search for what no installed font holds.
    const juce::juce_wchar unassigned = 0x5FFFD;
    ASSERT_TRUE (testsupport::installedFontFileFor (unassigned).isEmpty());
    EXPECT_EQ (faces.findFaceFor (unassigned, false), nullptr);
    EXPECT_EQ (faces.getNumSearches(), 1);
}

TEST (SystemFallbackFaces, ThousandsOfDistinctCharactersStayWithinTheLimitsAndSearchOnlyOnce)
{
    // Private use and unassigned characters, which no font holds, come
    // first: they must not use up the searches that the CJK ideographs after
    // them need; then the scripts from Greek to Glagolitic.
    juce::Array<juce::juce_wchar> characters;
    for (juce::juce_wchar c = 0; c < 3000; ++c)
        characters.addArray ({ 0xE000 + c, 0x50000 + c });
    for (juce::juce_wchar c = 0; c < 3000; ++c)
        characters.add (0x4E00 + c);
    for (juce::juce_wchar c = 0x0370; c < 0x2C00; ++c)
        characters.add (c);

    const auto ideographInstalled = testsupport::installedFontFileFor (ideograph).isNotEmpty();
    const hvk::SystemFallbackFaces::Limits tight { 2, 4 };

    for (const auto limits : { hvk::SystemFallbackFaces::Limits(), tight })
    {
        SCOPED_TRACE (juce::String (limits.maxFaces) + " faces, " + juce::String (limits.maxSearches) + " searches");
        hvk::SystemFallbackFaces faces (limits);

        const auto askForAll = [&] {
            juce::Array<const void*> given;
            for (const auto c : characters)
                for (const auto bold : { false, true })
                    given.add (faces.findFaceFor (c, bold).get());
            return given;
        };

        const auto first = askForAll();
        const auto searches = faces.getNumSearches();
        EXPECT_LE (searches, limits.maxSearches);
        EXPECT_LE (faces.getNumFaces(), limits.maxFaces);

        if (ideographInstalled && limits.maxSearches > tight.maxSearches)
        {
            EXPECT_NE (first[2 * characters.indexOf (ideograph)], nullptr);
        }

        // Laid out again, as on every paint: the same faces, no new search.
        EXPECT_EQ (askForAll(), first);
        EXPECT_EQ (faces.getNumSearches(), searches);
    }
}
