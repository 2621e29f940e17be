// The frequency view inside an editor on the real processor: its mappings,
// the band editing by mouse, wheel and typed entry (values written and undo
// steps), the analyzer records it accepts and what it draws.
#include "framework/gui/EditorTestSupport.h"

#include "editor/BandCurve.h"
#include "editor/FrequencyView.h"
#include "processor/QuorlinAudioProcessor.h"
#include "processor/QuorlinIdentifiers.h"
#include "processor/QuorlinRanges.h"

#include "core/Identifiers.h"
#include "gui/widgets/BorderlessPopup.h"
#include "gui/look/ColorScheme.h"
#include "gui/widgets/PopupValueEditor.h"

#include "support/FocusedWindow.h"
#include "support/ReferenceImages.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>
#include <map>
#include <thread>

namespace
{
    constexpr int numBands = 11;
    // Band indices: the bands lie an octave apart, so index 6 is the 1 kHz band and 7 the 2 kHz
    // band.
    constexpr int band1k = 6;
    constexpr int band2k = 7;

    const juce::File shippedSchemes = juce::File (QUORLIN_SOURCE_DIR).getChildFile ("resources").getChildFile ("ColorSchemes");

    /** The view where the product's editor places it (75, 28, 525 by 222),
        in a shipped colour scheme, on a real processor. */
    struct ViewInEditor
    {
        explicit ViewInEditor (const juce::String& schemeName = "Bright")
        {
            editor.colorScheme = std::make_unique<hvk::ColorScheme> (shippedSchemes);
            // EXPECT rather than ASSERT: the view is still built if the scheme fails to load, so
            // later checks report their own failures too.
            EXPECT_TRUE (editor.colorScheme->loadScheme (schemeName)) << schemeName;

            view = std::make_unique<FrequencyView> (editor);
            editor.addAndMakeVisible (*view);
            view->setBounds (75, 28, 525, 222);
        }

        juce::UndoManager& undo() { return processor.undoManager; }
        juce::ValueTree eq() { return processor.pluginData.getChildWithName (hvk::id::eq); }

        // Reads the band's gain property from the eq child and converts the var to double; eq()
        // looks the child up again on every call.
        double gainOf (int band) { return eq()[*QuorlinIdentifiers::bandGainIds[static_cast<size_t> (band)]]; }

        void setGain (int band, double gain)
        {
            // No undo manager is passed, so setup writes leave no undo steps; the tests still
            // clear the history before each gesture.
            eq().setProperty (*QuorlinIdentifiers::bandGainIds[static_cast<size_t> (band)], gain, nullptr);
        }

        juce::Point<float> dot (int band) const { return view->bandPoint (band); }

        // The view is both the event and the originating component, and the mouse-down position
        // and time equal the event's, so each synthetic event looks like the start of its own
        // gesture.
        juce::MouseEvent event (juce::Point<float> position, juce::ModifierKeys mods = {}, int clicks = 1)
        {
            const auto now = juce::Time::getCurrentTime();
            return { juce::Desktop::getInstance().getMainMouseSource(), position, mods,
                     juce::MouseInputSource::defaultPressure, juce::MouseInputSource::defaultOrientation,
                     juce::MouseInputSource::defaultRotation, juce::MouseInputSource::defaultTiltX,
                     juce::MouseInputSource::defaultTiltY, view.get(), view.get(), now, position, now, clicks, false };
        }

        // Calls the handler directly, bypassing the window and its hit-testing; the left button is
        // held unless other modifiers are given.
        void press (juce::Point<float> at, juce::ModifierKeys mods = juce::ModifierKeys::leftButtonModifier, int clicks = 1)
        {
            view->mouseDown (event (at, mods, clicks));
        }

        void drag (juce::Point<float> to, juce::ModifierKeys mods = juce::ModifierKeys::leftButtonModifier)
        {
            view->mouseDrag (event (to, mods));
        }

        void release (juce::Point<float> at) { view->mouseUp (event (at)); }

        void wheel (juce::Point<float> at, float deltaY, juce::ModifierKeys mods = {}, bool reversed = false)
        {
            juce::MouseWheelDetails details {};
            details.deltaY = deltaY;
            details.isReversed = reversed;
            view->mouseWheelMove (event (at, mods), details);
        }

        /** The steps that undo can take back; the history is then empty. */
        int countUndoSteps()
        {
            // Closing the open transaction first makes edits still in it count as a step. The loop
            // really undoes everything, so afterwards the tree is back where the history began,
            // which the gesture test checks.
            undo().beginNewTransaction();
            int steps = 0;
            while (undo().undo())
                ++steps;
            return steps;
        }

        juce::Image render (float scale = 1.0f)
        {
            // A transparent ARGB image of the view's 525 by 222 size times the scale; the
            // transform lets the view paint in its own coordinates at any scale.
            juce::Image image (juce::Image::ARGB, juce::roundToInt (525.0f * scale), juce::roundToInt (222.0f * scale), true);
            juce::Graphics g (image);
            g.addTransform (juce::AffineTransform::scale (scale));
            view->paintEntireComponent (g, true);
            return image;
        }

        juce::ValueTree analyzerResult()
        {
            // Creates the analyzer result child if it is missing, without undo, so publish works
            // on a fresh processor.
            return processor.pluginData.getChildWithName (QuorlinIdentifiers::analyzer)
                .getOrCreateChildWithName (QuorlinIdentifiers::analyzerresult, nullptr);
        }

        void publish (const std::vector<hvk::SpectrumPoint>& points)
        {
            // The points go in as a raw byte block; the view reads whole records of the struct's
            // size from it, which the blob test checks at 16 bytes per record.
            analyzerResult().setProperty (hvk::id::vd, juce::var (points.data(), points.size() * sizeof (hvk::SpectrumPoint)), nullptr);
        }

        QuorlinAudioProcessor processor;
        quorlin::test::TestEditor editor { processor };
        std::unique_ptr<FrequencyView> view;
    };

