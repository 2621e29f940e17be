// What the look-and-feel draws, against reviewed images: buttons and toggles
// in their states, combo boxes, scrollbars, a menu, a call-out box and a
// tool-tip, inside an editor with a shipped colour scheme.
#include "framework/gui/EditorTestSupport.h"

#include "gui/look/ColorIdentifiers.h"
#include "gui/look/LookNFeel.h"
#include "gui/widgets/TextInputSheet.h"
#include "core/Identifiers.h"

#include "support/ReferenceImages.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <vector>

namespace
{
    // Schemes are loaded by name from the source tree's resources/ColorSchemes folder, so these
    // tests draw with the colour schemes that ship.
    const juce::File shippedSchemes = juce::File (QUORLIN_SOURCE_DIR).getChildFile ("resources").getChildFile ("ColorSchemes");

    // An editor with its processor, the shared look-and-feel and the components added to it.
    // Members are built in declaration order, so the processor exists before the editor that takes
    // it, and the editor exists before the look-and-feel reference is read. They are destroyed in
    // reverse order, so the added children go first.
    struct Editor
    {
        // An empty name keeps the scheme the editor came with. Any other name replaces that scheme
        // with one read from the shipped folder. A failed load is reported with the name, but the
        // test goes on.
        explicit Editor (const juce::String& schemeName = {})
        {
            if (schemeName.isNotEmpty())
            {
                editor.colorScheme = std::make_unique<hvk::ColorScheme> (shippedSchemes);
                EXPECT_TRUE (editor.colorScheme->loadScheme (schemeName)) << schemeName;
            }
        }

        // Looks up the identifier's text through the editor's scheme and wraps the result in a
        // juce::Colour, so tests can compare it with what was drawn.
        juce::Colour scheme (const hvk::StaticIdentifier& id) const { return juce::Colour (editor.getColor (id.getText())); }

        /** An image of the editor's top background colour, drawn on by `draw`. */
        juce::Image canvas (int width, int height, const std::function<void (juce::Graphics&)>& draw) const
        {
            // The image starts transparent and is then filled in full, so every pixel `draw`
            // leaves untouched shows the background colour.
            juce::Image image (juce::Image::ARGB, width, height, true);
            juce::Graphics g (image);
            g.fillAll (scheme (hvk::colorid::backgroundtop));
            draw (g);
            return image;
        }

        /** Adds `child` to the editor at `bounds`, so its colours come from the scheme. */
        template <typename ComponentType>
        ComponentType& add (std::unique_ptr<ComponentType> child, juce::Rectangle<int> bounds)
        {
            // The bounds are set before adding, so the component is laid out when the editor first
            // sees it.
            child->setBounds (bounds);
            editor.addAndMakeVisible (*child);
            // The reference is taken before the move, because the pointer is null afterwards. The
            // heap object never moves, so the reference stays valid when the vector grows.
            auto& added = *child;
            // The vector owns every added component for the Editor's lifetime. Components added in
            // a drawing lambda therefore outlive the draw.
            children.push_back (std::move (child));
            return added;
        }

        /** Paints a component of the editor into `g` at its place. */
        static void paintAt (juce::Graphics& g, juce::Component& component)
        {
            // Restores the origin and clip when this returns, so each call starts from the
            // editor's coordinates again.
            juce::Graphics::ScopedSaveState saved (g);
            g.setOrigin (component.getPosition());
            g.reduceClipRegion (component.getLocalBounds()); // as a window clips it
            // The `true` ignores the component's alpha level, so it paints at full opacity.
            component.paintEntireComponent (g, true);
        }

        quorlin::test::EditorTestProcessor processor;
        quorlin::test::TestEditor editor { processor };
        // Dereferences a static pointer that the editor's construction installs. The member order
        // above guarantees that this line runs after the editor is built.
        hvk::LookNFeel& lookAndFeel = *hvk::PluginEditor::sharedLookAndFeel;
        std::vector<std::unique_ptr<juce::Component>> children;
    };

