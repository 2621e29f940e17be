#pragma once

#include "editor/BandCurve.h"

#include "dsp/MonotoneSpline.h"
#include "dsp/SpectrumPoint.h"
#include "gui/graph/DisplayAxisParameterRange.h"
#include "gui/graph/FreqDisplay.h"
#include "gui/graph/GraphDisplayMouseGuide.h"
#include "gui/look/PluginComponent.h"
#include "gui/widgets/PropertyBinding.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <utility>
#include <memory>
#include <optional>
#include <vector>

namespace hvk
{
    class PluginEditor;
    class ParameterRange;
} // namespace hvk

/** Quorlin's display: the live spectrum of what the processing adds, filled
    over a logarithmic frequency scale, with the eleven-band gain curve
    drawn through the band gains as a monotone cubic spline and a dot on
    each band that the user drags, scrolls, resets or types into.

    Every edit is a double written to the `eq` node through the processor's
    undo manager, so it is undoable and reaches the host through the bound
    host parameters; the dots and the curve only ever show the tree.

    Three deferred mouse guides read out the analyzer level (left), the
    band gain (right) and the frequency (bottom); the editor applies their
    changes once a frame through flushMouseGuides().

    Message thread: tree callbacks, mouse events and painting. A tree
    change that arrives on another thread touches no component; the view
    catches up on the message thread instead. */
