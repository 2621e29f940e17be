#include "editor/FrequencyView.h"

#include "editor/BandCurve.h"
#include "editor/FrequencyViewHelpers.h"

#include "processor/QuorlinIdentifiers.h"
#include "processor/QuorlinRanges.h"

#include "core/Identifiers.h"
#include "core/PluginProcessor.h"
#include "core/ValueText.h"
#include "gui/look/ColorIdentifiers.h"
#include "gui/editor/PluginEditor.h"
#include "gui/widgets/PopupValueEditor.h"
#include "gui/widgets/TypedValue.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>

namespace
{
    constexpr int numBands = static_cast<int> (QuorlinIdentifiers::bandGainIds.size());

    /** Frequencies far beyond both ends of the axis: the frequency axis
        clamps them, so the outer knots lie off the view and the curve runs
        flat from the outer bands to the edges. */
    constexpr double leftKnotFrequency = 0.001;
    constexpr double rightKnotFrequency = 100000.0;

    const juce::Identifier& bandId (int band)
    {
        return *QuorlinIdentifiers::bandGainIds[static_cast<size_t> (band)];
    }

    float centreOf (int band)
    {
        return static_cast<float> (bandCentreFrequencies[static_cast<size_t> (band + 1)]);
    }

    /** The axis spans the whole range; a range without extent keeps a
        sliver, so that nothing divides by zero. */
    void spanRange (hvk::DisplayAxisParameterRange& axis, const hvk::ParameterRange& range)
    {
        axis.min = range.min;
        axis.max = range.max > range.min ? static_cast<double> (range.max)
                                         : std::max (static_cast<double> (range.min) + 0.01, static_cast<double> (range.min));
        axis.update();
    }

    void setPixels (hvk::DisplayAxis& axis, float pixelStart, float pixelEnd)
    {
        axis.pixelStart = pixelStart;
        axis.pixelEnd = pixelEnd;
        axis.update();
    }

    bool isResetGesture (const juce::ModifierKeys& mods)
    {
        // Many Linux window managers take Alt-click for themselves, so a
        // Ctrl+right-click resets as well.
        return mods.isAltDown() || (mods.isCtrlDown() && mods.isRightButtonDown());
    }

    /** The name of the undo step that a press on a band begins. */
    constexpr const char* pressStepName = "band press";

    const juce::UndoableAction* lastActionOfTransaction (const juce::UndoManager& undoManager)
    {
        juce::Array<const juce::UndoableAction*> actions;
        undoManager.getActionsInCurrentTransaction (actions);
        return actions.getLast();
    }

    hvk::PluginProcessor& processorOf (hvk::PluginEditor& editor)
    {
        // Every PluginEditor is built for a PluginProcessor.
        return static_cast<hvk::PluginProcessor&> (editor.processor);
    }
} // namespace