    /** Gives an editor a scheme whose selection colours no other palette has. */
    struct DistinctSelectionScheme
    {
        // Writes a scheme holding only the two selection colours to a temporary folder. It then
        // points the editor's scheme at that folder, so those colours differ from every other
        // palette.
        explicit DistinctSelectionScheme (quorlin::test::TestEditor& editor)
        {
            folder.createDirectory();
            // The file name has to match the name passed to loadScheme below.
            folder.getChildFile ("Test.xml").replaceWithText (R"(<colorscheme>
                <c id="selectionmain" r="10" g="200" b="30" a="255"/>
                <c id="selectiondisabled" r="90" g="20" b="160" a="255"/>
            </colorscheme>)");

            // This replaces any scheme the editor had, including one chosen by name in Editor's
            // constructor.
            editor.colorScheme = std::make_unique<hvk::ColorScheme> (folder);
            EXPECT_TRUE (editor.colorScheme->loadScheme ("Test"));
        }

        // Removes the temporary folder and the scheme file written into it.
        ~DistinctSelectionScheme() { folder.deleteRecursively(); }

        // These must equal the r, g, b values in the XML above. The tests compare drawn pixels
        // against them.
        const juce::Colour main { 10, 200, 30 };
        const juce::Colour disabled { 90, 20, 160 };
        // This is declared after the colours but is still initialized before the constructor body
        // runs, which turns the temporary file's path into a directory.
        const juce::File folder = juce::File::createTempFile ("schemes");
    };

    // The colour a ColorScheme built on an empty File gives for an identifier. The tests expect it
    // wherever no editor's scheme reaches a component.
    juce::Colour paletteColour (const hvk::StaticIdentifier& id)
    {
        return juce::Colour (hvk::ColorScheme (juce::File()).getColor (id.getText()));
    }

    bool matches (const juce::Image& image, const juce::String& name)
    {
        // Every reference image for these tests lives in the framework/gui reference folder.
        return testsupport::matchesReference (image, testsupport::referenceFolder ("framework/gui"), name);
    }

    // Reference names use lower case, so "Bright" gives "buttons-bright".
    juce::String lower (const char* text) { return juce::String (text).toLowerCase(); }

    // One button to draw. `over` and `down` only reach the draw calls, because no mouse state is
    // set on the component. `connected` is a bitmask of Button::ConnectedOn flags, 0 for none.
    struct ButtonState
    {
        const char* text;
        juce::Rectangle<int> bounds;
        bool over, down, on, enabled;
        int connected;
    };
} // namespace