    const auto shift = juce::ModifierKeys (juce::ModifierKeys::leftButtonModifier | juce::ModifierKeys::shiftModifier);
    const auto alt = juce::ModifierKeys (juce::ModifierKeys::leftButtonModifier | juce::ModifierKeys::altModifier);
    const auto ctrl = juce::ModifierKeys (juce::ModifierKeys::leftButtonModifier | juce::ModifierKeys::ctrlModifier);
    const auto shiftAlt = juce::ModifierKeys (shift.getRawFlags() | juce::ModifierKeys::altModifier);
    // Right button with Ctrl, the reset gesture for platforms where Alt-click is taken.
    const auto ctrlRight = juce::ModifierKeys (juce::ModifierKeys::rightButtonModifier | juce::ModifierKeys::ctrlModifier);
    const auto plainRight = juce::ModifierKeys (juce::ModifierKeys::rightButtonModifier);

    /** The view's pixel of the gain axis, to aim presses at a gain. */
    float gainPixel (ViewInEditor& v, float gain) { return v.view->bandGainAxis.valueToPixel (gain); }

    /** The same 16 points of the analyzer's usual shape: low end raised,
        falling off toward the top. */
    std::vector<hvk::SpectrumPoint> fixtureSpectrum (int count)
    {
        // Frequencies run logarithmically from 10 Hz at the first point to 22 kHz at the last;
        // levels start at 18 and fall as exp(-3 position), with a sin squared ripple of up to 4
        // added.
        std::vector<hvk::SpectrumPoint> points (static_cast<size_t> (count));

        for (int k = 0; k < count; ++k)
        {
            const double position = static_cast<double> (k) / (count - 1);
            const double frequency = 10.0 * std::pow (2200.0, position);
            const double level = 18.0 * std::exp (-3.0 * position) + 4.0 * std::sin (position * 40.0) * std::sin (position * 40.0);
            points[static_cast<size_t> (k)] = { frequency, static_cast<float> (level), 0u };
        }

        return points;
    }
} // namespace

//==============================================================================
TEST (FrequencyView, GainAndAnalyzerLevelsMapToPixelsOnSkewedAxes)
{
    // Height 222: both vertical axes run from 216.5 (bottom) to 6.5 (top).
    // Gains follow the range's 0.25 power: pixel = 216.5 - 210 ((g + 140) / 164)^4;
    // analyzer levels its square: pixel = 216.5 - 210 sqrt ((l + 0.5) / 32.5).
    ViewInEditor v;

    struct Case
    {
        double value;
        float pixel;
    };

    // Values beyond the range clamp: 40 dB maps to the top pixel 6.5, while -300 dB and NaN both
    // map to the bottom 216.5. Worked for 0 dB: (140 / 164)^4 = 0.531, and 216.5 - 210 * 0.531 =
    // 104.98.
    const Case gains[] = { { 24.0, 6.5f }, { 12.0, 61.540f }, { 0.0, 104.979f }, { -12.0, 138.574f }, { -48.0, 195.703f }, { -140.0, 216.5f }, { 40.0, 6.5f }, { -300.0, 216.5f }, { std::numeric_limits<double>::quiet_NaN(), 216.5f } };

    for (const auto& c : gains)
        EXPECT_NEAR (v.view->bandGainAxis.valueToPixel (c.value), c.pixel, 0.01f) << c.value << " dB";

    // Level 0 gives sqrt (0.5 / 32.5) = 0.124, and 216.5 - 26.05 = 190.45; levels above 32 clamp
    // to the top.
    const Case levels[] = { { -0.5, 216.5f }, { 0.0, 190.453f }, { 3.0, 147.585f }, { 12.0, 86.264f }, { 32.0, 6.5f }, { 100.0, 6.5f } };

    for (const auto& c : levels)
        EXPECT_NEAR (v.view->analyzerAxis.valueToPixel (c.value), c.pixel, 0.01f) << "level " << c.value;

    // The inverse mapping: pixel 200 gives ((216.5 - 200) / 210)^0.25 = 0.529, times 164 minus 140
    // = -53.17 dB; pixels above 6.5 or below 216.5 clamp to 24 and -140.
    const Case pixels[] = { { 24.0, 6.5f }, { 14.754, 50.0f }, { 0.0, 104.979f }, { -53.172, 200.0f }, { -140.0, 216.5f }, { 24.0, 0.0f }, { -140.0, 222.0f } };

    for (const auto& c : pixels)
        EXPECT_NEAR (v.view->bandGainAxis.pixelToValue (c.pixel), c.value, 0.01) << "pixel " << c.pixel;
}

TEST (FrequencyView, DotsSitAtTheBandCentresAndFollowTheTree)
{
    ViewInEditor v;

    // 12..20000 Hz over 525 pixels.
    const float pixelsPerOctave = 525.0f / std::log2 (20000.0f / 12.0f);
    // x is 0 at 12 Hz with about 49.05 px per octave, which puts the 1 kHz dot near x 313.
    EXPECT_NEAR (v.dot (band1k).x, std::log2 (1000.0f / 12.0f) * pixelsPerOctave, 0.01f);
    EXPECT_NEAR (v.dot (band2k).x - v.dot (band1k).x, pixelsPerOctave, 0.01f);
    // The default gain of 0 dB, on the skewed axis.
    EXPECT_NEAR (v.dot (band1k).y, 104.979f, 0.01f);

    // Host automation, undo and preset loads all arrive through the tree.
    v.setGain (band1k, 12.0);
    EXPECT_NEAR (v.dot (band1k).y, 61.540f, 0.01f);
    EXPECT_FLOAT_EQ (v.view->bandValues[band1k].gain, 12.0f);

    // A value that is no number leaves the dot where it was.
    v.setGain (band1k, std::numeric_limits<double>::quiet_NaN());
    // The NaN write is ignored and the stored 12 dB kept.
    EXPECT_FLOAT_EQ (v.view->bandValues[band1k].gain, 12.0f);
    v.view->setSize (525, 200);
    // After a resize the dot is recomputed from the kept 12 dB on the new height, so no NaN
    // reaches the position.
    EXPECT_FLOAT_EQ (v.dot (band1k).y, v.view->bandGainAxis.valueToPixel (12.0));
}

