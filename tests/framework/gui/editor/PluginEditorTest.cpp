/*
 * Tests hvk::PluginEditor through TestEditor on an EditorTestProcessor. One group covers the
 * look-and-feel and embedded typefaces that all open editors share and that go away with the last
 * one, plus the per-processor count of open editors. Another covers the colour scheme, redraw rate
 * and tooltip settings read from the process-wide settings tree. The timer's handling of undo
 * steps is checked through UndoSession, which ticks it by hand so that a step closes only after a
 * pause. Further tests cover the walk that finds a control's parameter index, the build-info text
 * and how hvk::PluginComponent reaches its owning editor.
 */
#include "framework/gui/EditorTestSupport.h"

#include "core/AppDataFolder.h"
#include "gui/look/LookNFeel.h"
#include "gui/look/PluginComponent.h"
#include "support/FocusedWindow.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>

using quorlin::test::EditorTestProcessor;
using quorlin::test::TestEditor;

namespace
{
    // True only while an editor lives: the shared look-and-feel exists and JUCE's default points
    // at it.
    bool defaultIsShared()
    {
        return hvk::PluginEditor::sharedLookAndFeel != nullptr
               && &juce::LookAndFeel::getDefaultLookAndFeel() == hvk::PluginEditor::sharedLookAndFeel;
    }

    // True once JUCE's default look-and-feel is no longer an hvk::LookNFeel, that is, after the
    // shared one has been taken down.
    bool defaultIsJucesOwn()
    {
        return dynamic_cast<hvk::LookNFeel*> (&juce::LookAndFeel::getDefaultLookAndFeel()) == nullptr;
    }

    // Counts direct children only, so a tooltip window placed deeper in the tree would not be
    // seen.
    int countTooltipWindows (const juce::Component& editor)
    {
        int count = 0;
        for (auto* child : editor.getChildren())
            count += dynamic_cast<juce::TooltipWindow*> (child) != nullptr ? 1 : 0;
        return count;
    }

    /** Sets the current modifier keys for the length of a test step. */
    struct ScopedModifiers
    {
        explicit ScopedModifiers (int flags) { juce::ModifierKeys::currentModifiers = juce::ModifierKeys (flags); }
        // Resets to no modifiers rather than to the earlier flags, so nesting two of these does
        // not restore the outer set.
        ~ScopedModifiers() { juce::ModifierKeys::currentModifiers = juce::ModifierKeys(); }
    };
} // namespace

TEST (PluginEditor, EditorsOpenAndTheSharedLookAndFeelFollowEveryOrderOfOpeningAndClosing)
{
    // Which of two editors closes first must not matter.
    for (const bool firstClosesFirst : { true, false })
    {
        EditorTestProcessor processor;
        EXPECT_EQ (processor.editorsOpen(), 0);

        auto first = std::make_unique<TestEditor> (processor);
        EXPECT_EQ (processor.editorsOpen(), 1);
        // Kept so the second editor can be shown to reuse it rather than replace it.
        const auto* shared = hvk::PluginEditor::sharedLookAndFeel;
        ASSERT_NE (shared, nullptr);
        EXPECT_TRUE (defaultIsShared());

        auto second = std::make_unique<TestEditor> (processor);
        EXPECT_EQ (processor.editorsOpen(), 2);
        EXPECT_EQ (hvk::PluginEditor::sharedLookAndFeel, shared);

        (firstClosesFirst ? first : second).reset();
        EXPECT_EQ (processor.editorsOpen(), 1);
        EXPECT_EQ (hvk::PluginEditor::sharedLookAndFeel, shared);
        EXPECT_TRUE (defaultIsShared());

        (firstClosesFirst ? second : first).reset();
        EXPECT_EQ (processor.editorsOpen(), 0);
        // Closing the last editor stores 0 as an int in the processor's own tree.
        EXPECT_TRUE (processor.paramsTree[hvk::id::editorsopen].isInt());
        EXPECT_EQ (hvk::PluginEditor::sharedLookAndFeel, nullptr);
        // openEditorCount spans every processor, unlike editorsOpen(), which counts one.
        EXPECT_EQ (hvk::PluginEditor::openEditorCount.load(), 0);
        EXPECT_TRUE (defaultIsJucesOwn());
    }
}

