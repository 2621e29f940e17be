// All 22 marker shapes of a graph drag handle as an editor shows them, in
// both shipped colour schemes.
#include "framework/gui/EditorTestSupport.h"
#include "framework/gui/GraphTestSupport.h"

#include "gui/graph/DisplayAxisLinear.h"
#include "gui/graph/GraphDragHandle.h"
#include "gui/look/ColorIdentifiers.h"

#include "support/ReferenceImages.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <initializer_list>
#include <memory>
#include <vector>

namespace
{
    // Resolved once, at static initialisation, from the source-directory macro; every ShapeBoard
    // loads its scheme by name from this folder.
    const juce::File shippedSchemes = juce::File (QUORLIN_SOURCE_DIR).getChildFile ("resources").getChildFile ("ColorSchemes");

    // Each shape gets a 36 by 40 pixel cell, so the 22 columns and 5 state rows make a board 792
    // by 200 pixels; changing a size changes the rendered image and so the reference comparison.
    constexpr int cellWidth = 36;
    constexpr int cellHeight = 40;
    constexpr int shapeCount = 22;

    // The enumerator's underlying value, 0 to 4, is used directly as the row index in addHandle,
    // so reordering these moves rows in the reference image.
    enum class State
    {
        plain,
        selected,
        hovered,
        pressed,
        pressedAndSelected
    };

    // Listed in the enum's order; its size gives the row count of 5 used for the board's height.
    constexpr std::initializer_list<State> allStates { State::plain, State::selected, State::hovered, State::pressed,
                                                       State::pressedAndSelected };

    /** Whether a state draws the shape differently from plain. */
    bool changesShape (State state, int shape)
    {
        // Decides which grid cells get a handle: the plain row holds every shape, the other rows
        // only the listed ones, and a cell without a handle shows only background. Shape 12, for
        // example, appears in all five rows, shape 5 only in the plain row.
        switch (state)
        {
            case State::plain: return true;
            case State::selected: return shape == 11 || shape == 12 || shape == 15 || shape == 18 || shape == 22;
            case State::hovered: return shape == 2 || shape == 3 || shape == 4 || shape == 19;
            case State::pressed: return shape == 1 || shape == 11 || shape == 12 || shape == 15;
            case State::pressedAndSelected: return shape == 12 || shape == 15;
        }
        // Reached only for a value outside the enumerators, which then draws nothing.
        return false;
    }

    /** A display background in an editor with one column per shape and one
        row per state; each cell has its own axes, x 0..100 and y -12..12 dB
        upward, so the value (50, 0) lies in the cell's middle. */
    struct ShapeBoard : juce::Component
    {
        // The scheme must be loaded before the colour lookups below; a failed load is reported
        // with the scheme name, but the board is still built and drawn.
        explicit ShapeBoard (const juce::String& schemeName)
        {
            editor.colorScheme = std::make_unique<hvk::ColorScheme> (shippedSchemes);
            EXPECT_TRUE (editor.colorScheme->loadScheme (schemeName)) << schemeName;
            editor.addAndMakeVisible (*this);
            setBounds (0, 0, shapeCount * cellWidth, static_cast<int> (allStates.size()) * cellHeight);

            // Read once and handed to every handle: outline ink from the handle colour, fill from
            // the display background, second colour from the selection colour.
            const auto ink = juce::Colour (editor.getColor (hvk::colorid::handle.getText()));
            const auto background = juce::Colour (editor.getColor (hvk::colorid::dispbackground.getText()));
            const auto accent = juce::Colour (editor.getColor (hvk::colorid::selectionmain.getText()));

            for (const auto state : allStates)
                for (int shape = 1; shape <= shapeCount; ++shape)
                    if (changesShape (state, shape))
                        addHandle (shape, state, ink, background, accent);
        }

