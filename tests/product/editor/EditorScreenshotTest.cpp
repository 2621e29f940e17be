// The editor as the host shows it, in both shipped schemes at 100 % and
// 200 %, with and without the settings page, against reviewed pictures. The
// bright one at 100 % is also the README's picture.
#include "product/editor/ProductEditorTestSupport.h"

#include "support/ReferenceImages.h"

#include <gtest/gtest.h>

#include <ostream>

namespace
{
    // One screenshot case: the scheme name written to the global colour scheme property, the GUI
    // scale in percent, and whether the settings page is shown.
    struct Shot
    {
        const char* scheme;
        int scale;
        bool settings;

        // For example { "dark", 200, true } gives "editor-dark-200-settings"; this is both the
        // reference image name and, with dashes replaced, the test name.
        juce::String name() const
        {
            return juce::String ("editor-") + scheme + "-" + juce::String (scale) + (settings ? "-settings" : "");
        }
    };

    void PrintTo (const Shot& shot, std::ostream* stream)
    {
        *stream << shot.name();
    }

    class EditorScreenshotTest : public quorlin::test::ProductEditorTest,
                                 public ::testing::WithParamInterface<Shot>
    {
    };
} // namespace

TEST_P (EditorScreenshotTest, LooksAsReviewed)
{
    const auto shot = GetParam();
    installShippedSchemes();
    globalParams().setProperty (hvk::id::guicolorscheme, shot.scheme, nullptr);
    globalParams().setProperty (hvk::id::guiscale, shot.scale, nullptr);
    openEditor();

    if (shot.settings)
        editor().showGlobalSettings();
    // Runs queued messages so the new scheme, scale and settings page take effect before
    // measuring.
    dispatchMessages (100);

    // The wrapper is 600 px wide at 100 % and 1200 px at 200 %; ASSERT stops the test before
    // comparing an image of the wrong size.
    ASSERT_EQ (wrapper->getWidth(), 6 * shot.scale);
    // Scale 1.0 keeps the wrapper's own pixel size, so the 200 % pictures stay twice as large.
    const auto image = wrapper->createComponentSnapshot (wrapper->getLocalBounds(), true, 1.0f);

    EXPECT_TRUE (testsupport::matchesReference (image, testsupport::referenceFolder ("product/editor"), shot.name()));
}

// Dashes are replaced because googletest names allow only letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P (SchemesAndScales, EditorScreenshotTest,
                          ::testing::Values (Shot { "bright", 100, false }, Shot { "dark", 100, false },
                                             Shot { "bright", 200, false }, Shot { "dark", 200, false },
                                             Shot { "bright", 100, true }, Shot { "dark", 100, true },
                                             Shot { "bright", 200, true }, Shot { "dark", 200, true }),
                          [] (const auto& testInfo) { return testInfo.param.name().replace ("-", "_").toStdString(); });