TEST (PluginEditor, DefaultFontsDrawWithTheEmbeddedFacesExactlyWhileAnEditorLives)
{
    // Font (13) stands for every widget that asks for no family: JUCE caches
    // what it resolved, so this fails unless the cache is cleared both ways.
    const auto resolve = [] (const juce::Font& font) { return font.getTypefacePtr(); };
    const auto before = resolve (juce::Font (13.0f));

    for (int round = 0; round < 2; ++round) // a second first editor after the last one closed
    {
        EditorTestProcessor processor;
        auto editor = std::make_unique<TestEditor> (processor);
        const auto* shared = hvk::PluginEditor::sharedLookAndFeel;
        // Both embedded faces are loaded by the time the first editor is built.
        ASSERT_NE (shared->regularTypeface, nullptr);
        ASSERT_NE (shared->boldTypeface, nullptr);

        // While an editor lives, a font asking for no family resolves to the embedded regular
        // face, and its bold variant to the embedded bold face.
        EXPECT_EQ (resolve (juce::Font (13.0f)), shared->regularTypeface);
        EXPECT_EQ (resolve (juce::Font (13.0f, juce::Font::bold)), shared->boldTypeface);
        const auto embeddedName = shared->regularTypeface->getName();

        editor.reset();
        const auto after = resolve (juce::Font (13.0f));
        ASSERT_NE (after, nullptr);
        // After closing, the same request resolves to a face other than the embedded one, namely
        // the face that resolved before any editor opened.
        EXPECT_NE (after->getName(), embeddedName);
        EXPECT_EQ (after->getName(), before->getName());
    }
}

TEST (PluginEditor, EditorsOfSeveralInstancesShareOneLookAndFeelAndCountPerInstance)
{
    EditorTestProcessor processorA, processorB;

    auto editorA = std::make_unique<TestEditor> (processorA);
    const auto* shared = hvk::PluginEditor::sharedLookAndFeel;
    auto editorB = std::make_unique<TestEditor> (processorB);

    EXPECT_EQ (hvk::PluginEditor::sharedLookAndFeel, shared);
    // Each processor counts only its own editors, while both share the one look-and-feel.
    EXPECT_EQ (processorA.editorsOpen(), 1);
    EXPECT_EQ (processorB.editorsOpen(), 1);

    editorA.reset();
    EXPECT_EQ (hvk::PluginEditor::sharedLookAndFeel, shared);
    EXPECT_EQ (processorA.editorsOpen(), 0);

    editorB.reset();
    EXPECT_EQ (hvk::PluginEditor::sharedLookAndFeel, nullptr);
    EXPECT_TRUE (defaultIsJucesOwn());
}

TEST (PluginEditor, AnEditorClosingWhileTheCountIsAlreadyZeroLeavesZero)
{
    EditorTestProcessor processor;
    auto editor = std::make_unique<TestEditor> (processor);

    // Forces the stored count to zero behind the editor's back; the editor's close must then leave
    // it at 0, not push it below.
    processor.paramsTree.setProperty (hvk::id::editorsopen, 0, nullptr);
    editor.reset();

    EXPECT_EQ (processor.paramsTree[hvk::id::editorsopen], juce::var (0));
    EXPECT_TRUE (processor.paramsTree[hvk::id::editorsopen].isInt());
}

TEST (PluginEditor, TheFirstEditorSetsProcessWideSettingsThatOutliveIt)
{
    EditorTestProcessor processor;
    std::make_unique<TestEditor> (processor).reset();

    // Checked after the editor is gone: these settings stay as the first editor set them.
    EXPECT_EQ (juce::MouseEvent::getDoubleClickTimeout(), 300);
    EXPECT_EQ (juce::Font::getDefaultMinimumHorizontalScaleFactor(), 1.0f);
}