TEST (LookNFeelDrawing, ButtonsAndTogglesInTheirStatesMatchTheirReviewedImages)
{
    constexpr int left = juce::Button::ConnectedOnLeft;
    constexpr int right = juce::Button::ConnectedOnRight;

    // "Left", "Middle" and "Right" sit at x 8, 72 and 136, each 64 wide, so their connected edges
    // touch. "Top" and "Bottom" stack at y 40 and 56, each 16 high. "Off & on" is pressed and
    // toggled on but disabled.
    const ButtonState buttons[] = {
        { "Normal", { 8, 8, 64, 24 }, false, false, false, true, 0 },
        { "Over", { 80, 8, 64, 24 }, true, false, false, true, 0 },
        { "Down", { 152, 8, 64, 24 }, false, true, false, true, 0 },
        { "On", { 224, 8, 64, 24 }, false, false, true, true, 0 },
        { "Disabled", { 296, 8, 64, 24 }, false, false, false, false, 0 },
        { "Off & on", { 368, 8, 64, 24 }, false, true, true, false, 0 },
        { "Left", { 8, 44, 64, 24 }, false, false, false, true, right },
        { "Middle", { 72, 44, 64, 24 }, false, false, true, true, left | right },
        { "Right", { 136, 44, 64, 24 }, false, false, false, true, left },
        { "Top", { 224, 40, 64, 16 }, false, false, false, true, juce::Button::ConnectedOnBottom },
        { "Bottom", { 224, 56, 64, 16 }, false, true, false, true, juce::Button::ConnectedOnTop },
        { "Two\nlines", { 296, 40, 64, 36 }, false, false, false, true, 0 },
        { "Far too long a text", { 368, 44, 64, 24 }, false, false, false, true, 0 },
    };

    // Toggles are painted through the component, so only `on` and `enabled` matter. `over` and
    // `down` are ignored here.
    const ButtonState toggles[] = {
        { "Listen", { 8, 84, 130, 24 }, false, false, false, true, 0 },
        { "Enable filter", { 148, 84, 130, 24 }, false, false, true, true, 0 },
        { "Disabled", { 288, 84, 130, 24 }, false, false, true, false, 0 },
        { "Small", { 8, 116, 130, 14 }, false, false, true, true, 0 },
    };

    // Each scheme gets a fresh Editor, so components from the previous pass neither pile up nor
    // keep the old scheme.
    for (const auto* schemeName : { "Bright", "Dark" })
    {
        SCOPED_TRACE (schemeName);
        Editor view (schemeName);

        const auto image = view.canvas (440, 140, [&] (juce::Graphics& g) {
            for (const auto& state : buttons)
            {
                // The button joins the editor before it is drawn, so findColour resolves through
                // the editor's scheme.
                auto& button = view.add (std::make_unique<juce::TextButton> (state.text), state.bounds);
                button.setToggleState (state.on, juce::dontSendNotification);
                button.setEnabled (state.enabled);
                button.setConnectedEdges (state.connected);

                juce::Graphics::ScopedSaveState saved (g);
                g.setOrigin (button.getPosition());
                // Drawing through the look-and-feel directly lets hover and press be shown without
                // a mouse. The saved state above restores the origin for the next button.
                view.lookAndFeel.drawButtonBackground (g, button, button.findColour (juce::TextButton::buttonColourId), state.over, state.down);
                view.lookAndFeel.drawButtonText (g, button, state.over, state.down);
            }

            for (const auto& state : toggles)
            {
                auto& toggle = view.add (std::make_unique<juce::ToggleButton> (state.text), state.bounds);
                // The text colour is set from the scheme, so the label follows Bright and Dark
                // alike.
                toggle.setColour (juce::ToggleButton::textColourId, view.scheme (hvk::colorid::textmain));
                toggle.setToggleState (state.on, juce::dontSendNotification);
                toggle.setEnabled (state.enabled);
                Editor::paintAt (g, toggle);
            }
        });

        EXPECT_TRUE (matches (image, "buttons-" + lower (schemeName)));
    }
}