//==============================================================================
TEST (FrequencyView, MouseGesturesWriteGainsInOneUndoStep)
{
    struct Case
    {
        const char* gesture;
        std::map<int, double> initial;
        std::function<void (ViewInEditor&)> perform;
        std::map<int, double> expected; ///< bands not named keep their initial gain
        int undoSteps;
    };

    // A point dx pixels right of a band's dot, at the height of the given gain.
    const auto at = [] (ViewInEditor& v, int band, float dx, float gain) { return juce::Point<float> (v.dot (band).x + dx, gainPixel (v, gain)); };

    // Press pick-up measures only horizontal distance: y 0 is far above the dot yet 9 px counts,
    // and y 0 clamps to +24 dB.
    const Case cases[] = {
        { "press 9 px left of the 1 kHz dot at the top edge", {}, [] (ViewInEditor& v) { v.press ({ v.dot (band1k).x - 9.0f, 0.0f }); v.release ({}); }, { { band1k, 24.0 } }, 1 },
        { "press 10 px left of it: nothing, and no drag follows", {}, [] (ViewInEditor& v) {
             const juce::Point<float> p (v.dot (band1k).x - 10.0f, 0.0f);
             v.press (p);
             v.drag (p.translated (0.0f, -5.0f));
             v.release (p);
         },
          {},
          0 },
        { "Shift-press snaps 10.2 dB to 9", {}, [at] (ViewInEditor& v) { v.press (at (v, band1k, 0.0f, 10.2f), shift); }, { { band1k, 9.0 } }, 1 },
        { "Shift-press snaps -100 dB to -140", {}, [at] (ViewInEditor& v) { v.press (at (v, band1k, 0.0f, -100.0f), shift); }, { { band1k, -140.0 } }, 1 },
        { "Alt-press resets to 0 dB", { { band1k, 12.0 } }, [at] (ViewInEditor& v) { v.press (at (v, band1k, 3.0f, 20.0f), alt); }, { { band1k, 0.0 } }, 1 },
        { "Shift+Alt-press resets too", { { band1k, 12.0 } }, [at] (ViewInEditor& v) { v.press (at (v, band1k, 0.0f, 10.2f), shiftAlt); }, { { band1k, 0.0 } }, 1 },
        { "Ctrl+right-click resets where Alt-click is taken", { { band1k, -30.0 } }, [at] (ViewInEditor& v) { v.press (at (v, band1k, 0.0f, 20.0f), ctrlRight); }, { { band1k, 0.0 } }, 1 },
        { "a plain right press moves the band like a left one", {}, [] (ViewInEditor& v) { v.press ({ v.dot (band1k).x, 0.0f }, plainRight); }, { { band1k, 24.0 } }, 1 },
        { "drag 100 px up from 0 dB reaches the top", {}, [at] (ViewInEditor& v) {
             // Starting at 0 dB (pixel 104.98), 100 px up is past the top edge and clamps to 24.
             const auto p = at (v, band1k, 0.0f, 0.0f);
             v.press (p);
             v.drag (p.translated (0.0f, -100.0f));
         },
          { { band1k, 24.0 } },
          1 },
        { "Ctrl-drag 100 px up moves a tenth as far", {}, [at] (ViewInEditor& v) {
             // Ctrl makes 100 px move the band 10 px: pixel 94.98 gives ((216.5 - 94.98) /
             // 210)^0.25 * 164 - 140 = 3.04 dB.
             const auto p = at (v, band1k, 0.0f, 0.0f);
             v.press (p);
             v.drag (p.translated (0.0f, -100.0f), ctrl);
         },
          { { band1k, 3.038 } },
          1 },
        { "a sideways Ctrl-drag is not slowed and switches band", {}, [at] (ViewInEditor& v) {
             // 40 px right lies 9 px from the 2 kHz dot and 40 px from the 1 kHz one, so the drag
             // moves to 2 kHz and writes the same gain there.
             const auto p = at (v, band1k, 0.0f, 0.0f);
             v.press (p);
             v.drag (p.translated (0.0f, -100.0f), ctrl);
             v.drag (p.translated (40.0f, -100.0f), ctrl);
         },
          { { band1k, 3.038 }, { band2k, 3.038 } },
          1 },
        { "a drag that starts off every dot picks one up within 10 px", {}, [] (ViewInEditor& v) {
             // The midpoint is 24.5 px from both dots; 14 px left leaves 10.5 px to the 1 kHz dot,
             // and 16 px left brings it within 10.
             const juce::Point<float> between ((v.dot (band1k).x + v.dot (band2k).x) * 0.5f, 0.0f);
             v.press (between);
             v.drag (between.translated (-14.0f, 0.0f)); // still 10.5 px away
             EXPECT_DOUBLE_EQ (v.gainOf (band1k), 0.0);
             v.drag (between.translated (-16.0f, 0.0f));
         },
          { { band1k, 24.0 } },
          1 },
        { "dragging across switches to the nearer band", {}, [] (ViewInEditor& v) {
             const juce::Point<float> p (v.dot (band1k).x, 0.0f);
             v.press (p);
             v.drag (p.translated (20.0f, 0.0f));
             v.drag (p.translated (30.0f, 0.0f));
         },
          { { band1k, 24.0 }, { band2k, 24.0 } },
          1 },
        { "wheel up over the 1 kHz dot", {}, [] (ViewInEditor& v) { v.wheel (v.dot (band1k), 1.0f); }, { { band1k, 8.984 } }, 1 },
        { "wheel with Ctrl takes a twentieth of the step", {}, [] (ViewInEditor& v) { v.wheel (v.dot (band1k), 1.0f, juce::ModifierKeys::ctrlModifier); }, { { band1k, 0.492 } }, 1 },
        { "a reversed wheel turns the other way", {}, [] (ViewInEditor& v) { v.wheel (v.dot (band1k), 1.0f, {}, true); }, { { band1k, -11.148 } }, 1 },
        { "wheel down at the bottom stays at -140", { { band1k, -140.0 } }, [] (ViewInEditor& v) { v.wheel (v.dot (band1k), -1.0f); }, { { band1k, -140.0 } }, 0 },
        { "wheel up at the top stays at +24", { { band1k, 24.0 } }, [] (ViewInEditor& v) { v.wheel (v.dot (band1k), 1.0f); }, { { band1k, 24.0 } }, 0 },
        { "wheel between two bands does nothing", {}, [] (ViewInEditor& v) { v.wheel ({ (v.dot (band1k).x + v.dot (band2k).x) * 0.5f, 50.0f }, 1.0f); }, {}, 0 },
        { "wheel with Shift and Alt ignores both", {}, [] (ViewInEditor& v) { v.wheel (v.dot (band1k), 1.0f, juce::ModifierKeys (juce::ModifierKeys::shiftModifier | juce::ModifierKeys::altModifier)); }, { { band1k, 8.984 } }, 1 },
        { "a double-click leaves the gain as it was", { { band1k, 6.0 } }, [] (ViewInEditor& v) {
             // The first click moves the band to +24; the double-click takes that move back,
             // leaving the gain at 6 with no undo step.
             const juce::Point<float> p (v.dot (band1k).x, 0.0f);
             v.press (p);
             v.release (p);
             v.press (p, juce::ModifierKeys::leftButtonModifier, 2);
             v.release (p);
             v.view->mouseDoubleClick (v.event (p, {}, 2));
         },
          { { band1k, 6.0 } },
          0 },
    };

    for (const auto& c : cases)
    {
        // A fresh view per case; initial gains are written without undo and the history cleared,
        // so only the gesture's writes are counted.
        ViewInEditor v;

        for (const auto& [band, gain] : c.initial)
            v.setGain (band, gain);

        v.undo().clearUndoHistory();
        c.perform (v);

        for (int band = 0; band < numBands; ++band)
        {
            const auto expected = c.expected.count (band) ? c.expected.at (band)
                                                          : (c.initial.count (band) ? c.initial.at (band) : 0.0);
            EXPECT_NEAR (v.gainOf (band), expected, 0.002) << c.gesture << ", band " << band;
            // Written gains must stay doubles in the tree, not ints or other var types.
            EXPECT_TRUE (v.eq()[*QuorlinIdentifiers::bandGainIds[static_cast<size_t> (band)]].isDouble()) << c.gesture;
        }

        // Counting also undoes every step, which the loop below relies on.
        EXPECT_EQ (v.countUndoSteps(), c.undoSteps) << c.gesture;

        // Undo takes every band back to where the gesture found it.
        for (int band = 0; band < numBands; ++band)
            EXPECT_NEAR (v.gainOf (band), c.initial.count (band) ? c.initial.at (band) : 0.0, 1e-9) << c.gesture << ", undone";
    }
}

