/*
 * Paints a graph's background, border and grid by one of three routes chosen in paintGraph: a
 * cached grid image at physical resolution, a kept layout whose records and label glyphs are
 * reused while the frame is unchanged, or a fresh rendering. Each layout clears grid and calls the
 * subclass's paintGrid(), whose draw calls set grid.frame and append line and label records.
 * drawGridRecords() then draws background, border, lines and labels from those records. gridImage
 * and gridLayoutFrame decide when a layout is reused, and renderGrid() clears the kept frame so
 * the kept route lays out again afterwards.
 */
#include "gui/graph/GraphDisplay.h"

#include "gui/look/ColorIdentifiers.h"
#include "gui/graph/DisplayAxis.h"
#include "gui/look/FontHelpers.h"
#include "gui/graph/GridImageArea.h"
#include "gui/look/PluginComponent.h"

#include "platform/ScopedPdfSnapshot.h"

#include <cmath>

namespace hvk
{
    GraphDisplay::GraphDisplay()
    {
        setSize (600, 400);
        setOpaque (true);
    }

    GraphDisplay::~GraphDisplay() = default;

    void GraphDisplay::mouseWheelMove (const juce::MouseEvent& event, const juce::MouseWheelDetails& wheel)
    {
        // The larger absolute delta decides; an exact tie goes to the vertical target.
        const bool mainlyHorizontal = std::abs (wheel.deltaX) > std::abs (wheel.deltaY);

        if (auto* target = (mainlyHorizontal ? horizontalWheelTarget : verticalWheelTarget).get())
            target->mouseWheelMove (event, wheel);
    }

    void GraphDisplay::paint (juce::Graphics& g)
    {
        g.fillAll (juce::Colours::white);
    }

    void GraphDisplay::paintBackground (juce::Graphics& g)
    {
        if (! backgroundColour.isTransparent())
            g.fillAll (backgroundColour);
    }

    void GraphDisplay::paintGrid (juce::Graphics&) {}

    void GraphDisplay::paintGraph (juce::Graphics& g)
    {
        if (! cacheGrid || isPdfBeingWritten())
        {
            // During a PDF the grid is laid out fresh against the PDF's own context, even with
            // keepGridLayout set.
            if (keepGridLayout && ! isPdfBeingWritten())
                drawKeptGrid (g);
            else
                renderGrid (g);

            return;
        }

        const float pixelScale = g.getInternalContext().getPhysicalPixelScaleFactor();
        const auto bounds = boundsInEditor();
        // The area comes from the display's bounds in the editor and the physical pixel scale; no
        // value sends the paint down the direct path.
        const auto imageArea = physicalGridImageArea (bounds, pixelScale);

        // No size, or too many pixels to keep around.
        if (! imageArea.has_value())
        {
            // Dropped, so a later cachable paint renders afresh even if its size matches the old
            // image.
            gridImage.reset();
            renderGrid (g);
            return;
        }

        // Rebuilt only when the pixel size differs, so moves and partial repaints keep copying the
        // same image.
        if (! gridImage.has_value() || gridImage->getWidth() != imageArea->getWidth() || gridImage->getHeight() != imageArea->getHeight())
        {
            // Cleared, so that whatever the grid leaves transparent stays so.
            juce::Image image (juce::Image::ARGB, imageArea->getWidth(), imageArea->getHeight(), true);
            {
                juce::Graphics imageGraphics (image);
                // The transform lets renderGrid() draw in component coordinates into the image's
                // pixels.
                imageGraphics.addTransform (gridImageTransform (bounds, pixelScale, *imageArea));
                imageGraphics.fillAll (backgroundColour);
                renderGrid (imageGraphics);
            }
            gridImage = image;
        }

        // The saved state restores g's resampling quality after the copy.
        juce::Graphics::ScopedSaveState savedState (g);
        g.setImageResamplingQuality (juce::Graphics::lowResamplingQuality);
        // The scale fits the image back onto the component; for instance an 800 by 400 image on a
        // 400 by 200 display is drawn at 0.5 both ways.
        g.drawImageTransformed (*gridImage,
                                juce::AffineTransform::scale (static_cast<float> (getWidth()) / static_cast<float> (gridImage->getWidth()),
                                                              static_cast<float> (getHeight()) / static_cast<float> (gridImage->getHeight())));
    }

    void GraphDisplay::renderGrid (juce::Graphics& g)
    {
        // The records are laid out anew for this rendering (a PDF, an image):
        // a kept layout no longer matches them.
        gridLayoutFrame.reset();
        grid.clear();
        paintGrid (g);
        drawCollectedGrid (g);
    }

