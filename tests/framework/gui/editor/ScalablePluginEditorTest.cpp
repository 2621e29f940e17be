/*
 * Tests hvk::ScalablePluginEditor, a wrapper that owns one inner editor and scales it by a
 * guiscale setting. That setting is the process-wide one or, for a per-instance wrapper, the
 * processor's own guiscaleinst. The wrapper sizes itself to the inner editor's 600 x 250 design
 * times the scale and follows setting changes at once. When the host imposes another size, it
 * keeps that size and fits the inner editor whole and centred, never above the setting's scale.
 * Helpers read the scale back from the inner editor's transform and check where it shows. Other
 * cases cover host scale factors, LV2 size requests, repeated writes and missing or zero-sized
 * inner editors.
 */
#include "framework/gui/EditorTestSupport.h"

#include "gui/editor/ScalablePluginEditor.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <memory>

using quorlin::test::EditorTestProcessor;
using quorlin::test::TestEditor;

namespace
{
    /** Counts the wrapper's resizes. */
    struct CountingWrapper : public hvk::ScalablePluginEditor
    {
        using hvk::ScalablePluginEditor::ScalablePluginEditor;

        void resized() override
        {
            // Counted so tests can show that a change caused no relayout.
            ++resizes;
            hvk::ScalablePluginEditor::resized();
        }

        int resizes = 0;
    };

    std::unique_ptr<CountingWrapper> makeWrapper (EditorTestProcessor& processor, bool perInstance)
    {
        // The wrapper takes ownership of a fresh TestEditor on the same processor; perInstance
        // picks which setting it follows.
        return std::make_unique<CountingWrapper> (processor, std::make_unique<TestEditor> (processor), perInstance);
    }

    float innerScale (const hvk::ScalablePluginEditor& wrapper)
    {
        // mat00 is the transform's x scale, which equals the scale while the transform has no
        // rotation or shear.
        return wrapper.innerEditor->getTransform().mat00;
    }

    /** Where the inner editor shows, in the wrapper's coordinates. */
    juce::Rectangle<float> innerArea (const hvk::ScalablePluginEditor& wrapper)
    {
        // Maps the inner editor's own bounds through its transform into the wrapper's coordinates.
        return wrapper.getLocalArea (wrapper.innerEditor.get(), wrapper.innerEditor->getLocalBounds().toFloat());
    }

    /** Whether the inner editor shows whole, with the design's aspect, and
        centred in the wrapper (to within one of its own pixels); says why not. */
    testing::AssertionResult showsWholeAndCentred (const hvk::ScalablePluginEditor& wrapper)
    {
        const auto inner = innerArea (wrapper);
        const auto outer = wrapper.getLocalBounds().toFloat();
        // One inner pixel in wrapper units, plus a little slack for rounding.
        const auto pixel = innerScale (wrapper) + 0.01f;
        const auto description = "inner " + inner.toString() + " in " + outer.toString();

        // The 0.01 margin absorbs float rounding at the edges.
        if (! outer.expanded (0.01f).contains (inner))
            return testing::AssertionFailure() << description << ": cropped";
        // 600 / 250 = 2.4 is the design's aspect.
        if (std::abs (inner.getWidth() / inner.getHeight() - 600.0f / 250.0f) > 0.001f)
            return testing::AssertionFailure() << description << ": another aspect";
        // The left and right margins, then the top and bottom margins, may differ by up to two
        // inner pixels.
        if (std::abs ((inner.getX() - outer.getX()) - (outer.getRight() - inner.getRight())) > 2.0f * pixel
            || std::abs ((inner.getY() - outer.getY()) - (outer.getBottom() - inner.getBottom())) > 2.0f * pixel)
            return testing::AssertionFailure() << description << ": off centre";
        return testing::AssertionSuccess();
    }
} // namespace