TEST (PluginEditor, ColoursComeFromTheSettingsSchemeAndTheLastEditorBuiltSetsTheMenus)
{
    // The scheme is an XML file in the app data ColorSchemes folder, named by guicolorscheme
    // without its .xml ending.
    const auto schemeFile = hvk::getAppDataSubfolder ("ColorSchemes").getChildFile ("menutest.xml");
    ASSERT_TRUE (schemeFile.replaceWithText ("<colorscheme>"
                                             "<color id=\"popuptext\" r=\"200\" g=\"0\" b=\"0\" a=\"255\"/>"
                                             "<color id=\"tooltipbackground\" r=\"0\" g=\"0\" b=\"200\" a=\"255\"/>"
                                             "</colorscheme>"));

    EditorTestProcessor processor;
    processor.globalParamsTree.setProperty (hvk::id::guicolorscheme, "menutest", nullptr);

    const auto menuColour = [] (int colourId) { return hvk::PluginEditor::sharedLookAndFeel->findColour (colourId).getARGB(); };

    TestEditor schemed (processor);
    // The file's r=200 g=0 b=0 a=255 packs to ARGB 0xFFC80000.
    EXPECT_EQ (schemed.getColor ("popuptext"), 0xFFC80000u);
    EXPECT_EQ (schemed.getColor ("textmain"), 0xFF141414u); // not in the file: the default stays
    // The scheme's popup text colour also drives the menu's normal, highlighted and header text.
    EXPECT_EQ (menuColour (juce::PopupMenu::textColourId), 0xFFC80000u);
    EXPECT_EQ (menuColour (juce::PopupMenu::highlightedTextColourId), 0xFFC80000u);
    EXPECT_EQ (menuColour (juce::PopupMenu::headerTextColourId), 0xFFC80000u);
    EXPECT_EQ (menuColour (juce::PopupMenu::highlightedBackgroundColourId), 0xFF7FBF7Fu);
    EXPECT_EQ (menuColour (juce::PopupMenu::backgroundColourId), 0xFCFFFFFFu);
    // tooltipbackground with r=0 g=0 b=200 packs to 0xFF0000C8.
    EXPECT_EQ (menuColour (hvk::LookNFeel::tooltipBackgroundColourId), 0xFF0000C8u);
    EXPECT_EQ (menuColour (hvk::LookNFeel::tooltipTextColourId), 0xFF000000u);

    // A scheme that does not exist leaves the defaults, which the editor built
    // last then sets for every open editor.
    processor.globalParamsTree.setProperty (hvk::id::guicolorscheme, "nosuchscheme", nullptr);
    TestEditor plain (processor);
    EXPECT_EQ (plain.getColor ("popuptext"), 0xFF000000u);
    EXPECT_EQ (menuColour (juce::PopupMenu::textColourId), 0xFF000000u);
    EXPECT_EQ (menuColour (hvk::LookNFeel::tooltipBackgroundColourId), 0xFFFFE8BEu);
    // Colours an editor has already read stay with it; only the shared menu colours follow the
    // editor built later.
    EXPECT_EQ (schemed.getColor ("popuptext"), 0xFFC80000u);

    processor.globalParamsTree.removeProperty (hvk::id::guicolorscheme, nullptr);
    // Removes the setting and the file so later tests see the default colours.
    schemeFile.deleteFile();
}

TEST (PluginEditor, RedrawRateSetsTheTimerPeriod)
{
    struct Case
    {
        juce::var rate;
        int periodMs;
    };

    // The period is 1000 divided by the rate in Hz, truncated, so 30 gives 33. Both 250 and 1000
    // give 4 ms, and a numeric string such as "30" is read as its number. A missing, non-numeric
    // or negative rate gives 1000 ms, and so does 0.5, which does not give 2000.
    const Case cases[] = {
        { 30, 33 },
        { 250, 4 },
        { 1000, 4 },
        { 0.5, 1000 },
        { juce::var(), 1000 }, // missing
        { "nan", 1000 },       // the settings file holds text
        { "abc", 1000 },
        { "30", 33 },
        { -40, 1000 },
    };

    EditorTestProcessor processor;
    TestEditor editor (processor);

    for (const auto& c : cases)
    {
        if (c.rate.isVoid())
            processor.globalParamsTree.removeProperty (hvk::id::guirate, nullptr);
        else
            processor.globalParamsTree.setProperty (hvk::id::guirate, c.rate, nullptr);

        // The open editor picks up each change without being rebuilt.
        EXPECT_EQ (editor.getTimerInterval(), c.periodMs) << c.rate.toString();

        // A new editor takes the setting as it stands.
        TestEditor another (processor);
        EXPECT_EQ (another.getTimerInterval(), c.periodMs) << c.rate.toString();
    }
}