TEST (FrequencyView, DoubleClickAfterEarlierEditsKeepsThemAndTheGain)
{
    // An earlier edit shares the undo step: the band is put back by a write
    // instead, and undo still returns to the state before both.
    ViewInEditor v;
    v.undo().clearUndoHistory();
    // The wheel edit stays in the open transaction, so the clicks that follow join the same undo
    // step.
    v.wheel (v.dot (band2k), 1.0f);

    const juce::Point<float> p (v.dot (band1k).x, 0.0f);
    v.press (p);
    v.release (p);
    v.press (p, juce::ModifierKeys::leftButtonModifier, 2);
    v.release (p);
    v.view->mouseDoubleClick (v.event (p, {}, 2));

    EXPECT_DOUBLE_EQ (v.gainOf (band1k), 0.0);
    EXPECT_NEAR (v.gainOf (band2k), 8.984, 0.002);
    EXPECT_EQ (v.countUndoSteps(), 1);
    // The single step also took back the wheel edit on 2 kHz.
    EXPECT_DOUBLE_EQ (v.gainOf (band2k), 0.0);
}

TEST (FrequencyView, PressLocksTheGuidesToTheBandUntilRelease)
{
    ViewInEditor v;
    // 4 px right of the 1 kHz dot and well above it.
    const juce::Point<float> p (v.dot (band1k).x + 4.0f, 30.0f);

    v.press (p);
    EXPECT_TRUE (v.view->guideLockX && v.view->guideLockY);
    // The lock sits on the band's dot, not on the pressed point.
    EXPECT_EQ (v.view->guideLockPosition, v.dot (band1k));
    EXPECT_EQ (v.view->draggedBand, band1k);

    v.drag (p.translated (0.0f, 40.0f));
    // The drag moved the band down, and the lock followed the dot.
    EXPECT_EQ (v.view->guideLockPosition, v.dot (band1k));

    v.release (p);
    EXPECT_FALSE (v.view->guideLockX || v.view->guideLockY);

    // A press away from every band leaves no lock and drags nothing.
    v.press ({ (v.dot (band1k).x + v.dot (band2k).x) * 0.5f, 30.0f });
    EXPECT_FALSE (v.view->guideLockX);
    EXPECT_EQ (v.view->draggedBand, -1);
}

TEST (FrequencyView, HoverFollowsTheNearestDotWithinTenPixels)
{
    ViewInEditor v;

    // Distance is measured along x only: at dx 9.9 and y 100 the straight-line distance is about
    // 11 px, yet the band is hovered. 10.0 is already out; 40 px is 9 px from 2 kHz; 24.5 px is
    // the midpoint and picks neither.
    const std::pair<float, int> cases[] = { { 0.0f, band1k }, { 9.9f, band1k }, { -9.9f, band1k }, { 10.0f, -1 }, { 40.0f, band2k }, { 24.5f, -1 } };

    for (const auto& [dx, expected] : cases)
    {
        v.view->mouseMove (v.event ({ v.dot (band1k).x + dx, 100.0f }));
        EXPECT_EQ (v.view->hoveredBand, expected) << dx;
    }

    v.view->mouseMove (v.event (v.dot (band1k)));
    v.view->mouseExit (v.event ({ -5.0f, -5.0f }));
    EXPECT_EQ (v.view->hoveredBand, -1);
}