TEST (ScalablePluginEditor, ScaleSettingGivesWrapperSizeAndInnerScale)
{
    struct Case
    {
        juce::var percent;
        int width, height;
        float innerScale;
    };

    // 25 and 800 are taken, as is a numeric string, but 20 and 900 are not. Any value refused,
    // missing, non-numeric or not finite gives 100 %.
    const Case cases[] = {
        { 125, 750, 313, 1.25f }, // 312.5 rounds up; the smaller of 750 / 600 and 313 / 250, which is the scale
        { 100, 600, 250, 1.0f },
        { 0, 600, 250, 1.0f },
        { 20, 600, 250, 1.0f },
        { 900, 600, 250, 1.0f },
        { 25, 150, 63, 0.25f },
        { 800, 4800, 2000, 8.0f },
        { "150", 900, 375, 1.5f }, // as the settings file gives it back
        { "nan", 600, 250, 1.0f },
        { "abc", 600, 250, 1.0f },
        { std::numeric_limits<double>::quiet_NaN(), 600, 250, 1.0f },
        { std::numeric_limits<double>::infinity(), 600, 250, 1.0f },
        { -150, 600, 250, 1.0f },
        { 1.0e30, 600, 250, 1.0f },
        { juce::var(), 600, 250, 1.0f }, // missing
    };

    EditorTestProcessor processor;
    // One wrapper stays open through every case, so each case also checks the change from the case
    // before it.
    auto openWrapper = makeWrapper (processor, false);

    for (const auto& c : cases)
    {
        if (c.percent.isVoid())
            processor.globalParamsTree.removeProperty (hvk::id::guiscale, nullptr);
        else
            processor.globalParamsTree.setProperty (hvk::id::guiscale, c.percent, nullptr);

        // An open wrapper follows the change at once; a new one starts with it.
        const auto freshWrapper = makeWrapper (processor, false);
        for (const auto* wrapper : { openWrapper.get(), freshWrapper.get() })
        {
            EXPECT_EQ (wrapper->getWidth(), c.width) << c.percent.toString();
            EXPECT_EQ (wrapper->getHeight(), c.height) << c.percent.toString();
            EXPECT_NEAR (innerScale (*wrapper), c.innerScale, 1.0e-5f) << c.percent.toString();
        }
    }
}

TEST (ScalablePluginEditor, TheSameScaleWrittenAgainResizesNothing)
{
    EditorTestProcessor processor;
    processor.globalParamsTree.setProperty (hvk::id::guiscale, 125, nullptr);
    auto wrapper = makeWrapper (processor, false);
    const auto resizes = wrapper->resizes;

    // A string and a double of the same number count as the value already in force.
    processor.globalParamsTree.setProperty (hvk::id::guiscale, "125", nullptr);
    processor.globalParamsTree.setProperty (hvk::id::guiscale, 125.0, nullptr);
    // A timer tick, the other path that can resize, must not resize either.
    wrapper->timerCallback();

    EXPECT_EQ (wrapper->resizes, resizes);
    EXPECT_EQ (wrapper->getWidth(), 750);
}

TEST (ScalablePluginEditor, AnLv2EditorAsksItsHostForItsSizeOnceMoreWhenFirstDrawn)
{
    // JUCE's LV2 wrapper passes each change of the editor's size on to the
    // host, as it hears of it through a component listener.
    struct SizeRequests : juce::ComponentListener
    {
        void componentMovedOrResized (juce::Component& component, bool, bool wasResized) override
        {
            // Only size changes count as requests; moves are ignored.
            if (wasResized)
                sizes.add (component.getBounds().getBottomRight().toString());
        }
        juce::StringArray sizes;
    };

    struct Case
    {
        juce::AudioProcessor::WrapperType format;
        bool sizedByHostFirst;
        juce::StringArray requests;
    };

    // An LV2 editor the host has not sized shrinks by one pixel and grows back once, so the host
    // hears its size again. One the host has sized asks for nothing, and neither does a VST3
    // editor.
    const Case cases[] = {
        { juce::AudioProcessor::wrapperType_LV2, false, { "599, 250", "600, 250" } },
        { juce::AudioProcessor::wrapperType_LV2, true, {} },
        { juce::AudioProcessor::wrapperType_VST3, false, {} },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::AudioProcessor::getWrapperTypeDescription (c.format) + juce::String (c.sizedByHostFirst ? ", sized by the host" : ""));
        // The wrapper type is taken when the processor is built, so it is set just before and
        // reset straight after, leaving later processors undefined.
        juce::AudioProcessor::setTypeOfNextNewPlugin (c.format);
        EditorTestProcessor processor;
        juce::AudioProcessor::setTypeOfNextNewPlugin (juce::AudioProcessor::wrapperType_Undefined);
        processor.globalParamsTree.setProperty (hvk::id::guiscale, 100, nullptr);

        auto wrapper = makeWrapper (processor, false);
        if (c.sizedByHostFirst)
            wrapper->setSize (750, 313);
        const auto sizeBefore = wrapper->getBounds();

        SizeRequests host;
        wrapper->addComponentListener (&host);
        // Drawn twice, yet the size must be asked for only once.
        for (int drawing = 0; drawing < 2; ++drawing)
            wrapper->createComponentSnapshot (wrapper->getLocalBounds());
        // Lets posted messages run, so a request made asynchronously is counted too.
        juce::MessageManager::getInstance()->runDispatchLoopUntil (50);
        wrapper->removeComponentListener (&host);

        EXPECT_EQ (host.sizes.joinIntoString (" then "), c.requests.joinIntoString (" then "));
        EXPECT_EQ (wrapper->getBounds(), sizeBefore);
    }
}