TEST (PluginEditor, TooltipWindowExistsExactlyWhileTooltipsAreOn)
{
    EditorTestProcessor processor;
    processor.globalParamsTree.setProperty (hvk::id::tooltips, true, nullptr);

    TestEditor editor (processor);
    EXPECT_EQ (countTooltipWindows (editor), 1);

    processor.globalParamsTree.setProperty (hvk::id::tooltips, false, nullptr);
    // The string "1" counts as on; going false, then "1", then true must leave one window, not
    // stack a second.
    processor.globalParamsTree.setProperty (hvk::id::tooltips, "1", nullptr); // as the settings file gives it back
    processor.globalParamsTree.setProperty (hvk::id::tooltips, true, nullptr);
    EXPECT_EQ (countTooltipWindows (editor), 1);
    EXPECT_NE (editor.tooltipWindow, nullptr);

    processor.globalParamsTree.setProperty (hvk::id::tooltips, false, nullptr);
    // Turning tooltips off deletes the window and clears the pointer.
    EXPECT_EQ (countTooltipWindows (editor), 0);
    EXPECT_EQ (editor.tooltipWindow, nullptr);
}

//==============================================================================
namespace
{
    /** Drives an editor's timer by hand at its real period, with edits and
        mouse state in between, and counts the undo steps that result. */
    struct UndoSession
    {
        UndoSession()
        {
            // Settings are shared by the process: take the product's default rate, 33 ms ticks.
            processor.globalParamsTree.setProperty (hvk::id::guirate, 30, nullptr);
        }

        EditorTestProcessor processor;
        TestEditor editor { processor };
        int nextValue = 1;

        // Read on every pass of run, which at 30 Hz gives 33 ms.
        int periodMs() const { return editor.getTimerInterval(); }

        /** Lets `ms` of timer ticks pass, calling `each` before every tick. */
        void run (int ms, const std::function<void (int elapsedMs)>& each = {})
        {
            // Ticks fall at 0, 33, 66 ms and so on while below ms, so run (600) makes 19 ticks,
            // which is 627 ms of timer time.
            for (int elapsed = 0; elapsed < ms; elapsed += periodMs())
            {
                if (each)
                    each (elapsed);
                // Called directly instead of waiting for the real timer, so a session runs at once
                // and in a fixed order.
                editor.timerCallback();
            }
        }

        // Each edit passes a value not used before in this session.
        void edit() { processor.edit (nextValue++); }

        /** A wheel notch over a control deep inside the editor, through a real window. */
        void wheel()
        {
            // The panel, control and window are built on the first wheel only; later calls reuse
            // them.
            if (window == nullptr)
            {
                panel.setBounds (100, 50, 200, 100);
                panel.addAndMakeVisible (control);
                control.setBounds (10, 10, 50, 50);
                editor.addAndMakeVisible (panel);
                window = std::make_unique<hvk::test::FocusedWindow> (editor);
            }

            window->turnWheel (control);
        }

        juce::Component panel, control;
        std::unique_ptr<hvk::test::FocusedWindow> window;
    };
} // namespace