        void addHandle (int shape, State state, juce::Colour ink, juce::Colour background, juce::Colour accent)
        {
            // Cell origin: for shape 3 in the hovered row, left is 2 × 36 = 72 and top is 2 × 40 =
            // 80.
            const int left = (shape - 1) * cellWidth;
            const int top = static_cast<int> (state) * cellHeight;

            // Each handle gets its own axes with a 2 pixel margin inside its cell: x 0..100 spans
            // left+2..left+34, putting 50 at left+18, the cell's centre. The vector holds
            // unique_ptrs, so an axis a handle refers to keeps its address when the vector grows.
            auto& across = *axes.emplace_back (std::make_unique<hvk::DisplayAxisLinear> (
                quorlin::test::makeLinearAxis (0.0, 100.0, static_cast<float> (left + 2), static_cast<float> (left + cellWidth - 2))));
            // Drawn upward: -12 dB at top+38 and +12 dB at top+2, 1.5 pixels per dB, so 0 dB lands
            // on top+20, the cell's middle.
            auto& up = *axes.emplace_back (std::make_unique<hvk::DisplayAxisLinear> (
                quorlin::test::makeLinearAxis (-12.0, 12.0, static_cast<float> (top + cellHeight - 2), static_cast<float> (top + 2))));

            auto& handle = *handles.emplace_back (std::make_unique<hvk::GraphDragHandle> (across, up, shape));
            addAndMakeVisible (handle);

            handle.colour = ink;
            handle.fillColour = background;
            handle.colour2 = accent;
            // Shapes 8 and 9 sit at -6 dB, pixel top+29 on this axis, instead of the middle at
            // top+20.
            handle.value = { 50.0, shape == 8 || shape == 9 ? -6.0 : 0.0 };
            handle.angle = shape == 22 ? 0.0f : 0.6f;
            handle.outlineExtent = 1.0f;
            handle.label = shape == 4 ? "1" : (shape == 19 ? "2" : "3");
            handle.labelOnLeft = shape != 19;
            // The pressed-and-selected row sets both selected and dragging; the hovered row sets
            // only hover.
            handle.selected = state == State::selected || state == State::pressedAndSelected;
            handle.hover = state == State::hovered;
            handle.dragging = state == State::pressed || state == State::pressedAndSelected;

            // The read-out shapes and the two flag shapes start from their own boxes; every other
            // shape starts from a 30 by 24 box centred vertically in the cell, top+8 to top+32.
            if (shape == hvk::GraphDragHandle::yReadoutShape)
            {
                handle.offset = { 0.0f, 5.0f };
                handle.setBounds (left + 3, top, 30, 12);
            }
            else if (shape == hvk::GraphDragHandle::xReadoutShape)
            {
                handle.offset = { 13.0f, 0.0f };
                handle.setBounds (left, top + 12, 28, 16);
            }
            else if (shape == 8 || shape == 9)
            {
                handle.setBounds (left + 3, top, 30, 14);
            }
            else
            {
                handle.setBounds (left + 3, top + 8, 30, 24);
            }

            // Called last so it sees the value, offset and starting bounds set above; it then
            // moves or resizes the box according to the shape.
            handle.updatePosition();
        }

        void paint (juce::Graphics& g) override
        {
            // Same colour as the handles' fill colour, so filled areas blend with the background.
            g.fillAll (juce::Colour (editor.getColor (hvk::colorid::dispbackground.getText())));
        }

        // Renders the board and all its handles into a transparent image of the board's size, with
        // no window involved.
        juce::Image render()
        {
            juce::Image image (juce::Image::ARGB, getWidth(), getHeight(), true);
            juce::Graphics g (image);
            paintEntireComponent (g, true);
            return image;
        }

        // The editor is built from the processor, so the processor has to be declared, and so
        // constructed, first.
        quorlin::test::EditorTestProcessor processor;
        quorlin::test::TestEditor editor { processor };
        // Declared before handles, so the handles, which refer to these axes, are destroyed first.
        std::vector<std::unique_ptr<hvk::DisplayAxisLinear>> axes;
        std::vector<std::unique_ptr<hvk::GraphDragHandle>> handles;
    };
} // namespace

