#pragma once

#include "gui/graph/GraphGrid.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <optional>
#include <vector>

namespace hvk
{
    class DisplayAxis;

    /** A plotting surface: a background, an optional thin border and a grid of
        lines and labels along its axes, on which subclasses draw their curves
        and mouse guides read values.

        The grid is laid out once into grid records (see GraphGrid) and drawn
        into a cached image at the screen's physical resolution, which later
        paints only copy until the image's pixel size changes. While a PDF
        snapshot is written, and for displays too large to cache, the grid is
        drawn directly so that it stays vector and sharp.

        Subclasses add their grid in paintGrid() through drawGridLine() and
        drawLinearGrid(), and call paintGraph() from paint(). Colours come from
        the enclosing editor's colour scheme; a missing colour is transparent.
        Message thread only. */
    class GraphDisplay : public juce::Component
    {
    public:
        /** 600 by 400 pixels and opaque. */
        GraphDisplay();
        ~GraphDisplay() override;

        /** Hands a wheel gesture on, unchanged: a mainly horizontal one to
            horizontalWheelTarget, any other to verticalWheelTarget. */
        void mouseWheelMove (const juce::MouseEvent& event, const juce::MouseWheelDetails& wheel) override;

        /** Fills the display with white; subclasses call paintGraph() instead. */
        void paint (juce::Graphics& g) override;

        /** Re-places the display's mouse guides from their stored values; empty here. */
        virtual void updateMouseGuides() {}

        /** Kept free for products built on the framework; returns 0 here. */
        virtual int reservedHook52() { return 0; }

        /** Fills the context with backgroundColour unless it is fully transparent. */
        virtual void paintBackground (juce::Graphics& g);

        /** Lets a subclass narrow or widen a value range shown on the display;
            returns it unchanged here. */
        virtual juce::Range<double> adjustRange (juce::Range<double> range) { return range; }

        /** Adds this display's grid lines and labels; empty here. */
        virtual void paintGrid (juce::Graphics& g);

        /** Paints background, border and grid: from the cached grid image, or
            directly while a PDF is written, without caching, or when the
            display has no cachable size. */
        void paintGraph (juce::Graphics& g);

        /** Adds one grid line at `value` on `axis`, and its label when the
            style has one and `label` is not empty (see GraphGrid for the
            styles). `g` is read only for its physical pixel scale, to which
            the line is snapped; nothing is drawn before drawCollectedGrid(). */
        void drawGridLine (juce::Graphics& g, const DisplayAxis& axis, const juce::String& label,
                           float tickLength, int style, float value, juce::Colour colour);

        /** Adds a decimal grid along a linear axis in rulerColour (see
            GraphGrid::addLinearGrid). */
        void drawLinearGrid (juce::Graphics& g, const DisplayAxis& axis, int style, bool majorOnly);

        /** Draws background, border, the collected lines and then their labels. */
        void drawCollectedGrid (juce::Graphics& g);

        /** The grid records of the current rendering, cleared at its start. */
        GraphGrid grid;

        /** Receivers of forwarded wheel gestures; a deleted target gets nothing. */
        juce::WeakReference<juce::Component> horizontalWheelTarget;
        juce::WeakReference<juce::Component> verticalWheelTarget;

        /** Draw the grid from a cached image; owners that change their grid
            on every paint switch it off. */
        bool cacheGrid = true;

        /** The cached grid, made at the first cached paint and made again when
            its pixel size changes. Owners that change axes or colours reset it
            to have the grid rendered anew. */
        std::optional<juce::Image> gridImage;

        /** With cacheGrid off: keep the laid-out grid, its labels' glyphs
            included, from paint to paint, and lay it out again only when the
            display's size, its label column, the pixel scale or the background
            changes. For displays repainted often in small areas, where drawing
            what lies in the area costs less than copying a whole grid image. */
        bool keepGridLayout = false;

        /** What the kept grid was laid out against; none until it is. Owners
            that change their grid in any other way reset it. */
        std::optional<GraphGrid::Frame> gridLayoutFrame;

        /** Width of the label column beside a vertical axis, in pixels. */
        float labelWidth = 15.0f;

        /** While set, mouse guides take guideLockPosition's x (or y) in place
            of the mouse's, so they read out a fixed point (a dragged band). */
        bool guideLockX = false;
        bool guideLockY = false;
        juce::Point<float> guideLockPosition;

        /** Edges that get a thin border line. */
        bool borderLeft = false;
        bool borderTop = false;
        bool borderRight = false;
        bool borderBottom = false;

        /** The display's principal axes, owned by the subclass. */
        DisplayAxis* xAxis = nullptr;
        DisplayAxis* yAxis = nullptr;

        juce::Colour backgroundColour { 0xffffffff }; ///< fill behind the grid
        juce::Colour rulerColour { 0xff000000 };      ///< grid lines and labels

    protected:
        /** A colour of the enclosing editor's scheme; transparent when absent. */
        juce::Colour schemeColour (const juce::String& colourId) const;

        /** Sets what the grid records are laid out against: the display's
            size and label column, g's physical pixel scale and the scheme's
            display background. Every draw... call begins with it. */
        void prepareGridFrame (juce::Graphics& g);

    private:
        void renderGrid (juce::Graphics& g);
        void drawKeptGrid (juce::Graphics& g);
        void drawGridRecords (juce::Graphics& g, const std::vector<juce::GlyphArrangement>* glyphs);
        GraphGrid::Frame gridFrameFor (juce::Graphics& g) const;
        void drawBorder (juce::Graphics& g);
        juce::Rectangle<float> boundsInEditor() const;

        /** The kept grid's labels, laid out as drawText would, one per label. */
        std::vector<juce::GlyphArrangement> labelGlyphs;

        JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (GraphDisplay)
    };
} // namespace hvk