TEST (LookNFeelDrawing, ComboBoxesScrollbarsAndLabelsMatchTheirReviewedImages)
{
    for (const auto* schemeName : { "Bright", "Dark" })
    {
        SCOPED_TRACE (schemeName);
        Editor view (schemeName);

        const auto image = view.canvas (300, 120, [&] (juce::Graphics& g) {
            for (const auto enabled : { true, false })
            {
                // The enabled box sits at y 8 and the disabled one at y 40, so both fit in the
                // same 150-wide column.
                auto& box = view.add (std::make_unique<juce::ComboBox>(), { 8, enabled ? 8 : 40, 150, 24 });
                box.setColour (juce::ComboBox::backgroundColourId, view.scheme (hvk::colorid::backgroundmiddle));
                box.setColour (juce::ComboBox::arrowColourId, view.scheme (hvk::colorid::buttoncontent));
                box.setColour (juce::ComboBox::textColourId, view.scheme (hvk::colorid::textmain));
                // A selected item gives the box text to draw.
                box.addItem ("Bright", 1);
                box.setSelectedId (1, juce::dontSendNotification);
                box.setEnabled (enabled);
                Editor::paintAt (g, box);
            }

            auto& vertical = view.add (std::make_unique<juce::ScrollBar> (true), { 270, 8, 16, 100 });
            // Limits 0 to 100 with start 20 and size 40 put the thumb over the second fifth of the
            // bar. The horizontal bar below covers 50 to 80.
            vertical.setRangeLimits (0.0, 100.0);
            vertical.setCurrentRange (20.0, 40.0);
            Editor::paintAt (g, vertical);

            auto& horizontal = view.add (std::make_unique<juce::ScrollBar> (false), { 8, 96, 240, 16 });
            horizontal.setRangeLimits (0.0, 100.0);
            horizontal.setCurrentRange (50.0, 30.0);
            Editor::paintAt (g, horizontal);

            auto& label = view.add (std::make_unique<juce::Label> (juce::String(), "Bold field"), { 166, 8, 96, 24 });
            // The label's font is set explicitly, so the reference shows the bold style.
            label.setFont (juce::Font ("Mevola", "Bold", 15.0f));
            label.setColour (juce::Label::textColourId, view.scheme (hvk::colorid::textmain));
            Editor::paintAt (g, label);

            // Disabled, with an outline in the text colour, so the image shows how a disabled
            // label's text and outline are drawn.
            auto& disabled = view.add (std::make_unique<juce::Label> (juce::String(), "Disabled"), { 166, 40, 96, 24 });
            disabled.setColour (juce::Label::textColourId, view.scheme (hvk::colorid::textmain));
            disabled.setColour (juce::Label::outlineColourId, view.scheme (hvk::colorid::textmain));
            disabled.setEnabled (false);
            Editor::paintAt (g, disabled);
        });

        EXPECT_TRUE (matches (image, "combo-scroll-label-" + lower (schemeName)));
    }
}

TEST (LookNFeelDrawing, AMenuInsideTheEditorMatchesItsReviewedImage)
{
    Editor view;
    auto& lookAndFeel = view.lookAndFeel;
    // Giving the menu the editor as parent selects the drawing used inside an editor. A later test
    // tells this apart by the rounded corners.
    const auto options = juce::PopupMenu::Options().withParentComponent (&view.editor);
    constexpr int itemHeight = 26;

    struct Item
    {
        const char* text;
        // Only the text is required. The flags default to a plain, active, unticked item with no
        // shortcut.
        bool separator = false, active = true, highlighted = false, ticked = false, subMenu = false;
        const char* shortcut = "";
        bool header = false;
    };

    // One row per kind of item: a header, a ticked item, a highlighted one, an inactive one, an
    // inactive one under the mouse, a submenu, a separator and one with a shortcut.
    const Item items[] = {
        { "Factory presets", false, true, false, false, false, "", true },
        { "Init", false, true, false, true },
        { "Bright vocal", false, true, true },
        { "Locked", false, false },
        { "Locked under the mouse", false, false, true },
        { "More", false, true, false, false, true },
        { "", true },
        { "Save", false, true, false, false, false, "Ctrl+S" },
    };

    // Each item at its ideal height; the window as wide as the widest.
    std::vector<juce::Rectangle<int>> areas;
    // `width` ends as the widest item and `y` as the total height of all items stacked.
    int width = 0;
    int y = 0;

    for (const auto& item : items)
    {
        int w = 0;
        int h = 0;
        // Headers pass -1 as the standard height, and other items pass 26.
        lookAndFeel.getIdealPopupMenuItemSize (item.text, item.separator, item.header ? -1 : itemHeight, w, h);

        if (item.header) // as JUCE's menu sizes its headers
        {
            // Integer growth, for example 20 by 13 grows to 30 by 16.
            h += h / 2;
            w += w / 4;
        }

        // The width is left 0 here and set to the common width when drawn.
        areas.emplace_back (0, y, 0, h);
        width = std::max (width, w);
        y += h;
    }

    // Adds an 8-pixel margin on every side. The origin shift moves the menu into it.
    const auto image = view.canvas (width + 16, y + 16, [&] (juce::Graphics& g) {
        g.setOrigin (8, 8);
        // The background covers exactly the stacked items, `width` by `y`.
        lookAndFeel.drawPopupMenuBackgroundWithOptions (g, width, y, options);

        for (size_t i = 0; i < areas.size(); ++i)
        {
            const auto& item = items[i];
            const auto area = areas[i].withWidth (width);

            if (item.header)
                lookAndFeel.drawPopupMenuSectionHeader (g, area, item.text);
            else
                lookAndFeel.drawPopupMenuItem (g, area, item.separator, item.active, item.highlighted, item.ticked,
                                               item.subMenu, item.text, item.shortcut, nullptr, nullptr);
        }
    });

    EXPECT_TRUE (matches (image, "menu"));
}