TEST (ScalablePluginEditor, PerInstanceWrapperFollowsOnlyItsOwnInstanceSetting)
{
    EditorTestProcessor processor, otherProcessor;
    auto perInstance = makeWrapper (processor, true);
    auto global = makeWrapper (processor, false);
    auto otherPerInstance = makeWrapper (otherProcessor, true);

    // The per-instance wrapper ignores the global 200 %.
    processor.globalParamsTree.setProperty (hvk::id::guiscale, 200, nullptr);
    EXPECT_EQ (perInstance->getWidth(), 600);
    EXPECT_EQ (global->getWidth(), 1200);

    // Only this processor's per-instance wrapper follows it: 150 % gives 900 x 375.
    processor.paramsTree.setProperty (hvk::id::guiscaleinst, 150, nullptr);
    EXPECT_EQ (perInstance->getWidth(), 900);
    EXPECT_EQ (perInstance->getHeight(), 375);
    EXPECT_EQ (global->getWidth(), 1200);
    EXPECT_EQ (otherPerInstance->getWidth(), 600);
}

TEST (ScalablePluginEditor, HostScaleAndGuiScaleMultiply)
{
    EditorTestProcessor processor;
    processor.globalParamsTree.setProperty (hvk::id::guiscale, 150, nullptr);
    auto wrapper = makeWrapper (processor, false);

    // What a host wrapper does for a high-density display.
    wrapper->setScaleFactor (2.0f);

    // The host's 2 times the setting's 1.5 gives 3, so 600 x 250 shows as 1800 x 750 pixels.
    const auto onScreen = wrapper->innerEditor->getScreenBounds();
    EXPECT_EQ (onScreen.getWidth(), 600 * 3);
    EXPECT_EQ (onScreen.getHeight(), 250 * 3);
}

TEST (ScalablePluginEditor, NoOrUnsizedInnerEditorNeverDividesByZero)
{
    EditorTestProcessor processor;
    processor.globalParamsTree.setProperty (hvk::id::guiscale, 200, nullptr);

    hvk::ScalablePluginEditor empty (processor, nullptr, false);
    // With no inner editor the wrapper stays 0 wide and names no parameter.
    EXPECT_EQ (empty.getWidth(), 0);
    EXPECT_EQ (empty.getControlParameterIndex (empty), -1);

    auto unsized = std::make_unique<TestEditor> (processor);
    unsized->setSize (0, 0);
    hvk::ScalablePluginEditor wrapper (processor, std::move (unsized), false);
    wrapper.setSize (300, 200);
    // A 0 x 0 inner editor must not make the fit divide by zero when the wrapper is sized and
    // ticked.
    wrapper.timerCallback();

    EXPECT_TRUE (std::isfinite (innerScale (wrapper)));
}

TEST (ScalablePluginEditor, ControlParameterIndexIsTheInnerEditorsAnswer)
{
    EditorTestProcessor processor;
    auto wrapper = makeWrapper (processor, false);

    juce::Component knob;
    knob.getProperties().set (hvk::id::parameterid, 4);
    // The knob sits in the inner editor, and the wrapper passes the question on to it.
    wrapper->innerEditor->addAndMakeVisible (knob);

    EXPECT_EQ (wrapper->getControlParameterIndex (knob), 4);
}