//==============================================================================
FrequencyView::FrequencyView (hvk::PluginEditor& ownerEditorToUse)
    : bandGainAxis (bandGainRange), analyzerAxis (analyzerRange), editor (ownerEditorToUse)
{
    ownerEditor = &editor;
    hoveredBand = -1;

    spanRange (bandGainAxis, bandGainRange);
    spanRange (analyzerAxis, analyzerRange);

    analyzerGuide = std::make_unique<hvk::GraphDisplayMouseGuide> (*this, analyzerAxis, true, true);
    gainGuide = std::make_unique<hvk::GraphDisplayMouseGuide> (*this, bandGainAxis, true, true);
    frequencyGuide = std::make_unique<hvk::GraphDisplayMouseGuide> (*this, frequencyAxis, false, true);

    backgroundColour = juce::Colour (getColor (hvk::colorid::dispbackground.getText()));
    rulerColour = juce::Colour (getColor (hvk::colorid::dispruler.getText()));
    gridImage.reset();
    repaint();

    // An opaque display background covers the view: the editor behind it
    // need not paint at each spectrum frame.
    setOpaque (backgroundColour.isOpaque());

    analyzerTree = getChildTree (QuorlinIdentifiers::analyzer);
    analyzerTree.addListener (this);

    const auto eqNode = getChildTree (hvk::id::eq);

    bandValues.reserve (numBands);
    bandPoints.reserve (numBands);

    for (int band = 0; band < numBands; ++band)
    {
        bandValues.push_back ({ centreOf (band), 0.0f });
        bandPoints.emplace_back();
        auto& binding = *bandBindings.emplace_back (std::make_unique<hvk::PropertyBinding>());
        binding.attach (eqNode, bandId (band), &editor.getEditorUndoManager(), [this, band] (const juce::var& value) { onBandGainChanged (band, value); });
        onBandGainChanged (band, binding.get());
    }

    launchTypedEntry = [this] (const TypedEntryRequest& request, juce::Label& target) {
        hvk::PopupValueEditor::launchForLabel (request.title, request.area, editor, target);
    };

    setSize (400, 200);
    // A spectrum frame repaints a part of the view: drawing the grid lines and
    // labels there costs less than copying a grid image over it.
    cacheGrid = false;
    keepGridLayout = true;
    frequencyAxis.min = 12.0;
    frequencyAxis.max = 20000.0;
    frequencyAxis.update();

    updateBandPixels();
    gridImage.reset();
}

FrequencyView::~FrequencyView()
{
    analyzerTree.removeListener (this);
}

//==============================================================================
void FrequencyView::updateBandPixels()
{
    for (int band = 0; band < numBands; ++band)
    {
        const auto i = static_cast<size_t> (band);
        const double stored = bandGain (band);
        const float gain = bandGainRange->constrain (hvk::narrowToFloat (stored), bandValues[i].gain);
        bandPoints[i] = { frequencyAxis.valueToPixel (static_cast<double> (bandValues[i].frequency)),
                          bandGainAxis.valueToPixel (static_cast<double> (gain)) };
    }

    curveOutlineStale = true;
}

void FrequencyView::onBandGainChanged (int band, const juce::var& value)
{
    if (! juce::MessageManager::existsAndIsCurrentThread())
    {
        catchUpOnMessageThread();
        return;
    }

    const auto i = static_cast<size_t> (band);

    // The tree is written as double by the view and the host parameters;
    // anything that reads as no finite number leaves the dot where it was.
    const float gain = bandGainRange->constrain (hvk::narrowToFloat (static_cast<double> (value)), bandValues[i].gain);
    bandValues[i].gain = gain;
    bandPoints[i].second = bandGainAxis.valueToPixel (static_cast<double> (gain));
    curveOutlineStale = true;
    repaint();
}

void FrequencyView::valueTreePropertyChanged (juce::ValueTree& tree, const juce::Identifier& property)
{
    if (! juce::MessageManager::existsAndIsCurrentThread())
    {
        catchUpOnMessageThread();
        return;
    }

    if (tree.hasType (QuorlinIdentifiers::analyzerresult))
    {
        const juce::SpinLock::ScopedLockType lock (spectrumLock);
        readSpectrumRecords (tree.getProperty (hvk::id::vd), spectrumPoints);
        spectrumPixelsStale = true;
        return;
    }

    if (tree.hasType (QuorlinIdentifiers::analyzer) && property == hvk::id::timestamp)
        repaintChangedSpectrum();
}