TEST (LookNFeelDrawing, ACallOutBoxAndATooltipMatchTheirReviewedImages)
{
    Editor view;

    juce::Label content ({}, "Description");
    content.setSize (120, 40);
    // The box takes the label as content and is placed relative to the 20-by-20 area in the
    // editor's coordinates.
    juce::CallOutBox box (content, { 200, 10, 20, 20 }, &view.editor); // places itself below the area

    const auto callOut = box.createComponentSnapshot (box.getLocalBounds(), true, 1.0f);
    EXPECT_TRUE (matches (callOut, "callout"));

    const juce::String tip = "Drag to set the **resolution** of the codec; double-click to type a value.";
    // Only the size of the result is used. The position (10, 10) and the 600 by 250 area just give
    // the look-and-feel room to lay out the text.
    const auto bounds = view.lookAndFeel.getTooltipBounds (tip, { 10, 10 }, { 0, 0, 600, 250 });
    // A 4-pixel margin around the tool-tip, so the reference also shows its edges against the
    // background.
    const auto tooltip = view.canvas (bounds.getWidth() + 8, bounds.getHeight() + 8, [&] (juce::Graphics& g) {
        g.setOrigin (4, 4);
        view.lookAndFeel.drawTooltip (g, tip, bounds.getWidth(), bounds.getHeight());
    });
    EXPECT_TRUE (matches (tooltip, "tooltip"));
}

TEST (LookNFeelDrawing, TabBarsTableHeadersAndTreeBoxesMatchTheirReviewedImages)
{
    for (const auto* schemeName : { "Bright", "Dark" })
    {
        SCOPED_TRACE (schemeName);
        Editor view (schemeName);

        const auto image = view.canvas (320, 150, [&] (juce::Graphics& g) {
            auto& top = view.add (std::make_unique<juce::TabbedButtonBar> (juce::TabbedButtonBar::TabsAtTop), { 8, 8, 300, 28 });
            auto& left = view.add (std::make_unique<juce::TabbedButtonBar> (juce::TabbedButtonBar::TabsAtLeft), { 8, 44, 28, 100 });

            for (auto* bar : { &top, &left })
            {
                // Index -1 appends, so "Settings" is tab 0 and "About" is tab 1.
                bar->addTab ("Settings", juce::Colours::white, -1);
                bar->addTab ("About", juce::Colours::white, -1);
                // Selects "About" without sending a change message.
                bar->setCurrentTabIndex (1, false);
                bar->resized(); // places the tabs at once: the first tab was slid into place
                Editor::paintAt (g, *bar);
            }

            auto& header = view.add (std::make_unique<juce::TableHeaderComponent>(), { 48, 48, 260, 22 });
            header.addColumn ("Profile", 1, 120);
            header.addColumn ("Default", 2, 100);
            Editor::paintAt (g, header);

            // Tree-view boxes on a bright and a dark background, closed and open.
            const juce::Colour backgrounds[] = { juce::Colours::white, juce::Colours::black };
            // Four boxes 28 apart from x 48. For i = 0 to 3, i / 2 picks white twice and then
            // black twice, and odd i draws the box open.
            for (int i = 0; i < 4; ++i)
            {
                const auto area = juce::Rectangle<float> (48.0f + (float) i * 28.0f, 84.0f, 20.0f, 20.0f);
                g.setColour (backgrounds[i / 2]);
                g.fillRect (area);
                // The last argument leaves the mouse off every box.
                view.lookAndFeel.drawTreeviewPlusMinusBox (g, area, backgrounds[i / 2], i % 2 == 1, false);
            }

            // The default folder image is drawn at its own size to the right of the boxes.
            view.lookAndFeel.getDefaultFolderImage()->drawAt (g, 170.0f, 86.0f, 1.0f);
        });

        EXPECT_TRUE (matches (image, "bars-and-boxes-" + lower (schemeName)));
    }
}