TEST (PluginEditor, UndoStepsCloseOnlyWhenTheUserPauses)
{
    struct Scenario
    {
        const char* name;
        std::function<void (UndoSession&)> play;
        int steps;
    };

    const Scenario scenarios[] = {
        { "a three-second drag with the button held",
          [] (UndoSession& s) {
              // The button stays held for the whole run, so the pause countdown never closes the
              // step.
              ScopedModifiers held (juce::ModifierKeys::leftButtonModifier);
              s.run (3000, [&] (int) { s.edit(); });
          },
          1 },
        { "wheel events every 100 ms for two seconds",
          [] (UndoSession& s) {
              // Starts at -100 so the first tick wheels. With 33 ms ticks the later wheels fall at
              // 132 and 264 ms and so on, never leaving a gap near 500 ms.
              int lastWheelMs = -100;
              s.run (2000, [&] (int elapsed) {
                  if (elapsed - lastWheelMs >= 100)
                  {
                      s.wheel();
                      s.edit();
                      lastWheelMs = elapsed;
                  }
              });
          },
          1 },
        { "two edits 600 ms apart",
          [] (UndoSession& s) {
              s.edit();
              // The 19 ticks pass the 500 ms countdown, so the second edit opens a new step.
              s.run (600);
              s.edit();
          },
          2 },
        { "two edits 200 ms apart",
          [] (UndoSession& s) {
              s.run (600);
              s.edit();
              // 200 ms is under the 500 ms countdown, so both edits share one step.
              s.run (200);
              s.edit();
          },
          1 },
        { "edits over two seconds while the product reports an edit in progress",
          [] (UndoSession& s) {
              // While editInProgress is set, the step is expected to stay open across the ticks.
              s.editor.editInProgress = true;
              s.run (2000, [&] (int elapsed) {
                  if (elapsed % 400 == 0)
                      s.edit();
              });
              s.editor.editInProgress = false;
          },
          1 },
    };

    for (const auto& scenario : scenarios)
    {
        UndoSession session;
        scenario.play (session);

        // A later edit after a long pause must start a step of its own.
        session.run (1000);
        session.edit();

        // Each scenario's own steps plus the one opened by the closing edit.
        EXPECT_EQ (session.processor.countUndoSteps(), scenario.steps + 1) << scenario.name;
    }
}

TEST (PluginEditor, AStepClosesAtTheFirstTickAfterTheButtonIsReleased)
{
    UndoSession session;
    {
        ScopedModifiers held (juce::ModifierKeys::leftButtonModifier);
        session.run (3000, [&] (int) { session.edit(); });
        // The step is still open at the moment the button is released.
        EXPECT_GT (session.processor.undoManager.getNumActionsInCurrentTransaction(), 0);
    }

    const auto framesBefore = session.editor.frames;
    // The first tick after release closes the step at once rather than waiting out the countdown,
    // which it then sets afresh to 500 ms; the tick still counts as a frame.
    session.editor.timerCallback();

    EXPECT_EQ (session.processor.undoManager.getNumActionsInCurrentTransaction(), 0);
    EXPECT_EQ (session.editor.undoCountdownMs, 500);
    EXPECT_EQ (session.editor.frames, framesBefore + 1);
}

//==============================================================================
TEST (PluginEditor, ControlParameterIndexWalksUpToTheFirstVisibleComponentThatNamesOne)
{
    EditorTestProcessor processor;
    TestEditor editor (processor);

    // editor > group (7) > hiddenPanel (no id, invisible) > knob (3), plain (no id)
    //        > hiddenGroup (5, invisible) > label (no id)
    juce::Component group, hiddenPanel, knob, plain, hiddenGroup, label;
    group.getProperties().set (hvk::id::parameterid, 7);
    knob.getProperties().set (hvk::id::parameterid, 3);
    hiddenGroup.getProperties().set (hvk::id::parameterid, 5);

    editor.addAndMakeVisible (group);
    group.addChildComponent (hiddenPanel);
    hiddenPanel.addAndMakeVisible (knob);
    hiddenPanel.addAndMakeVisible (plain);
    editor.addChildComponent (hiddenGroup);
    hiddenGroup.addAndMakeVisible (label);

    struct Case
    {
        juce::Component* component;
        int modifiers;
        int index;
    };

    // Alt without shift gives -1 whether or not the button is held, while shift, alone or with
    // alt, leaves the index found by the walk.
    const Case cases[] = {
        { &knob, 0, 3 },
        { &plain, 0, 7 },  // its invisible parent names none: the walk goes on above it
        { &label, 0, -1 }, // an invisible component's id does not count
        { &knob, juce::ModifierKeys::altModifier, -1 },
        { &knob, juce::ModifierKeys::altModifier | juce::ModifierKeys::leftButtonModifier, -1 },
        { &knob, juce::ModifierKeys::altModifier | juce::ModifierKeys::shiftModifier, 3 },
        { &knob, juce::ModifierKeys::shiftModifier, 3 },
    };

    for (const auto& c : cases)
    {
        ScopedModifiers keys (c.modifiers);
        EXPECT_EQ (editor.getControlParameterIndex (*c.component), c.index)
            << c.component->getProperties()[hvk::id::parameterid].toString() << " with modifiers " << c.modifiers;
    }
}