void FrequencyView::repaintChangedSpectrum()
{
    juce::Range<float> outline;
    {
        const juce::SpinLock::ScopedLockType lock (spectrumLock);
        updateSpectrumPixels();

        if (spectrumY.empty())
        {
            outline = juce::Range<float>::emptyRange (analyzerAxis.valueToPixel (0.0));
        }
        else
        {
            // Pixels grow downward: the smallest y is the outline's top.
            const auto [top, bottom] = std::minmax_element (spectrumY.begin(), spectrumY.end());
            outline = { *top, *bottom };
        }
    }

    // A frame changes the picture only where the old or the new outline runs:
    // above both the background shows, below both the fill, the same in
    // either frame. While the spectrum is low and even, that is a thin band
    // of the view. One rectangle: each one is a blit of its own to the display.
    if (shownSpectrumOutline.has_value())
    {
        const auto changed = outline.getUnionWith (*shownSpectrumOutline);

        // Two pixels either side for the antialiased edges.
        const int top = juce::jlimit (0, getHeight(), static_cast<int> (std::floor (changed.getStart() - 2.0f)));
        const int bottom = juce::jlimit (top, getHeight(), static_cast<int> (std::ceil (changed.getEnd() + 2.0f)));
        repaint (0, top, getWidth(), bottom - top);
    }
    else
    {
        repaint();
    }

    shownSpectrumOutline = outline;
}

void FrequencyView::catchUpOnMessageThread()
{
    juce::MessageManager::callAsync ([view = juce::Component::SafePointer<FrequencyView> (this)] {
        if (view != nullptr)
            view->refreshFromTree();
    });
}

void FrequencyView::refreshFromTree()
{
    for (int band = 0; band < numBands; ++band)
        onBandGainChanged (band, bandGain (band));

    const auto result = analyzerTree.getChildWithName (QuorlinIdentifiers::analyzerresult);
    {
        const juce::SpinLock::ScopedLockType lock (spectrumLock);
        readSpectrumRecords (result.getProperty (hvk::id::vd), spectrumPoints);
        spectrumPixelsStale = true;
    }

    repaint();
}

//==============================================================================
void FrequencyView::resized()
{
    const auto width = static_cast<float> (getWidth());
    const auto height = static_cast<float> (getHeight());

    setPixels (bandGainAxis, height - 6.0f + 0.5f, 6.5f);
    setPixels (analyzerAxis, height - 6.0f + 0.5f, 6.5f);
    setPixels (frequencyAxis, 0.0f, width);

    {
        const juce::SpinLock::ScopedLockType lock (spectrumLock);
        spectrumPixelsStale = true;
    }

    // The whole view is painted anew; the next frame starts from there.
    shownSpectrumOutline.reset();

    updateBandPixels();
    placeGuideHandles();
}

void FrequencyView::placeGuideHandles()
{
    const int width = getWidth();
    const int height = getHeight();

    auto& analyzerHandle = analyzerGuide->getHandle();
    auto& gainHandle = gainGuide->getHandle();
    auto& frequencyHandle = frequencyGuide->getHandle();

    analyzerHandle.setBounds (0, analyzerHandle.getY(), 20, 12);
    gainHandle.setBounds (width - 20, gainHandle.getY(), 20, 12);
    frequencyHandle.setBounds (frequencyHandle.getX(), height - 13, 28, 13);
}

void FrequencyView::flushMouseGuides()
{
    for (auto* guide : { analyzerGuide.get(), gainGuide.get(), frequencyGuide.get() })
        guide->applyPendingChange();
}

void FrequencyView::updateMouseGuides()
{
    for (auto* guide : { analyzerGuide.get(), gainGuide.get(), frequencyGuide.get() })
    {
        const auto value = guide->getLastValue();
        juce::Point<float> position (xAxis->valueToPixel (value.x), yAxis->valueToPixel (value.y));

        if (guideLockX)
            position.x = guideLockPosition.x;
        if (guideLockY)
            position.y = guideLockPosition.y;

        guide->showValueAt (position);
        guide->applyPendingChange();
    }
}

//==============================================================================
void FrequencyView::paint (juce::Graphics& g)
{
    const auto width = static_cast<float> (getWidth());
    const auto height = static_cast<float> (getHeight());

    paintGraph (g);

    // Follows the node when a restored state has replaced it.
    analyzerTree = getChildTree (QuorlinIdentifiers::analyzer);

    paintSpectrum (g, width, height);
    paintBandCurve (g, width, height);
    paintBandDots (g);
}