TEST (LookNFeelDrawing, AnAlertWindowOutsideEveryEditorIsDrawnInTheDefaultPalette)
{
    Editor view; // installs the shared look-and-feel; the alert is not inside it

    // The alert is never added to the editor, so no editor's scheme can reach it.
    juce::AlertWindow alert ("Preset not loaded", "The file is no preset of this plug-in.", juce::MessageBoxIconType::NoIcon);
    alert.addButton ("OK", 1);
    alert.addTextEditor ("name", "Init");

    // The snapshot paints the window without putting it on screen.
    const auto image = alert.createComponentSnapshot (alert.getLocalBounds(), true, 1.0f);
    EXPECT_TRUE (matches (image, "alert-window"));
}

TEST (LookNFeelDrawing, ButtonFillsFollowTheStateAndTheHoldingEditorsScheme)
{
    Editor view;
    // The scheme's selection colours differ from the palette's, so each expected colour below
    // tells which source was used.
    const DistinctSelectionScheme scheme (view.editor);

    const auto schemeMain = scheme.main;
    const auto schemeDisabled = scheme.disabled;
    const auto paletteMain = paletteColour (hvk::colorid::selectionmain);
    const auto paletteDisabled = paletteColour (hvk::colorid::selectiondisabled);
    // The colour handed to drawButtonBackground. The cases expect it whenever the button is
    // neither pressed nor on.
    const auto passed = juce::Colour (0xff3366cc);
    const auto ownOn = juce::Colour (0xffcc2222);

    // The button stays enabled itself, but isEnabled() is false through this parent.
    juce::Component disabledParent;
    view.editor.addAndMakeVisible (disabledParent);
    disabledParent.setEnabled (false);

    juce::Component noEditor; // where an alert window's buttons live

    enum Place
    {
        inEditor,
        inDisabledParent,
        outside
    };

    // As the cases show, pressed or on takes the scheme's main selection colour. A button's own on
    // colour wins only while it is enabled. Disabled, directly or through a parent, takes the
    // disabled selection colour. Outside every editor, the palette's colours are used.
    const struct
    {
        const char* name;
        bool down, on, enabled, hasOwnOnColour;
        Place place;
        juce::Colour expected;
    } cases[] = {
        { "normal", false, false, true, false, inEditor, passed },
        { "disabled, not pressed", false, false, false, false, inEditor, passed },
        { "pressed", true, false, true, false, inEditor, schemeMain },
        { "on", false, true, true, false, inEditor, schemeMain },
        { "on with its own on colour", false, true, true, true, inEditor, ownOn },
        { "pressed, own colour, disabled", true, false, false, true, inEditor, schemeDisabled },
        { "pressed in a disabled parent", true, false, true, false, inDisabledParent, schemeDisabled },
        { "pressed outside every editor", true, false, true, false, outside, paletteMain },
        { "on, disabled, outside every editor", false, true, false, false, outside, paletteDisabled },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        juce::TextButton button ("x");
        button.setBounds (0, 0, 40, 24);
        button.setToggleState (c.on, juce::dontSendNotification);
        button.setEnabled (c.enabled);

        if (c.hasOwnOnColour)
            button.setColour (juce::TextButton::buttonOnColourId, ownOn);

        // Chooses the parent for the case, so the button's place in the hierarchy is the only
        // thing that changes.
        auto& parent = c.place == inEditor ? static_cast<juce::Component&> (view.editor)
                                           : (c.place == inDisabledParent ? disabledParent : noEditor);
        parent.addAndMakeVisible (button);

        juce::Image image (juce::Image::ARGB, 40, 24, true);
        juce::Graphics g (image);
        // Hover is always false here, so only press, toggle state, enabled state and place vary.
        view.lookAndFeel.drawButtonBackground (g, button, passed, false, c.down);

        // The image starts transparent, so an exact ARGB match at the centre also needs the fill
        // to be opaque there.
        EXPECT_EQ (image.getPixelAt (20, 12).getARGB(), c.expected.getARGB());
        // Detaches the button before it is destroyed at the end of the case, so the next case
        // starts with a fresh parent.
        parent.removeChildComponent (&button);
    }
}