TEST (PluginEditor, BuildInfoNamesWrapperArchitectureSystemAndDate)
{
    struct Case
    {
        juce::AudioProcessor::WrapperType wrapper;
        const char* word;
    };

    const Case cases[] = {
        { juce::AudioProcessor::wrapperType_LV2, "lv2 " },
        { juce::AudioProcessor::wrapperType_VST3, "vst3 " },
        { juce::AudioProcessor::wrapperType_Standalone, "standalone " },
        { juce::AudioProcessor::wrapperType_Undefined, " " },
    };

    EditorTestProcessor processor;
    TestEditor editor (processor);
    // Formatted once; the build info ends with the compile date as yymmdd followed by a space.
    const auto date = juce::Time::getCompilationDate().formatted ("%y%m%d ");

    for (const auto& c : cases)
    {
        processor.paramsTree.setProperty (hvk::id::wrappertype, static_cast<int> (c.wrapper), nullptr);
        // The wrapper's word comes first, then architecture and system; an undefined wrapper
        // contributes only a space.
        EXPECT_EQ (editor.getBuildInfoText(), juce::String (c.word) + "x64 Linux " + date);
    }
}

//==============================================================================
namespace
{
    // Mixes hvk::PluginComponent into a plain component, with nothing overridden.
    struct TreeAwareComponent : public juce::Component,
                                public hvk::PluginComponent
    {
    };
} // namespace

TEST (PluginComponent, ReachesTheEditorItSitsInOnceItIsInOne)
{
    EditorTestProcessor processor;
    TestEditor editor (processor);

    juce::Component panel;
    TreeAwareComponent inner;
    juce::Component plainChild;
    panel.addAndMakeVisible (inner);
    inner.addAndMakeVisible (plainChild);

    // Not yet in an editor: nothing to reach, and the walk is tried again later.
    EXPECT_FALSE (inner.getChildTree (hvk::id::params).isValid());
    // Zero is what a colour lookup gives when no editor or colour is found.
    EXPECT_EQ (inner.getColor ("textmain"), 0u);
    EXPECT_EQ (hvk::findColor (&plainChild, "popuptext"), 0u);

    editor.addAndMakeVisible (panel);
    // Once the panel is added, the upward walk reaches the editor through the plain panel.
    EXPECT_EQ (inner.getOwnerEditor(), &editor);
    EXPECT_EQ (inner.getChildTree (hvk::id::params), processor.paramsTree);
    EXPECT_FALSE (inner.getChildTree ("nosuchnode").isValid());

    const auto popupText = editor.getColor ("popuptext");
    EXPECT_EQ (popupText, 0xFF000000u);
    EXPECT_EQ (inner.getColor ("popuptext"), popupText);
    // The second name is used when the first one is not in the scheme.
    EXPECT_EQ (inner.getColor ("nosuchcolour", "popuptext"), popupText);
    EXPECT_EQ (inner.getColor ("nosuchcolour"), 0u);
    // findColor works from plain components at any depth, and from the editor itself; a null
    // component gives 0.
    EXPECT_EQ (hvk::findColor (&plainChild, "popuptext"), popupText);
    EXPECT_EQ (hvk::findColor (&panel, "popuptext"), popupText);
    EXPECT_EQ (hvk::findColor (&editor, "popuptext"), popupText);
    EXPECT_EQ (hvk::findColor (nullptr, "popuptext"), 0u);
}