TEST (GraphDragHandle, AllShapesMatchTheirReviewedImage)
{
    // Columns: shapes 1 to 22. Rows: plain, selected, hovered, pressed, and
    // pressed while selected (only where that state changes the shape),
    // bright scheme above, dark below.
    ShapeBoard bright ("Bright");
    // Each board has its own processor, editor and loaded scheme, so each renders with its own
    // scheme's colours only.
    ShapeBoard dark ("Dark");
    const auto top = bright.render();
    const auto bottom = dark.render();

    // A transparent sheet as wide as one board and as high as both, 792 by 400 pixels.
    juce::Image sheet (juce::Image::ARGB, top.getWidth(), top.getHeight() + bottom.getHeight(), true);
    {
        // Scoped so the Graphics context is finished before the sheet is compared.
        juce::Graphics g (sheet);
        g.drawImageAt (top, 0, 0);
        g.drawImageAt (bottom, 0, top.getHeight());
    }

    // A change to any drawn cell in either scheme makes this comparison with the stored
    // "handle-shapes" image fail.
    EXPECT_TRUE (testsupport::matchesReference (sheet, testsupport::referenceFolder ("framework/gui"), "handle-shapes"));
}

TEST (GraphDragHandle, SomeMarkersFollowTheirValue)
{
    struct Case
    {
        const char* what;
        int shape;
        juce::String label;
        double x;
        // centreInked: the pixel at the marker's centre is more than half opaque; anythingInked:
        // some pixel has any alpha at all.
        bool centreInked;
        bool anythingInked;
    };

    // The x axis runs 0..100; the markers sit at y 0, in the middle.
    const Case cases[] = {
        { "start tab left of the axis", 4, "S", -1.0, false, false },
        { "start tab on the axis", 4, "S", 0.0, true, true },
        { "other tab left of the axis", 4, "1", -1.0, true, true },
        { "disc inside: filled", 1, {}, 50.0, true, true },
        { "disc outside: a ring", 1, {}, 120.0, false, true },
        { "shape 7", 7, {}, 50.0, false, false },
        { "shape 0", 0, {}, 50.0, false, false },
        { "shape 23", 23, {}, 50.0, false, false },
    };

    // Each case builds a fresh editor with the Bright scheme; ASSERT_TRUE ends the test if the
    // scheme fails to load.
    for (const auto& c : cases)
    {
        quorlin::test::EditorTestProcessor processor;
        quorlin::test::TestEditor editor { processor };
        editor.colorScheme = std::make_unique<hvk::ColorScheme> (shippedSchemes);
        ASSERT_TRUE (editor.colorScheme->loadScheme ("Bright"));

        // x 0..100 spans pixels 20..120, so x = -1 lands at pixel 19, just left of the axis, and x
        // = 120 at pixel 140, beyond its end; y -1..1 upward over 40..0 puts y 0 at pixel 20.
        const auto across = quorlin::test::makeLinearAxis (0.0, 100.0, 20.0f, 120.0f);
        const auto up = quorlin::test::makeLinearAxis (-1.0, 1.0, 40.0f, 0.0f);
        hvk::GraphDragHandle handle (across, up, c.shape);
        editor.addAndMakeVisible (handle);
        handle.setBounds (0, 0, 30, 24);
        handle.label = c.label;
        handle.value = { c.x, 0.0 };
        handle.updatePosition();

        juce::Image image (juce::Image::ARGB, handle.getWidth(), handle.getHeight(), true);
        {
            juce::Graphics g (image);
            handle.paintEntireComponent (g, true);
        }

        // The tab's centre is its top corner: look just inside the quarter disc.
        auto centre = (handle.centre - handle.getPosition().toFloat()).toInt();
        // For shape 4 the checked pixel is 4 left of the centre's column and 4 below the image
        // top.
        if (c.shape == 4)
            centre = { centre.x - 4, 4 };
        bool anything = false;
        for (int y = 0; y < image.getHeight(); ++y)
            for (int x = 0; x < image.getWidth(); ++x)
                anything = anything || image.getPixelAt (x, y).getAlpha() > 0;

        // Only more than half opaque counts, so faint antialiased edges at the centre do not pass
        // as inked.
        EXPECT_EQ (image.getPixelAt (centre.x, centre.y).getAlpha() > 128, c.centreInked) << c.what;
        EXPECT_EQ (anything, c.anythingInked) << c.what;
    }
}