TEST (LookNFeelDrawing, ScrollbarThumbIsHalfTheBarThickAndInsetAQuarterAtEveryEnd)
{
    Editor view;
    juce::ScrollBar bar (true);
    view.editor.addAndMakeVisible (bar);
    // A red thumb at alpha 0x40, so the hover case can be told apart by its alpha.
    bar.setColour (juce::ScrollBar::thumbColourId, juce::Colour (0x40ff0000));

    // For the 16-wide vertical bar, the thumb is 8 wide at x 4. Start 10 with size 40 loses 4 at
    // each end, giving y 14 and height 32. The horizontal case maps the same way to x 34, width
    // 52.
    const struct
    {
        bool vertical, over;
        int thumbStart, thumbSize;
        juce::Rectangle<int> thumb;
        juce::uint8 alpha;
    } cases[] = {
        { true, false, 10, 40, { 4, 14, 8, 32 }, 0x40 },
        { true, true, 10, 40, { 4, 14, 8, 32 }, 0x60 }, // half as opaque again under the mouse
        { false, false, 30, 60, { 34, 4, 52, 8 }, 0x40 },
        { true, false, 10, 0, {}, 0 }, // no thumb: nothing drawn
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String (c.vertical ? "vertical " : "horizontal ") + juce::String (c.thumbSize));
        // The bar is 16 thick and 100 long in either orientation.
        const auto width = c.vertical ? 16 : 100;
        const auto height = c.vertical ? 100 : 16;

        juce::Image image (juce::Image::ARGB, width, height, true);
        {
            juce::Graphics g (image);
            view.lookAndFeel.drawScrollbar (g, bar, 0, 0, width, height, c.vertical, c.thumbStart, c.thumbSize, c.over, false);
        }

        // The fully covered pixels: round ends leave the corners out.
        juce::Rectangle<int> ink;
        juce::uint8 alpha = 0;
        // Collects the bounding box and the strongest alpha of every pixel with any ink.
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x)
                if (image.getPixelAt (x, y).getAlpha() > 0)
                {
                    // The first inked pixel seeds the box, so the empty starting rectangle adds
                    // nothing to the union.
                    ink = ink.isEmpty() ? juce::Rectangle<int> (x, y, 1, 1) : ink.getUnion ({ x, y, 1, 1 });
                    alpha = std::max (alpha, image.getPixelAt (x, y).getAlpha());
                }

        EXPECT_EQ (ink, c.thumb);
        // Allows one step of rounding in the blended alpha, for example 0x40 times 1.5 is 0x60.
        EXPECT_NEAR (alpha, c.alpha, 1);
    }
}

TEST (LookNFeelDrawing, MenusInsideAnEditorAreRoundedAndOnTheirOwnArePlain)
{
    Editor view;
    auto& lookAndFeel = view.lookAndFeel;

    // Reads the top-left pixel of a 60-by-40 background. That pixel shows whether the corner was
    // cut.
    const auto cornerAlpha = [&] (const juce::PopupMenu::Options& options) {
        juce::Image image (juce::Image::ARGB, 60, 40, true);
        juce::Graphics g (image);
        lookAndFeel.drawPopupMenuBackgroundWithOptions (g, 60, 40, options);
        return image.getPixelAt (0, 0).getAlpha();
    };

    // Without a parent, the corner is painted in the menu background colour's own alpha, so the
    // menu is square.
    EXPECT_EQ (cornerAlpha (juce::PopupMenu::Options()), lookAndFeel.findColour (juce::PopupMenu::backgroundColourId).getAlpha());
    // Inside the editor, the corner stays almost transparent, so the menu is rounded.
    EXPECT_LT (cornerAlpha (juce::PopupMenu::Options().withParentComponent (&view.editor)), 0x40);

    // The same pointer comes back on every call, so the folder image is kept rather than rebuilt.
    EXPECT_EQ (lookAndFeel.getDefaultFolderImage(), lookAndFeel.getDefaultFolderImage());
}