void FrequencyView::updateSpectrumPixels()
{
    if (! spectrumPixelsStale)
        return;

    spectrumPixelsStale = false;
    const auto height = static_cast<float> (getHeight());
    const size_t count = spectrumPoints.size();

    // A single record draws no outline: the flat band from level 0 instead.
    if (count < 2)
    {
        spectrumX.clear();
        spectrumY.clear();
        return;
    }

    spectrumX.resize (count);
    spectrumY.resize (count);

    for (size_t k = 0; k < count; ++k)
    {
        spectrumX[k] = hvk::narrowToFloat (spectrumPoints[k].frequency);
        spectrumY[k] = spectrumPoints[k].level;
    }

    const int n = static_cast<int> (count);
    frequencyAxis.valuesToPixels (spectrumX.data(), spectrumX.data(), n);
    analyzerAxis.valuesToPixels (spectrumY.data(), spectrumY.data(), n);

    // A wild level must not make a huge path.
    for (auto& y : spectrumY)
        y = juce::jlimit (-3.0f * height, 4.0f * height, std::isnormal (y) ? y : 0.0f);
}

void FrequencyView::paintSpectrum (juce::Graphics& g, float width, float height)
{
    const juce::SpinLock::ScopedLockType lock (spectrumLock);
    updateSpectrumPixels();

    g.setColour (juce::Colour (getColor (QuorlinIdentifiers::spectrum.getText())));
    spectrumPath.clear();
    spectrumPath.startNewSubPath (-1.0f, height + 1.0f);

    const size_t count = spectrumX.size();

    if (count < 2)
    {
        const float levelZero = analyzerAxis.valueToPixel (0.0);
        spectrumPath.lineTo (-1.0f, levelZero);
        spectrumPath.lineTo (0.0f, levelZero);
        spectrumPath.lineTo (width + 1.0f, levelZero);
    }
    else
    {
        spectrumPath.lineTo (-1.0f, spectrumY[0]);
        spectrumPath.lineTo (std::min (spectrumX[0], 0.0f), spectrumY[0]);

        for (size_t k = 1; k < count; ++k)
            spectrumPath.lineTo (spectrumX[k], spectrumY[k]);

        spectrumPath.lineTo (width + 1.0f, spectrumY[count - 1]);
    }

    spectrumPath.lineTo (width + 1.0f, height + 1.0f);
    spectrumPath.closeSubPath();
    g.fillPath (spectrumPath);
}

const juce::Path& FrequencyView::bandCurveOutline (float width, float pixelScale)
{
    if (! curveOutlineStale && curveOutlineWidth == width && curveOutlineScale == pixelScale && curveOutlineHovered == hoveredBand)
        return curveOutline;

    curveOutlineStale = false;
    curveOutlineWidth = width;
    curveOutlineScale = pixelScale;
    curveOutlineHovered = hoveredBand;
    curveOutline.clear();

    curveKnots.clear();
    curveKnots.push_back ({ frequencyAxis.valueToPixel (leftKnotFrequency), bandValues.front().gain, 0.0f });

    for (size_t i = 0; i < bandValues.size(); ++i)
        curveKnots.push_back ({ bandPoints[i].first, bandValues[i].gain, 0.0f });

    curveKnots.push_back ({ frequencyAxis.valueToPixel (rightKnotFrequency), bandValues.back().gain, 0.0f });
    hvk::computeMonotoneSlopes (curveKnots);

    sampleBandCurve (curveKnots, width, bandCurveSampleStep, curveX, curveGains);

    if (curveX.size() < 2)
        return curveOutline;

    curveY.resize (curveGains.size());
    bandGainAxis.valuesToPixels (curveGains.data(), curveY.data(), static_cast<int> (curveGains.size()));

    // The line stops short of the dots. Cut out of the path rather than
    // clipped away: a clip region of the view minus eleven ellipses costs
    // the software renderer its edge tables anew at every frame.
    curveGaps.clear();
    for (size_t i = 0; i < bandPoints.size(); ++i)
    {
        const float radius = static_cast<int> (i) == hoveredBand ? 5.0f : 4.5f;
        curveGaps.push_back ({ bandPoints[i].first, bandPoints[i].second, radius });
    }

    curvePath.clear();
    addCurveOutsideGaps (curvePath, curveX, curveY, curveGaps);

    // Stroked as Graphics::strokePath would at this pixel scale.
    juce::PathStrokeType (2.3f, juce::PathStrokeType::mitered, juce::PathStrokeType::butt)
        .createStrokedPath (curveOutline, curvePath, {}, pixelScale);
    return curveOutline;
}