//==============================================================================
TEST (FrequencyView, TypedEntryReadsOneRuleAndClampsToTheRange)
{
    struct Case
    {
        const char* text;
        double expected;
    };

    // Out-of-range values clamp, infinities go to the range ends, a comma is taken as the decimal
    // point, a trailing unit is dropped and text without digits gives 0; only "nan" leaves the 12
    // dB unchanged.
    const Case cases[] = {
        { "-200", -140.0 },
        { "abc", 0.0 },
        { "nan", 12.0 },
        { "inf", 24.0 },
        { "-inf", -140.0 },
        { "1,5", 1.5 },
        { "-6.5 dB", -6.5 },
        { "30", 24.0 },
        { "-\xe2\x88\x9e", -140.0 },
        { "1e99", 24.0 },
    };

    for (const auto& c : cases)
    {
        ViewInEditor v;
        v.setGain (band1k, 12.0);
        v.undo().clearUndoHistory();

        int launches = 0;
        // Replacing the launcher keeps any popup from opening; the double-click still fills the
        // entry label with the band's current value.
        v.view->launchTypedEntry = [&launches] (const FrequencyView::TypedEntryRequest&, juce::Label&) { ++launches; };
        v.view->mouseDoubleClick (v.event (v.dot (band1k), {}, 2));
        EXPECT_EQ (launches, 1);
        EXPECT_EQ (v.view->entryLabel.getText(), "12");

        // A synchronous notification makes the view write the typed value at once.
        v.view->entryLabel.setText (juce::String (juce::CharPointer_UTF8 (c.text)), juce::sendNotificationSync);

        EXPECT_DOUBLE_EQ (v.gainOf (band1k), c.expected) << c.text;
        EXPECT_TRUE (v.eq()[QuorlinIdentifiers::gain1k].isDouble()) << c.text;
        // Any changed value is one undo step; the unchanged "nan" case makes none.
        EXPECT_EQ (v.countUndoSteps(), c.expected == 12.0 ? 0 : 1) << c.text;
    }
}

TEST (FrequencyView, TypedEntryTitlesNameTheBandWithAThinSpace)
{
    ViewInEditor v;
    const juce::String thinSpace (juce::CharPointer_UTF8 ("\xe2\x80\x89"));

    // The bands span 1 kHz * 2^-6 = 15.625 Hz (shown as 15.6) to 1 kHz * 2^4 = 16 kHz, with a thin
    // space between number and unit.
    const std::pair<int, juce::String> cases[] = { { 0, "15.6" + thinSpace + "Hz gain dB" },
                                                   { band1k, "1" + thinSpace + "kHz gain dB" },
                                                   { 10, "16" + thinSpace + "kHz gain dB" } };

    for (const auto& [band, title] : cases)
    {
        const auto request = v.view->typedEntryRequest (band);
        EXPECT_EQ (request.title, title);

        // The dot's 12 by 12 square, in the editor's coordinates.
        const auto dot = v.dot (band);
        // The view sits at (75, 28) in the editor, so the area is the dot's square shifted by that
        // offset.
        EXPECT_EQ (request.area, juce::Rectangle<int> (75 + juce::roundToInt (dot.x - 6.0f), 28 + juce::roundToInt (dot.y - 6.0f), 12, 12));
    }

    // At the bottom the value text is the range's "-∞".
    v.setGain (10, -140.0);
    v.view->mouseDoubleClick (v.event (v.dot (10), {}, 2));
    EXPECT_EQ (v.view->entryLabel.getText(), juce::String (juce::CharPointer_UTF8 ("-\xe2\x88\x9e")));
}

//==============================================================================
TEST (FrequencyView, CurveIsFlatForEqualGainsAndNeverOvershoots)
{
    ViewInEditor v;
    std::vector<float> xs, gains;

    for (const float level : { 0.0f, 7.5f, -60.0f })
    {
        for (int band = 0; band < numBands; ++band)
            v.setGain (band, level);

        // Rendering is what updates curveKnots, so it must come before sampling.
        v.render();
        sampleBandCurve (v.view->curveKnots, 525.0f, bandCurveSampleStep, xs, gains);
        // More than 300 samples across 525 px, so a flat curve is checked nearly everywhere.
        ASSERT_GT (gains.size(), 300u);

        for (const float gain : gains)
            ASSERT_FLOAT_EQ (gain, level);
    }

    // A raised 1 kHz band between equal neighbours: the curve rises and falls
    // between them and nowhere else, never above the band or below the rest.
    const double steps[] = { 12.0, 0.0, 0.0, 24.0, -140.0 };
    for (int band = 0; band < numBands; ++band)
        v.setGain (band, steps[band % 5]);

    v.render();
    sampleBandCurve (v.view->curveKnots, 525.0f, bandCurveSampleStep, xs, gains);

    const auto& knots = v.view->curveKnots;
    for (size_t k = 0; k < xs.size(); ++k)
    {
        size_t segment = 0;
        // Finds the pair of knots around each sample; samples past the last knot stay in the final
        // segment, which the bound on segment + 2 ensures.
        while (segment + 2 < knots.size() && xs[k] > knots[segment + 1].x)
            ++segment;

        const float low = std::min (knots[segment].y, knots[segment + 1].y);
        const float high = std::max (knots[segment].y, knots[segment + 1].y);
        ASSERT_GE (gains[k], low - 1e-3f) << "x " << xs[k];
        ASSERT_LE (gains[k], high + 1e-3f) << "x " << xs[k];
    }

    // Beyond the outer bands the curve stays at their gains.
    EXPECT_FLOAT_EQ (gains.front(), 12.0f);
    // 10 % 5 is 0, so the last band is at 12 dB as well.
    EXPECT_FLOAT_EQ (gains.back(), static_cast<float> (steps[10 % 5]));
}

//==============================================================================
TEST (FrequencyView, AnalyzerBlobsGiveWholeRecordsOnly)
{
    struct Case
    {
        const char* what;
        juce::var blob;
        size_t records;
    };

    // Fills 16-byte records with frequencies 100, 200, 300 Hz and so on; trailing bytes short of a
    // whole record stay zero.
    const auto bytes = [] (size_t size) {
        juce::MemoryBlock block (size, true);
        for (size_t i = 0; i < size / 16; ++i)
        {
            const hvk::SpectrumPoint point { 100.0 * static_cast<double> (i + 1), 3.0f, 0u };
            block.copyFrom (&point, static_cast<int> (i * 16), 16);
        }
        return juce::var (block);
    };

    const Case cases[] = {
        { "empty", bytes (0), 0 },
        { "8 bytes", bytes (8), 0 },
        { "16 bytes", bytes (16), 1 },
        { "40 bytes", bytes (40), 2 },
        { "a partial record", bytes (47), 2 },
        { "750 records", bytes (12000), 750 },
        { "text", juce::var ("0123456789abcdef0123456789abcdef"), 0 },
        { "a number", juce::var (42.0), 0 },
    };

    for (const auto& c : cases)
    {
        ViewInEditor v;
        // An earlier spectrum is published first, so each case shows that its blob replaces it
        // rather than leaving the old records.
        v.publish (fixtureSpectrum (20));
        v.analyzerResult().setProperty (hvk::id::vd, c.blob, nullptr);

        // For example 47 bytes hold two whole records and 15 spare bytes, which are dropped; text
        // and numbers yield no records.
        EXPECT_EQ (v.view->spectrumPoints.size(), c.records) << c.what;
        if (c.records >= 2)
        {
            EXPECT_DOUBLE_EQ (v.view->spectrumPoints[1].frequency, 200.0) << c.what;
        }

        v.render(); // a short or odd blob still paints
    }

    // A `vd` that is removed (a saved state strips it) empties the spectrum.
    ViewInEditor v;
    v.publish (fixtureSpectrum (20));
    v.analyzerResult().removeProperty (hvk::id::vd, nullptr);
    EXPECT_TRUE (v.view->spectrumPoints.empty());
}

