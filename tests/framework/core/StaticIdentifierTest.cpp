#include "core/Identifiers.h"

#include <gtest/gtest.h>

namespace
{
    // Read during this unit's static initialisation, before main and in no
    // known order relative to the unit that defines the key.
    const juce::String keyTextAtLoad = hvk::id::guicolorscheme.get().toString();
} // namespace

TEST (StaticIdentifier, IsUsableFromAnotherUnitsStaticInitialiser)
{
    EXPECT_EQ (keyTextAtLoad, "guicolorscheme");
}

TEST (StaticIdentifier, IsThePooledIdentifierOfItsText)
{
    EXPECT_EQ (hvk::id::plugindata.get(), juce::Identifier ("plugindata"));
    EXPECT_TRUE (juce::Identifier ("bypass") == hvk::id::bypass);
    EXPECT_TRUE (juce::Identifier ("gain") != hvk::id::bypass);
    EXPECT_EQ (&hvk::id::eq.get(), &hvk::id::eq.get());
}