TEST (GraphDragHandle, MarkersAndTheirSelectionMarksAreAsWideAsTheirStateAsks)
{
    struct Case
    {
        // In the expected widths, pressing adds half a pixel and selection adds 4 pixels for both
        // shapes; shape 12 is one pixel wider than shape 15 in each state.
        int shape;
        bool selected;
        bool pressed;
        float width;
    };

    // The widest inked row, drawn ten times enlarged: the side of a square
    // marker or the diameter of a disc, together with its selection mark.
    const Case cases[] = {
        { 15, false, false, 4.0f },
        { 15, false, true, 4.5f },
        { 15, true, false, 8.0f },
        { 15, true, true, 8.5f },
        { 12, false, false, 5.0f },
        { 12, false, true, 5.5f },
        { 12, true, false, 9.0f },
        { 12, true, true, 9.5f },
    };

    // Drawing at ten times size makes half-pixel widths measurable: 4.5 pixels become 45 inked
    // pixels in a row, and the 0.15 tolerance allows 1.5 zoomed pixels of edge.
    constexpr int zoom = 10;

    for (const auto& c : cases)
    {
        SCOPED_TRACE ("shape " + std::to_string (c.shape) + (c.selected ? ", selected" : "") + (c.pressed ? ", pressed" : ""));
        quorlin::test::EditorTestProcessor processor;
        quorlin::test::TestEditor editor { processor };

        // x 0..100 over pixels 0..100 puts the value 50 at pixel 50; no setBounds is made, so the
        // handle's size comes from updatePosition alone.
        const auto across = quorlin::test::makeLinearAxis (0.0, 100.0, 0.0f, 100.0f);
        const auto up = quorlin::test::makeLinearAxis (-1.0, 1.0, 40.0f, 0.0f);
        hvk::GraphDragHandle handle (across, up, c.shape);
        editor.addAndMakeVisible (handle);
        handle.colour = juce::Colours::black;
        handle.selected = c.selected;
        handle.dragging = c.pressed;
        handle.value = { 50.0, 0.0 };
        handle.updatePosition();

        juce::Image image (juce::Image::ARGB, handle.getWidth() * zoom, handle.getHeight() * zoom, true);
        {
            juce::Graphics g (image);
            // The scale is set before painting, so the handle draws its shapes at ten times size
            // instead of being scaled up as pixels.
            g.addTransform (juce::AffineTransform::scale (static_cast<float> (zoom)));
            handle.paintEntireComponent (g, true);
        }

        // Half the alpha of the faintest ink, the selection mark's third.
        const auto inkedAlpha = 255 / 3 / 2;
        // Largest count of inked pixels in any single row, counted whether or not they touch.
        int widest = 0;
        for (int y = 0; y < image.getHeight(); ++y)
        {
            int inked = 0;
            for (int x = 0; x < image.getWidth(); ++x)
                inked += image.getPixelAt (x, y).getAlpha() > inkedAlpha ? 1 : 0;
            widest = std::max (widest, inked);
        }

        // Back to unzoomed pixels: 85 inked pixels give 8.5, the shape 15 selected-and-pressed
        // width.
        EXPECT_NEAR (static_cast<float> (widest) / zoom, c.width, 0.15f);
    }
}