TEST (FrequencyView, RecordsThatAreNoNumbersPaintInsideTheView)
{
    ViewInEditor v;
    const auto nan = std::numeric_limits<double>::quiet_NaN();
    const auto inf = std::numeric_limits<double>::infinity();

    std::vector<hvk::SpectrumPoint> points = fixtureSpectrum (12);
    points[2] = { nan, 5.0f, 0u };
    points[3] = { 500.0, std::numeric_limits<float>::quiet_NaN(), 0u };
    points[4] = { inf, 1.0e30f, 0u };
    points[5] = { -inf, -1.0e30f, 0u };
    points[6] = { 0.0, std::numeric_limits<float>::infinity(), 0u };
    points[7] = { 2000.0, std::numeric_limits<float>::denorm_min(), 0u };
    v.publish (points);

    v.render();

    const float height = 222.0f;
    // Every record, bad or not, projects to a finite x and to a y within a few view heights of the
    // view.
    for (size_t k = 0; k < points.size(); ++k)
    {
        EXPECT_TRUE (std::isfinite (v.view->spectrumX[k])) << k;
        EXPECT_GE (v.view->spectrumY[k], -3.0f * height) << k;
        EXPECT_LE (v.view->spectrumY[k], 4.0f * height) << k;
    }
}

//==============================================================================
TEST (FrequencyView, ChangesFromAnotherThreadArriveOnTheMessageThread)
{
    ViewInEditor v;
    auto eq = v.eq();
    auto result = v.analyzerResult();
    const auto points = fixtureSpectrum (30);

    // These writes happen off the message thread; the view takes them up only on the message
    // thread.
    std::thread host ([&] {
        eq.setProperty (QuorlinIdentifiers::gain2k, 9.0, nullptr);
        result.setProperty (hvk::id::vd, juce::var (points.data(), points.size() * sizeof (hvk::SpectrumPoint)), nullptr);
    });
    host.join();

    // Nothing touched the view on the host's thread.
    EXPECT_FLOAT_EQ (v.view->bandValues[band2k].gain, 0.0f);
    EXPECT_TRUE (v.view->spectrumPoints.empty());

    // The processor's own analyzer may publish a frame of its own while the
    // loop runs, so the spectrum is checked for having arrived, not for its size.
    EXPECT_TRUE (hvk::test::pumpMessagesUntil ([&] { return v.view->bandValues[band2k].gain == 9.0f && ! v.view->spectrumPoints.empty(); }));
    // The dot now sits at the 9 dB pixel.
    EXPECT_FLOAT_EQ (v.dot (band2k).y, v.view->bandGainAxis.valueToPixel (9.0));
}

//==============================================================================
TEST (FrequencyView, SpectrumCurveAndDotsMatchTheirReviewedImages)
{
    for (const auto* scheme : { "Bright", "Dark" })
    {
        ViewInEditor v (scheme);
        v.publish (fixtureSpectrum (750));
        v.setGain (band1k, 12.0);
        v.setGain (9, -18.0);
        // Hovering the 2 kHz band puts its hover look into the reference image.
        v.view->mouseMove (v.event (v.dot (band2k)));

        EXPECT_TRUE (testsupport::matchesReference (v.render(), testsupport::referenceFolder ("product/editor"),
                                                    juce::String ("frequency-view-") + juce::String (scheme).toLowerCase()));
    }
}