    void GraphDisplay::drawKeptGrid (juce::Graphics& g)
    {
        // The frame is compared field by field; any change lays the grid out anew and rebuilds
        // every label's glyphs.
        const auto frame = gridFrameFor (g);
        const auto sameFrame = [] (const GraphGrid::Frame& a, const GraphGrid::Frame& b) {
            return a.width == b.width && a.height == b.height && a.labelWidth == b.labelWidth
                   && a.pixelScale == b.pixelScale && a.background == b.background;
        };

        if (! (gridLayoutFrame.has_value() && sameFrame (*gridLayoutFrame, frame)))
        {
            grid.clear();
            paintGrid (g);
            gridLayoutFrame = frame;

            labelGlyphs.clear();
            labelGlyphs.reserve (grid.labels.size());

            for (const auto& label : grid.labels)
            {
                auto& glyphs = labelGlyphs.emplace_back();
                // Text wider than the label's area is cut off, not wrapped.
                glyphs.addCurtailedLineOfText (fontRegular10(), label.text, 0.0f, 0.0f, label.area.getWidth(), false);
                glyphs.justifyGlyphs (0, glyphs.getNumGlyphs(), label.area.getX(), label.area.getY(),
                                      label.area.getWidth(), label.area.getHeight(), label.justification);
            }
        }

        // Only this route passes glyphs; drawCollectedGrid() passes none, so its labels go through
        // drawText.
        drawGridRecords (g, &labelGlyphs);
    }

    GraphGrid::Frame GraphDisplay::gridFrameFor (juce::Graphics& g) const
    {
        GraphGrid::Frame frame;
        frame.width = static_cast<float> (getWidth());
        frame.height = static_cast<float> (getHeight());
        frame.labelWidth = labelWidth;
        frame.pixelScale = g.getInternalContext().getPhysicalPixelScaleFactor();
        // The frame holds the scheme's display background, not backgroundColour, so a change of
        // backgroundColour alone does not lay a kept grid out again.
        frame.background = schemeColour (colorid::dispbackground.getText());
        return frame;
    }

    void GraphDisplay::prepareGridFrame (juce::Graphics& g)
    {
        grid.frame = gridFrameFor (g);
    }

    void GraphDisplay::drawGridLine (juce::Graphics& g, const DisplayAxis& axis, const juce::String& label,
                                     float tickLength, int style, float value, juce::Colour colour)
    {
        prepareGridFrame (g);
        grid.addGridLine (axis, label, tickLength, style, value, colour);
    }

    void GraphDisplay::drawLinearGrid (juce::Graphics& g, const DisplayAxis& axis, int style, bool majorOnly)
    {
        prepareGridFrame (g);
        grid.addLinearGrid (axis, style, majorOnly, rulerColour);
    }

    void GraphDisplay::drawCollectedGrid (juce::Graphics& g)
    {
        drawGridRecords (g, nullptr);
    }

    void GraphDisplay::drawGridRecords (juce::Graphics& g, const std::vector<juce::GlyphArrangement>* glyphs)
    {
        // Background and border first, then all lines, then all labels, so labels sit over lines.
        paintBackground (g);
        drawBorder (g);

        for (const auto& line : grid.lines)
        {
            g.setColour (line.colour);
            g.fillRect (line.x, line.y, line.width, line.height);
        }

        g.setFont (fontRegular10());

        for (size_t i = 0; i < grid.labels.size(); ++i)
        {
            const auto& label = grid.labels[i];
            g.setColour (label.colour);

            // A label without glyphs at its index falls back to drawText; glyphs are drawn only
            // when their area meets the clip, which saves work in small repaints.
            if (glyphs == nullptr || i >= glyphs->size())
                g.drawText (label.text, label.area, label.justification, false);
            else if (g.clipRegionIntersects (label.area.getSmallestIntegerContainer()))
                (*glyphs)[i].draw (g);
        }
    }

    void GraphDisplay::drawBorder (juce::Graphics& g)
    {
        // With no edge set, nothing is drawn.
        if (! (borderLeft || borderTop || borderRight || borderBottom))
            return;

        const float w = static_cast<float> (getWidth());
        const float h = static_cast<float> (getHeight());
        juce::Path border;

        const auto addEdge = [&border] (float x1, float y1, float x2, float y2) { border.addRectangle (juce::Rectangle<float> (juce::Point<float> (x1, y1), juce::Point<float> (x2, y2))); };

        // Each edge reaches 2 pixels outside, so only its inner half pixel shows.
        if (borderLeft)
            addEdge (-2.0f, 0.0f, 0.5f, h);
        if (borderTop)
            addEdge (0.0f, -2.0f, w, 0.5f);
        if (borderRight)
            addEdge (w - 0.5f, 0.0f, w + 2.0f, h);
        if (borderBottom)
            addEdge (0.0f, h - 0.5f, w, h + 2.0f);

        // The scheme's ruler colour at alpha 0x1a, about a tenth opaque.
        g.setColour (schemeColour (colorid::dispruler.getText()).withAlpha (static_cast<juce::uint8> (0x1a)));
        g.fillPath (border);
    }

    juce::Rectangle<float> GraphDisplay::boundsInEditor() const
    {
        const auto localBounds = getLocalBounds().toFloat();

        // Inside an editor the area is in its component's coordinates; without one, in screen
        // coordinates.
        if (auto* editor = findParentComponentOfClass<EditorContext>())
            return editor->getEditorComponent().getLocalArea (this, localBounds);

        return localAreaToGlobal (localBounds);
    }

    juce::Colour GraphDisplay::schemeColour (const juce::String& colourId) const
    {
        return juce::Colour (findColor (this, colourId));
    }
} // namespace hvk