void FrequencyView::paintBandCurve (juce::Graphics& g, float width, float)
{
    const auto& outline = bandCurveOutline (width, g.getInternalContext().getPhysicalPixelScaleFactor());

    // A spectrum frame whose band misses the curve leaves it alone.
    if (outline.isEmpty() || ! g.clipRegionIntersects (outline.getBounds().getSmallestIntegerContainer().expanded (1)))
        return;

    g.setColour (juce::Colour (getColor (QuorlinIdentifiers::eqline.getText())));
    g.fillPath (outline);
}

void FrequencyView::paintBandDots (juce::Graphics& g)
{
    const auto lineColour = juce::Colour (getColor (QuorlinIdentifiers::eqline.getText()));
    const bool buttonHeld = juce::ModifierKeys::currentModifiers.isAnyMouseButtonDown();

    for (size_t i = 0; i < bandPoints.size(); ++i)
    {
        const bool hovered = static_cast<int> (i) == hoveredBand;
        const auto point = bandPoint (static_cast<int> (i));

        if (hovered && buttonHeld)
        {
            // The band's whole travel, faint, while it is being dragged.
            const float bottom = bandGainAxis.valueToPixel (static_cast<double> (bandGainRange->min));
            const float top = bandGainAxis.valueToPixel (static_cast<double> (bandGainRange->max));

            g.setColour (juce::Colour (getColor (hvk::colorid::handle.getText())).withAlpha (static_cast<juce::uint8> (0x1a)));
            g.fillRoundedRectangle (point.x - 1.3f, std::min (bottom, top) - 1.3f, 2.6f, std::abs (top - bottom) + 2.6f, 1.3f);
        }

        const float radius = hovered ? 4.0f : 3.5f;
        const juce::Rectangle<float> dot (point.x - radius, point.y - radius, 2.0f * radius, 2.0f * radius);

        if (! g.clipRegionIntersects (dot.getSmallestIntegerContainer().expanded (1)))
            continue;

        g.setColour (lineColour);
        g.fillEllipse (dot);
    }
}

void FrequencyView::paintGrid (juce::Graphics& g)
{
    const auto& range = bandGainRange.get();

    for (const auto& point : range.gridPoints)
    {
        if (point.level > 1 || point.value == range.min)
            continue;

        const bool zero = point.value == 0.0f;
        drawGridLine (g, bandGainAxis, juce::String (std::abs (static_cast<double> (point.value))),
                      zero ? 0.0f : 11.0f, zero ? 12 : 1, point.value, rulerColour);
    }

    for (const float gain : { -18.0f, -6.0f, 3.0f, 9.0f, 15.0f, 21.0f })
        drawGridLine (g, bandGainAxis, {}, 6.0f, 1, gain, rulerColour);

    for (const int level : { 0, 3, 6, 12, 20, 30 })
        drawGridLine (g, analyzerAxis, juce::String (level), 11.0f, 0, static_cast<float> (level), rulerColour);

    for (const int level : { 1, 2, 4, 5, 7, 8, 9, 10, 11, 13, 14, 15, 16, 17, 18, 19, 25 })
        drawGridLine (g, analyzerAxis, {}, 3.0f, 0, static_cast<float> (level), rulerColour);

    drawFrequencyGrid (g);
}