TEST (FrequencyView, ASpectrumFrameRepaintsEveryPixelItChangesAndLittleElse)
{
    /** Notes the areas the view asks to have repainted, as a window would. */
    struct RepaintRecorder : juce::CachedComponentImage
    {
        void paint (juce::Graphics&) override {}
        bool invalidateAll() override
        {
            // A request for everything is recorded as the whole 525 by 222 view.
            areas.add (juce::Rectangle<int> (0, 0, 525, 222));
            return false;
        }
        bool invalidate (const juce::Rectangle<int>& area) override
        {
            areas.add (area);
            return false;
        }
        void releaseResources() override {}

        juce::RectangleList<int> areas;
    };

    // Returns a copy with each level multiplied by factor and then shifted by offset.
    const auto scaled = [] (std::vector<hvk::SpectrumPoint> points, float factor, float offset) {
        for (auto& point : points)
            point.level = point.level * factor + offset;
        return points;
    };

    const auto nan = std::numeric_limits<float>::quiet_NaN();
    // A flat spectrum at level 0.5 with one record at 35, above the axis top of 32.
    auto spike = scaled (fixtureSpectrum (750), 0.0f, 0.5f);
    spike[400].level = 35.0f;
    auto wild = scaled (fixtureSpectrum (60), 1.0f, 0.0f);
    wild[10].level = nan;
    wild[20].frequency = std::numeric_limits<double>::infinity();

    struct Frame
    {
        const char* what;
        std::vector<hvk::SpectrumPoint> points;
        // Set only for frames that repeat the one before closely or exactly.
        bool mostlyLeftAlone; // repaints less than half the view
    };

    const Frame frames[] = {
        { "a low spectrum", scaled (fixtureSpectrum (750), 0.1f, 0.0f), false },
        { "low again", scaled (fixtureSpectrum (750), 0.12f, 0.2f), true },
        { "a tall one", fixtureSpectrum (750), false },
        { "low after tall", scaled (fixtureSpectrum (750), 0.1f, 0.0f), false },
        { "one narrow peak", spike, false },
        { "no records", {}, false },
        { "no records again", {}, true },
        { "records that are no numbers", wild, false },
        { "low at last", scaled (fixtureSpectrum (750), 0.1f, 0.0f), false },
    };

    ViewInEditor v;
    auto* recorder = new RepaintRecorder();
    v.view->setCachedComponentImage (recorder); // the view owns it
    auto analyzer = v.processor.pluginData.getChildWithName (QuorlinIdentifiers::analyzer);
    auto screen = v.render();
    int timestamp = 0;

    for (const auto& frame : frames)
    {
        recorder->areas.clear();
        v.publish (frame.points);
        // Bumped on every frame, so each publish comes with a new timestamp.
        analyzer.setProperty (hvk::id::timestamp, ++timestamp, nullptr);

        // The screen gets the newly painted picture in the areas asked for
        // and keeps the old one elsewhere.
        const auto painted = v.render();
        {
            // The screen holds the previous frame; copying the new picture into the requested
            // areas only must give the new picture, which proves every changed pixel was inside a
            // requested area.
            juce::Graphics g (screen);
            for (const auto& area : recorder->areas)
            {
                const juce::Graphics::ScopedSaveState state (g);
                g.reduceClipRegion (area);
                g.drawImageAt (painted, 0, 0);
            }
        }

        EXPECT_EQ (testsupport::largestChannelDifference (screen, painted), 0) << frame.what;
        EXPECT_FALSE (recorder->areas.isEmpty()) << frame.what;

        if (frame.mostlyLeftAlone)
        {
            const auto bounds = recorder->areas.getBounds();
            // The bounding box of all requested areas must be under half the view, 58 275 px.
            EXPECT_LT (bounds.getWidth() * bounds.getHeight(), 525 * 222 / 2) << frame.what;
        }
    }
}

TEST (FrequencyView, WithoutAnalyzerDataTheSpectrumIsAFlatBandFromLevelZero)
{
    ViewInEditor v;
    const auto image = v.render();
    // Level 0 maps to pixel 190.
    const int levelZero = juce::roundToInt (v.view->analyzerAxis.valueToPixel (0.0));

    // Away from grid lines and labels (x 200, between the frequency lines):
    // the spectrum colour below the level-0 line, the plain background above.
    const auto background = image.getPixelAt (200, levelZero - 20);
    const auto spectrum = image.getPixelAt (200, levelZero + 10);
    EXPECT_NE (background, spectrum);
    EXPECT_EQ (image.getPixelAt (200, 221), spectrum);
    // Pixel 130 lies 60 px above the level-0 line.
    EXPECT_EQ (image.getPixelAt (200, 190 - 60), background);
}

TEST (FrequencyView, TheHoveredBandShowsItsRangeWhileAButtonIsHeld)
{
    ViewInEditor v;
    v.view->mouseMove (v.event (v.dot (band1k)));
    const int x = juce::roundToInt (v.dot (band1k).x);

    const auto released = v.render();
    const auto previous = juce::ModifierKeys::currentModifiers;
    // currentModifiers is global; it is set only around the second render and restored so later
    // tests are unaffected.
    juce::ModifierKeys::currentModifiers = juce::ModifierKeys (juce::ModifierKeys::leftButtonModifier);
    const auto held = v.render();
    juce::ModifierKeys::currentModifiers = previous;

    // A faint bar along the band's whole travel, above and below the dot,
    // and nothing beside it.
    for (const int y : { 20, 60, 160, 200 })
    {
        EXPECT_NE (held.getPixelAt (x, y), released.getPixelAt (x, y)) << "y " << y;
        // 4 px to the right nothing changes, so the bar is narrower than that.
        EXPECT_EQ (held.getPixelAt (x + 4, y), released.getPixelAt (x + 4, y)) << "y " << y;
    }
}

TEST (FrequencyView, ARealDoubleClickOpensTheValuePopupWithoutMovingTheBand)
{
    struct Case
    {
        const char* typed;
        juce::KeyPress closingKey;
        double expected;
        int undoSteps;
    };

    // Escape cancels the typed 9 and "nan" leaves the gain alone; neither leaves an undo step.
    const Case cases[] = {
        { "-6,5", juce::KeyPress (juce::KeyPress::returnKey), -6.5, 1 },
        { "9", juce::KeyPress (juce::KeyPress::escapeKey), -12.0, 0 },
        { "nan", juce::KeyPress (juce::KeyPress::returnKey), -12.0, 0 },
    };

    // The popup is made to work even when the test process is not in the foreground; the default
    // check is put back at the end.
    hvk::PopupValueEditor::isApplicationInForeground = [] { return true; };

    for (const auto& c : cases)
    {
        ViewInEditor v;
        v.setGain (band1k, -12.0);

        // The window clicks at a component's centre; this one only marks the
        // spot near the top of the 1 kHz band, the view gets the clicks.
        juce::Component spot;
        spot.setInterceptsMouseClicks (false, false);
        v.editor.addAndMakeVisible (spot);
        // A 4 px square centred on the dot's x, 20 px below the view's top; the window clicks its
        // centre, which lands at view y 22.
        spot.setBounds (75 + juce::roundToInt (v.dot (band1k).x) - 2, 28 + 20, 4, 4);

        const auto findPopup = [&v]() -> hvk::BorderlessPopup* {
            for (auto* child : v.editor.getChildren())
                if (auto* popup = dynamic_cast<hvk::BorderlessPopup*> (child))
                    return popup;
            return nullptr;
        };

        {
            hvk::test::FocusedWindow window (v.editor);
            ASSERT_TRUE (window.isFocused());
            v.undo().clearUndoHistory();

            // Two clicks form a real double-click; the first click's band move is taken back once
            // the popup opens.
            window.click (spot);
            window.click (spot);
            ASSERT_TRUE (hvk::test::pumpMessagesUntil ([&] { return findPopup() != nullptr; })) << c.typed;

            // The band waits at its old gain while the user types.
            EXPECT_DOUBLE_EQ (v.gainOf (band1k), -12.0) << c.typed;

            window.typeText (c.typed);
            window.pressKey (c.closingKey);
            EXPECT_TRUE (hvk::test::pumpMessagesUntil ([&] { return findPopup() == nullptr; })) << c.typed;
        }

        EXPECT_DOUBLE_EQ (v.gainOf (band1k), c.expected) << c.typed;
        EXPECT_EQ (v.countUndoSteps(), c.undoSteps) << c.typed;
        // Waits for the popup's modal state to end before the next case builds a new editor.
        hvk::test::pumpMessagesUntil ([] { return juce::ModalComponentManager::getInstance()->getNumModalComponents() == 0; });
    }

    hvk::PopupValueEditor::isApplicationInForeground = [] { return juce::Process::isForegroundProcess(); };
}