TEST (ScalablePluginEditor, AnySizeTheHostGivesShowsTheWholeEditorCentredAtMostAtItsScale)
{
    struct Case
    {
        int percent;
        int width, height;
        float innerScale; // the setting's where it fits, else what fits
    };

    // The scale is the smallest of the setting, width / 600 and height / 250. So 200 % in 800 x
    // 600 gives 800 / 600, about 1.33, and 3 x 1 gives 1 / 250 because 3 / 600 is larger.
    const Case cases[] = {
        { 100, 1200, 500, 1.0f },           // the same aspect, larger
        { 100, 300, 125, 0.5f },            // the same aspect, smaller
        { 150, 750, 313, 1.25f },           // jalv.qt5's window at 125 % after 150 %
        { 125, 1400, 450, 1.25f },          // wider
        { 125, 800, 600, 1.25f },           // taller
        { 200, 800, 600, 800.0f / 600.0f }, // taller, narrower than the scale
        { 100, 500, 300, 500.0f / 600.0f }, // smaller both ways
        { 150, 1400, 300, 300.0f / 250.0f },
        { 100, 3, 1, 1.0f / 250.0f },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String (c.percent) + " % in " + juce::String (c.width) + " x " + juce::String (c.height));
        EditorTestProcessor processor;
        processor.globalParamsTree.setProperty (hvk::id::guiscale, c.percent, nullptr);
        auto wrapper = makeWrapper (processor, false);

        wrapper->setSize (c.width, c.height);

        EXPECT_EQ (wrapper->getBounds(), juce::Rectangle<int> (c.width, c.height)) << "the host's size stays";
        EXPECT_NEAR (innerScale (*wrapper), c.innerScale, 1.0e-5f);
        EXPECT_TRUE (showsWholeAndCentred (*wrapper));

        // The timer's second sizing keeps the host's size too.
        wrapper->timerCallback();
        EXPECT_EQ (wrapper->getBounds(), juce::Rectangle<int> (c.width, c.height));
        EXPECT_EQ (processor.globalParamsTree[hvk::id::guiscale], juce::var (c.percent)) << "a host's size is no setting";
    }
}

TEST (ScalablePluginEditor, AScaleMadeSmallerTakesEffectWhereTheHostKeepsItsLargerWindow)
{
    // What an LV2 host with a GTK window does: it grows for a request but
    // keeps its size when asked for less, and gives that size to the
    // plug-in's window again.
    struct Case
    {
        int before, after;
        juce::String askedFor;
        float innerScale;
    };

    // In the first case the host holds 900 x 375 from 150 %. At 100 % the wrapper asks for 600 x
    // 250, is given 900 x 375 back, and shows the editor at 1.0, centred.
    const Case cases[] = {
        { 150, 100, "600, 250", 1.0f },
        { 200, 150, "900, 375", 1.5f },
        { 100, 150, "900, 375", 1.5f }, // growing, where the host follows
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String (c.before) + " % then " + juce::String (c.after) + " %");
        EditorTestProcessor processor;
        processor.globalParamsTree.setProperty (hvk::id::guiscale, 125, nullptr);
        auto wrapper = makeWrapper (processor, false);

        // The host has sized the window once (a saved size), then follows
        // the first change of the scale.
        wrapper->setSize (700, 300);
        // The host follows this request, so hostSize is the size for the earlier scale, for
        // example 900 x 375 at 150 %.
        processor.globalParamsTree.setProperty (hvk::id::guiscale, c.before, nullptr);
        const auto hostSize = wrapper->getBounds();

        processor.globalParamsTree.setProperty (hvk::id::guiscale, c.after, nullptr);
        EXPECT_EQ (wrapper->getBounds().getBottomRight().toString(), c.askedFor) << "what the wrapper asks the host for";

        // A host that keeps its window gives its size back.
        if (c.after < c.before)
        {
            // The host refuses the smaller size and sets its own again; the tick that follows must
            // keep it rather than ask again.
            wrapper->setBounds (hostSize);
            wrapper->timerCallback();
            EXPECT_EQ (wrapper->getBounds(), hostSize);
        }

        EXPECT_NEAR (innerScale (*wrapper), c.innerScale, 1.0e-5f) << "the scale in effect";
        EXPECT_TRUE (showsWholeAndCentred (*wrapper));
        EXPECT_EQ (processor.globalParamsTree[hvk::id::guiscale], juce::var (c.after));
    }
}

TEST (ScalablePluginEditor, ANewScaleTakesEffectWhenTheHostAlreadyGaveItsSize)
{
    // The window kept at 150 % shows the editor at 100 %; 150 % again asks
    // for the size the window has, so no resize follows.
    EditorTestProcessor processor;
    processor.globalParamsTree.setProperty (hvk::id::guiscale, 100, nullptr);
    auto wrapper = makeWrapper (processor, false);
    wrapper->setSize (900, 375);
    ASSERT_NEAR (innerScale (*wrapper), 1.0f, 1.0e-5f);
    const auto resizes = wrapper->resizes;

    // At 150 % the wrapper would ask for 900 x 375, which the window already is, so no resize
    // follows; the scale must still change to 1.5, since 900 / 600 and 375 / 250 both allow it.
    processor.globalParamsTree.setProperty (hvk::id::guiscale, 150, nullptr);

    EXPECT_EQ (wrapper->resizes, resizes);
    EXPECT_NEAR (innerScale (*wrapper), 1.5f, 1.0e-5f);
    EXPECT_TRUE (showsWholeAndCentred (*wrapper));
}