//==============================================================================
int FrequencyView::bandHitAt (float x) const noexcept
{
    const auto nearest = findNearestBand (bandPoints, x);
    return nearest.distance < hitDistance ? nearest.band : -1;
}

float FrequencyView::applyGainModifiers (float gain, const juce::ModifierKeys& mods) const
{
    const auto& range = bandGainRange.get();

    if (mods.isShiftDown())
        gain = nearestGridValue (range, gain);

    if (isResetGesture (mods))
        gain = juce::jlimit (range.getLowerBound(), range.getUpperBound(), range.resetValue);

    return gain;
}

void FrequencyView::writeBandGain (int band, float gain)
{
    if (band < 0 || band >= numBands || ! std::isfinite (gain))
        return;

    bandBindings[static_cast<size_t> (band)]->set (static_cast<double> (gain));
}

double FrequencyView::bandGain (int band) const
{
    const auto stored = bandBindings[static_cast<size_t> (band)]->get();
    return stored.isVoid() ? 0.0 : static_cast<double> (stored);
}

void FrequencyView::mouseMove (const juce::MouseEvent& event)
{
    const int band = bandHitAt (event.position.x);

    if (band != hoveredBand)
    {
        hoveredBand = band;
        repaint();
    }
}

void FrequencyView::mouseExit (const juce::MouseEvent&)
{
    if (hoveredBand != -1)
    {
        hoveredBand = -1;
        repaint();
    }
}

void FrequencyView::mouseDown (const juce::MouseEvent& event)
{
    lastMousePosition = dragPosition = event.position;
    pressGain = hvk::narrowToFloat (bandGainAxis.pixelToValue (event.position.y));

    const int band = bandHitAt (event.position.x);
    draggedBand = band;

    if (band < 0)
        return;

    const bool secondPressOfDoubleClick = event.getNumberOfClicks() > 1 && band == clickedBand;

    if (! secondPressOfDoubleClick)
    {
        clickedBand = band;
        gainBeforeClick = bandValues[static_cast<size_t> (band)].gain;
        auto& undoManager = editor.getEditorUndoManager();
        const bool startsTransaction = undoManager.getNumActionsInCurrentTransaction() == 0;

        // Named, so that a double-click can still find this step when the
        // editor's timer has closed it before the second click.
        if (startsTransaction)
            undoManager.beginNewTransaction (pressStepName);

        writeBandGain (band, applyGainModifiers (pressGain, event.mods));
        clickAction = startsTransaction ? lastActionOfTransaction (undoManager) : nullptr;
        clickTimeMs = juce::Time::getMillisecondCounter();
    }

    guideLockX = guideLockY = true;
    guideLockPosition = bandPoint (band);
}

void FrequencyView::mouseDrag (const juce::MouseEvent& event)
{
    auto delta = event.position - lastMousePosition;
    lastMousePosition = event.position;

    if (event.mods.isCtrlDown())
        delta.y *= 0.1f;

    dragPosition += delta;

    if (bandPoints.empty())
    {
        draggedBand = hoveredBand = -1;
        return;
    }

    const auto nearest = findNearestBand (bandPoints, dragPosition.x);

    if (draggedBand == -1 && ! (nearest.distance < hitDistance))
        return;

    draggedBand = hoveredBand = nearest.band;

    const float gain = hvk::narrowToFloat (bandGainAxis.pixelToValue (dragPosition.y));
    writeBandGain (draggedBand, applyGainModifiers (gain, event.mods));

    guideLockPosition = bandPoint (draggedBand);
}

void FrequencyView::mouseUp (const juce::MouseEvent&)
{
    guideLockX = guideLockY = false;
    repaint();
}