TEST (FrequencyView, ASingleRealClickMovesTheBandAtOnce)
{
    ViewInEditor v;
    juce::Component spot;
    spot.setInterceptsMouseClicks (false, false);
    v.editor.addAndMakeVisible (spot);
    // The square's centre lies 5 px right of the dot, within the pick-up distance.
    spot.setBounds (75 + juce::roundToInt (v.dot (band1k).x) + 3, 28 + 20, 4, 4);

    hvk::test::FocusedWindow window (v.editor);
    v.undo().clearUndoHistory();
    window.click (spot);

    // The press writes the gain of the clicked pixel, y 22, at once.
    EXPECT_NEAR (v.gainOf (band1k), v.view->bandGainAxis.pixelToValue (22.0f), 0.01);
    EXPECT_EQ (v.countUndoSteps(), 1);
}

TEST (FrequencyView, GuidesReadOutTheDraggedBandOnceFlushed)
{
    ViewInEditor v;
    auto& gainGuide = *v.view->gainGuide;
    auto& frequencyGuide = *v.view->frequencyGuide;
    // Pressing at the 12 dB pixel sets the 1 kHz band to 12 dB and makes it the dragged band.
    const juce::Point<float> pressAt (v.dot (band1k).x + 5.0f, gainPixel (v, 12.0f));

    v.press (pressAt);
    for (auto* guide : { &gainGuide, &frequencyGuide, v.view->analyzerGuide.get() })
    {
        guide->mouseEnter (v.event (pressAt));
        // The guides get the drag, not the view, so the band stays at 12 dB and 1 kHz.
        guide->mouseDrag (v.event (pressAt.translated (3.0f, 40.0f)));
    }

    // Deferred: nothing shows until the editor's frame flushes the guides.
    EXPECT_TRUE (gainGuide.isPending());
    EXPECT_FALSE (gainGuide.getHandle().isVisible());
    v.view->flushMouseGuides();
    EXPECT_FALSE (gainGuide.isPending());
    EXPECT_TRUE (gainGuide.getHandle().isVisible());

    // The read-outs show the band, not the mouse.
    EXPECT_NEAR (gainGuide.getLastValue().y, 12.0, 0.05);
    EXPECT_NEAR (frequencyGuide.getLastValue().x, 1000.0, 0.5);

    // The handles keep to the view's edges.
    EXPECT_EQ (gainGuide.getHandle().getRight(), 525);
    EXPECT_EQ (frequencyGuide.getHandle().getBottom(), 222);
    EXPECT_EQ (v.view->analyzerGuide->getHandle().getX(), 0);
}

TEST (FrequencyView, AViewWithoutExtentWritesOnlyFiniteGains)
{
    // 12 pixels high: both vertical axes start and end on the same pixel.
    for (const auto& size : { juce::Point<int> (525, 12), juce::Point<int> (525, 0), juce::Point<int> (0, 222) })
    {
        ViewInEditor v;
        // Heights 12 and 0 leave the gain axis without extent, and width 0 does the same for the
        // frequency axis.
        v.view->setSize (size.x, size.y);
        // Rendering lays out the view at its new size before the gestures run.
        v.render();

        const auto dot = v.dot (band1k);
        v.press ({ dot.x, dot.y });
        v.drag ({ dot.x, dot.y - 3.0f });
        v.wheel (dot, 1.0f);

        for (int band = 0; band < numBands; ++band)
            EXPECT_TRUE (std::isfinite (v.gainOf (band))) << size.x << " x " << size.y;
    }
}

TEST (FrequencyView, ATypedDoubleClickLeavesExactlyTheTypedChangeWhateverTheTiming)
{
    // The editor's timer may begin a new undo step at any moment, also
    // between the two clicks of a double-click.
    struct Case
    {
        const char* label;
        bool newStepAfterFirstClick;
        bool newStepAfterSecondClick;
    };
    const Case cases[] {
        { "no new step", false, false },
        { "new step between the clicks", true, false },
        { "new step after the double-click", false, true },
        { "new steps at both places", true, true },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.label);
        ViewInEditor v;
        v.setGain (band1k, 3.0);
        v.undo().clearUndoHistory();
        // A launcher that does nothing, so only the entry label is driven.
        v.view->launchTypedEntry = [] (const FrequencyView::TypedEntryRequest&, juce::Label&) {};

        const juce::Point<float> p (v.dot (band1k).x, 0.0f);
        v.press (p);
        v.release (p);
        if (c.newStepAfterFirstClick)
            v.undo().beginNewTransaction();
        v.press (p, juce::ModifierKeys::leftButtonModifier, 2);
        v.release (p);
        v.view->mouseDoubleClick (v.event (p, {}, 2));
        if (c.newStepAfterSecondClick)
            v.undo().beginNewTransaction();

        // The double-click took back the first click's move.
        EXPECT_DOUBLE_EQ (v.gainOf (band1k), 3.0);
        v.view->entryLabel.setText ("-7", juce::sendNotificationSync);
        EXPECT_DOUBLE_EQ (v.gainOf (band1k), -7.0);

        v.undo().beginNewTransaction();
        // Exactly one undo remains whatever the timing: the typed change, with the click's move
        // and its reversal leaving no step.
        ASSERT_TRUE (v.undo().undo());
        EXPECT_DOUBLE_EQ (v.gainOf (band1k), 3.0) << "one undo takes back the typed value";
        EXPECT_FALSE (v.undo().canUndo()) << "and nothing else is left";
    }
}
