// The product's 50 by 50 knob as its editor shows it, in both shipped
// colour schemes, and how it sheds its texts when small.
#include "framework/gui/EditorTestSupport.h"

#include "core/ParameterRangePower.h"
#include "gui/look/ColorIdentifiers.h"
#include "gui/widgets/hvKnob2.h"

#include "support/ReferenceImages.h"

#include <gtest/gtest.h>

namespace
{
    // The colour schemes are read from the source tree's resources folder, so the renders use the
    // schemes as they ship, and a change to a scheme file changes the images compared below.
    const juce::File shippedSchemes = juce::File (QUORLIN_SOURCE_DIR).getChildFile ("resources").getChildFile ("ColorSchemes");
    const juce::Identifier gainId ("gain");

    // The grid points and the value name are part of what the knob is drawn from, so any change
    // here changes the renders compared with the stored reference images.
    hvk::ParameterRangePower makeGainRange()
    {
        hvk::ParameterRangePower range (-140.0f, 24.0f, 0.25f);
        range.unit = "dB";
        range.setGridPoints (false,
                             { -140.0f, 0.0f, 24.0f },
                             { 6.0f, 12.0f, 18.0f, -12.0f, -24.0f, -36.0f, -48.0f },
                             { -18.0f, -9.0f, -6.0f, -3.0f, 3.0f, 9.0f, 15.0f, 21.0f });
        range.addValueName (-140.0f, juce::String (juce::CharPointer_UTF8 ("-\xe2\x88\x9e")));
        return range;
    }

    /** A gain knob at -9 dB inside an editor in the given scheme. */
    struct KnobInEditor
    {
        // A failed scheme load is reported but the case goes on, because gtest's fatal assertions
        // cannot be used in a constructor.
        explicit KnobInEditor (const juce::String& schemeName)
        {
            editor.colorScheme = std::make_unique<hvk::ColorScheme> (shippedSchemes);
            EXPECT_TRUE (editor.colorScheme->loadScheme (schemeName)) << schemeName;

            // The property is set before attaching, so the knob reads -9 dB as soon as it is
            // attached.
            params.setProperty (gainId, -9.0, nullptr);
            editor.addAndMakeVisible (knob);
            knob.setBounds (10, 60, 50, 50);
            knob.attachToProperty (params, gainId, &range, nullptr);
        }

        // Takes the knob out of the editor before the members are destroyed in reverse order of
        // declaration, which destroys the knob first.
        ~KnobInEditor() { editor.removeChildComponent (&knob); }

        // Paints the knob alone into a transparent image of its own size, first filled with the
        // scheme's middle background colour, so the comparison ignores the editor around it and
        // the position set in the constructor.
        juce::Image render()
        {
            juce::Image image (juce::Image::ARGB, knob.getWidth(), knob.getHeight(), true);
            juce::Graphics g (image);
            g.fillAll (juce::Colour (editor.getColor (hvk::colorid::backgroundmiddle.getText())));
            knob.paintEntireComponent (g, true);
            return image;
        }

        quorlin::test::EditorTestProcessor processor;
        quorlin::test::TestEditor editor { processor };
        // The range is declared before the knob, which is given its address, so the range outlives
        // the knob.
        hvk::ParameterRangePower range = makeGainRange();
        juce::ValueTree params { "params" };
        hvk::hvKnob2 knob { "gain:" };
    };
} // namespace

TEST (hvKnob2, RendersAt50PixelsEnabledAndDisabledInBothSchemes)
{
    for (const auto* scheme : { "dark", "bright" })
    {
        for (const bool enabled : { true, false })
        {
            KnobInEditor shown (scheme);
            shown.knob.setEnabled (enabled);

            // Each of the four renders has its own reference image, named from scheme and state,
            // for example "knob2-bright-disabled".
            const auto name = juce::String ("knob2-") + scheme + (enabled ? "-enabled" : "-disabled");
            EXPECT_TRUE (testsupport::matchesReference (shown.render(), testsupport::referenceFolder ("framework/gui"), name));
        }
    }
}

TEST (hvKnob2, HidesItsValueBelow31PixelsAndItsUnitAtADialOf24OrLess)
{
    struct Case
    {
        int width, height;
        bool valueShown;
    };

    // The smaller side decides: 31 by 60 keeps the value, while 60 by 30 loses it.
    const Case cases[] = { { 50, 50, true }, { 31, 60, true }, { 60, 30, false }, { 30, 30, false } };

    for (const auto& c : cases)
    {
        KnobInEditor shown ("dark");
        shown.knob.setSize (c.width, c.height);
        EXPECT_EQ (shown.knob.valueLabel.isVisible(), c.valueShown) << c.width << "x" << c.height;
    }

    // The unit is the only text the dial draws inside its ring: compare the
    // ring's inside with and without a unit at q = 24 (30 px) and q = 25 (31 px).
    for (const int size : { 30, 31 })
    {
        KnobInEditor withUnit ("dark");
        KnobInEditor withoutUnit ("dark");
        withUnit.knob.setSize (size, size);
        withoutUnit.knob.setSize (size, size);
        // Clearing the unit gives the render to compare with. At 30 px both images must be
        // identical, and at 31 px at least one pixel must differ.
        withoutUnit.knob.unitText = {};

        const bool differs = testsupport::largestChannelDifference (withUnit.render(), withoutUnit.render()) > 0;
        EXPECT_EQ (differs, size == 31) << size << " px";
    }
}