void FrequencyView::mouseWheelMove (const juce::MouseEvent& event, const juce::MouseWheelDetails& wheel)
{
    const int band = bandHitAt (event.position.x);

    if (band < 0)
        return;

    float step = wheel.deltaY * 0.15f;

    if (wheel.isReversed)
        step = -step;

    if (event.mods.isCtrlDown())
        step *= 0.05f;

    if (step == 0.0f || ! std::isfinite (step))
        return;

    const auto& range = bandGainRange.get();
    const float normalised = juce::jlimit (0.0f, 1.0f, range.toNormalised (bandValues[static_cast<size_t> (band)].gain) + step);
    writeBandGain (band, range.fromNormalised (normalised));
}

void FrequencyView::mouseDoubleClick (const juce::MouseEvent& event)
{
    const int band = bandHitAt (event.position.x);

    if (band < 0)
        return;

    // The first press of the double-click moved the band; typed entry
    // starts from the gain the band had before it. When that press began
    // the undo step and nothing has joined it since, the step is taken
    // back whole, so that no empty step is left behind.
    if (band == clickedBand)
    {
        auto& undoManager = editor.getEditorUndoManager();
        const bool onlyThePress = clickAction != nullptr
                                  && undoManager.getNumActionsInCurrentTransaction() == 1
                                  && lastActionOfTransaction (undoManager) == clickAction;

        // The editor keeps the press's step open between the clicks; should
        // anything else have closed it, nothing can have joined it then, and
        // it is still the last one.
        const bool pressStepClosed = clickAction != nullptr
                                     && undoManager.getNumActionsInCurrentTransaction() == 0
                                     && undoManager.getUndoDescription() == pressStepName;

        if (onlyThePress)
        {
            if (! undoManager.undoCurrentTransactionOnly())
                writeBandGain (band, gainBeforeClick);
        }
        else if (pressStepClosed)
        {
            // Leaves the press on the redo list until the next edit.
            if (! undoManager.undo())
                writeBandGain (band, gainBeforeClick);
        }
        else
        {
            writeBandGain (band, gainBeforeClick);
        }

        clickAction = nullptr;
    }

    const auto request = typedEntryRequest (band);
    entryLabel.setText (bandGainRange->valueToText (bandValues[static_cast<size_t> (band)].gain), juce::dontSendNotification);

    // Set before the pop-up opens, in case it commits before returning.
    entryLabel.onTextChange = [this, band] { commitTypedGain (band); };

    if (launchTypedEntry)
        launchTypedEntry (request, entryLabel);
}

bool FrequencyView::isHoldingPressStep() const
{
    // JUCE counts a second press as part of a double-click within this time
    // of the first.
    const auto sincePressMs = juce::Time::getMillisecondCounter() - clickTimeMs;
    return clickAction != nullptr && sincePressMs <= static_cast<juce::uint32> (juce::MouseEvent::getDoubleClickTimeout());
}

juce::Point<float> FrequencyView::bandPoint (int band) const
{
    const auto& point = bandPoints[static_cast<size_t> (band)];
    return { point.first, point.second };
}

FrequencyView::TypedEntryRequest FrequencyView::typedEntryRequest (int band)
{
    const auto point = bandPoint (band);
    const juce::Rectangle<int> dotArea (juce::roundToInt (point.x - 6.0f), juce::roundToInt (point.y - 6.0f), 12, 12);

    // Thin space before the unit.
    const auto frequencyText = bandText (processorOf (editor).frequencyRange, centreOf (band),
                                         juce::String (juce::CharPointer_UTF8 ("\xe2\x80\x89")));

    return { frequencyText + " gain dB", editor.getLocalArea (this, dotArea) };
}

void FrequencyView::commitTypedGain (int band)
{
    if (const auto gain = hvk::parseTypedValue (bandGainRange, entryLabel.getText()))
        writeBandGain (band, *gain);
}