class FrequencyView : public hvk::FreqDisplay,
                      public hvk::PluginComponent
{
public:
    /** Press distance (pixels along the width) within which a dot is hit. */
    static constexpr float hitDistance = 10.0f;

    /** What a double-click on a band asks the value pop-up to show. */
    struct TypedEntryRequest
    {
        juce::String title;        ///< "1 kHz gain dB", thin space before the unit
        juce::Rectangle<int> area; ///< the dot's 12 by 12 square, in the editor's coordinates
    };

    /** @param editor the editor that will contain the view; it, its
        processor and the ranges outlive the view */
    explicit FrequencyView (hvk::PluginEditor& editor);
    ~FrequencyView() override;

    /** Recomputes the dots from the centres and the gains in the tree. */
    void updateBandPixels();

    /** Applies the guides' recorded changes; the editor calls it once a frame. */
    void flushMouseGuides();

    /** Re-places the three guides from their stored values at once. */
    void updateMouseGuides() override;

    /** Kept free for later use; this view needs nothing here. */
    int reservedHook52() override { return 0; }

    /** The band callback: registered for each band, so also called once
        at registration with the stored gain (dB). */
    void onBandGainChanged (int band, const juce::var& value);

    /** Writes the typed text of the entry label to `band`, as a double
        through the undo manager; nothing for a text that is not a number. */
    void commitTypedGain (int band);

    /** Where the dot of `band` is drawn, in view pixels. */
    juce::Point<float> bandPoint (int band) const;

    /** The title and the area of the typed-entry pop-up of `band`. */
    TypedEntryRequest typedEntryRequest (int band);

    /** Whether the undo step that a press on a band began must stay open:
        until a second click can no longer make the press a double-click,
        which takes the step back whole. The editor closes no step meanwhile. */
    bool isHoldingPressStep() const;

    /** Opens the value pop-up over the band for the entry label: the
        framework's value pop-up inside the editor unless replaced (tests
        that have no window to show it in). */
    std::function<void (const TypedEntryRequest&, juce::Label& target)> launchTypedEntry;

    //==============================================================================
    void mouseMove (const juce::MouseEvent& event) override;
    void mouseExit (const juce::MouseEvent& event) override;
    void mouseDown (const juce::MouseEvent& event) override;
    void mouseDrag (const juce::MouseEvent& event) override;
    void mouseUp (const juce::MouseEvent& event) override;
    void mouseDoubleClick (const juce::MouseEvent& event) override;
    void mouseWheelMove (const juce::MouseEvent& event, const juce::MouseWheelDetails& wheel) override;
    void paint (juce::Graphics& g) override;
    void resized() override;
    void paintGrid (juce::Graphics& g) override;

    /** Takes in new analyzer records (`analyzerresult`) and repaints on
        the analyzer's `timestamp`. */
    void valueTreePropertyChanged (juce::ValueTree& tree, const juce::Identifier& property) override;

    //==============================================================================
    struct BandValue
    {
        float frequency; ///< Hz
        float gain;      ///< dB
    };

    hvk::DisplayAxisParameterRange bandGainAxis;
    hvk::DisplayAxisParameterRange analyzerAxis;
    juce::Point<float> lastMousePosition;
    juce::Point<float> dragPosition;
    float pressGain = 0.0f;
    int draggedBand = -1;
    int hoveredBand = -1;
    std::vector<hvk::SplinePoint> curveKnots;
    std::unique_ptr<hvk::GraphDisplayMouseGuide> analyzerGuide;
    std::unique_ptr<hvk::GraphDisplayMouseGuide> gainGuide;
    std::unique_ptr<hvk::GraphDisplayMouseGuide> frequencyGuide;
    /** One per band, on the `eq` node. */
    std::vector<std::unique_ptr<hvk::PropertyBinding>> bandBindings;
    juce::ValueTree analyzerTree;
    juce::Label entryLabel;
    juce::SpinLock spectrumLock;
    std::vector<hvk::SpectrumPoint> spectrumPoints;
    std::vector<BandValue> bandValues;
    std::vector<std::pair<float, float>> bandPoints; ///< each dot's {x, y} in view pixels
    std::vector<float> spectrumX;
    std::vector<float> spectrumY;

private:
    /** Band under a press or wheel, when its dot is near enough. */
    int bandHitAt (float x) const noexcept;

    /** The press or drag gain after Shift (snap to the grid) and the reset
        modifiers (Alt, or Ctrl with the right button: 0 dB). */
    float applyGainModifiers (float gain, const juce::ModifierKeys& mods) const;

    /** A finite gain written to a band as a double through the undo
        manager; anything else writes nothing. */
    void writeBandGain (int band, float gain);

    /** The band's stored gain in dB; 0 when absent. */
    double bandGain (int band) const;

    /** The spectrum's outline in view pixels from the records, when they or
        the axes changed since it was last worked out. Under spectrumLock. */
    void updateSpectrumPixels();

    /** Asks for a repaint of only what a new spectrum frame changes. */
    void repaintChangedSpectrum();

    /** The band curve's outline as it is filled, made again when a band, the
        hovered band, the size or the physical pixel scale has changed. */
    const juce::Path& bandCurveOutline (float width, float pixelScale);

    void paintSpectrum (juce::Graphics& g, float width, float height);
    void paintBandCurve (juce::Graphics& g, float width, float height);
    void paintBandDots (juce::Graphics& g);

    void placeGuideHandles();

    /** Reads the gains and the analyzer records again and repaints, on
        the message thread, after a change arrived on another thread. */
    void catchUpOnMessageThread();
    void refreshFromTree();

    hvk::PluginEditor& editor;

    /** The band and its gain before the first press of a click sequence:
        a double-click puts the gain back, so that only typed entry
        changes it. */
    int clickedBand = -1;
    float gainBeforeClick = 0.0f;

    /** The undo action of that press when it began an undo step; compared
        by address only, never followed. */
    const juce::UndoableAction* clickAction = nullptr;

    /** Millisecond counter at that press. */
    juce::uint32 clickTimeMs = 0;

    /** Curve samples, reused from paint to paint. */
    std::vector<float> curveX;
    std::vector<float> curveGains;
    std::vector<float> curveY;
    juce::Path spectrumPath;
    juce::Path curvePath;
    std::vector<CurveGap> curveGaps;

    /** Set when the records or the axes changed: the outline in spectrumX
        and spectrumY is worked out again before it is next used. */
    bool spectrumPixelsStale = true;

    /** From the outline's highest to its lowest point (view pixels) as last
        asked to be shown; none until the first frame after a resize. */
    std::optional<juce::Range<float>> shownSpectrumOutline;

    /** The stroked band curve, kept from frame to frame: a spectrum frame
        does not move it. */
    juce::Path curveOutline;
    bool curveOutlineStale = true;
    float curveOutlineWidth = 0.0f;
    float curveOutlineScale = 0.0f;
    int curveOutlineHovered = -1;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (FrequencyView)
};