TEST (LookNFeelDrawing, TextEditorsShowTheirSelectionInTheSchemeColourWhateverWasSetBefore)
{
    Editor view;
    const DistinctSelectionScheme scheme (view.editor);
    const auto schemeMain = scheme.main;
    const auto paletteMain = paletteColour (hvk::colorid::selectionmain);

    juce::Component noEditor;

    for (auto* parent : { static_cast<juce::Component*> (&view.editor), &noEditor })
    {
        juce::TextEditor field;
        field.setBounds (0, 0, 80, 20);
        // Red is set first, to show that the drawing call replaces any highlight colour set
        // before.
        field.setColour (juce::TextEditor::highlightColourId, juce::Colours::red);
        field.setColour (juce::TextEditor::backgroundColourId, juce::Colours::white);
        parent->addAndMakeVisible (field);

        juce::Image image (juce::Image::ARGB, 80, 20, true);
        juce::Graphics g (image);
        // As the checks below show, this call sets the highlight and focused-outline colours from
        // the scheme of the editor holding the field, or from the palette outside one.
        view.lookAndFeel.fillTextEditorBackground (g, 80, 20, field);

        const auto expected = parent == &noEditor ? paletteMain : schemeMain;
        EXPECT_EQ (field.findColour (juce::TextEditor::highlightColourId), expected);
        EXPECT_EQ (field.findColour (juce::TextEditor::focusedOutlineColourId), expected);
        // The background colour the field was given is still what fills its centre.
        EXPECT_EQ (image.getPixelAt (40, 10), juce::Colours::white);

        parent->removeChildComponent (&field);
    }
}

// Alert boxes are windows outside the editor; they and the text-input sheet
// take the colours of the scheme the last editor was built with.
TEST (LookNFeelDrawing, AlertBoxesAndTheTextSheetFollowTheEditorsScheme)
{
    for (const auto* schemeName : { "bright", "dark" })
    {
        SCOPED_TRACE (schemeName);
        quorlin::test::EditorTestProcessor processor;
        // The scheme is chosen through the global parameters before the editor is built. These
        // names are lower case, unlike the ones Editor takes.
        processor.globalParamsTree.setProperty (hvk::id::guicolorscheme, schemeName, nullptr);
        quorlin::test::TestEditor editor { processor };

        // Built after the editor and never added to it, so its colours come from the scheme that
        // editor was built with.
        juce::AlertWindow alert ("Manual not found", "The manual could not be opened:\nno program for PDF files.",
                                 juce::MessageBoxIconType::WarningIcon);
        alert.addButton ("OK", 1);
        EXPECT_TRUE (matches (alert.createComponentSnapshot (alert.getLocalBounds(), true, 1.0f),
                              "alert-warning-" + lower (schemeName)));

        // The callback does nothing, because only the drawing is checked.
        hvk::TextInputSheet sheet ("Save preset", "Name of the new preset:", "Init", [] (int, std::string) {});
        // Added to the editor before it is positioned and snapshotted, so it is drawn in the
        // editor's scheme.
        editor.addAndMakeVisible (sheet);
        sheet.setTopLeftPosition (0, 0);
        EXPECT_TRUE (matches (sheet.createComponentSnapshot (sheet.getLocalBounds(), true, 1.0f),
                              "text-sheet-" + lower (schemeName)));
        // Detached before the sheet is destroyed at the end of the pass.
        editor.removeChildComponent (&sheet);
    }
}
