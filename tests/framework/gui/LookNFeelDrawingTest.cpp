// What the look-and-feel draws, against reviewed images: buttons and toggles
// in their states, combo boxes, scrollbars, a menu, a call-out box and a
// tool-tip, inside an editor with a shipped colour scheme.
#include "EditorTestSupport.h"

#include "gui/ColorIdentifiers.h"
#include "gui/LookNFeel.h"

#include "support/ReferenceImages.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <vector>

namespace
{
    const juce::File shippedSchemes = juce::File (QUORLIN_SOURCE_DIR).getChildFile ("resources").getChildFile ("ColorSchemes");

    // Member order matters: the processor is built before the editor that takes it. On destruction
    // the children go first, and each one leaves the editor as it is deleted, before the editor
    // itself goes.
    struct Editor
    {
        // With an empty name no scheme is loaded, and editor.colorScheme stays as the editor set
        // it up.
        explicit Editor (const juce::String& schemeName = {})
        {
            if (schemeName.isNotEmpty())
            {
                editor.colorScheme = std::make_unique<hvk::ColorScheme> (shippedSchemes);
                EXPECT_TRUE (editor.colorScheme->loadScheme (schemeName)) << schemeName;
            }
        }

        // Reads a colour by the identifier's text from the editor, so the result follows whichever
        // scheme was loaded.
        juce::Colour scheme (const hvk::StaticIdentifier& id) const { return juce::Colour (editor.getColor (id.getText())); }

        /** An image of the editor's top background colour, drawn on by `draw`. */
        juce::Image canvas (int width, int height, const std::function<void (juce::Graphics&)>& draw) const
        {
            // The image starts cleared to transparent and is then filled with the scheme's top
            // background, so semi-transparent drawing blends with the colour it would meet in the
            // editor.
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
            child->setBounds (bounds);
            editor.addAndMakeVisible (*child);
            // The reference is taken before the pointer moves into children; moving a unique_ptr
            // leaves the component where it is, so the reference stays valid for the Editor's
            // lifetime.
            auto& added = *child;
            children.push_back (std::move (child));
            return added;
        }

        /** Paints a component of the editor into `g` at its place. */
        static void paintAt (juce::Graphics& g, juce::Component& component)
        {
            // The saved state undoes the origin shift when the scope ends, so consecutive calls on
            // one Graphics don't add their offsets together.
            juce::Graphics::ScopedSaveState saved (g);
            // Canvas coordinates equal editor coordinates, so shifting to the component's position
            // draws it where it sits in the editor.
            g.setOrigin (component.getPosition());
            component.paintEntireComponent (g, true);
        }

        quorlin::test::EditorTestProcessor processor;
        quorlin::test::TestEditor editor { processor };
        // The drawing calls in the tests go straight to the look-and-feel that PluginEditor
        // shares, not to one made here.
        hvk::LookNFeel& lookAndFeel = *hvk::PluginEditor::sharedLookAndFeel;
        std::vector<std::unique_ptr<juce::Component>> children;
    };

    bool matches (const juce::Image& image, const juce::String& name)
    {
        return testsupport::matchesReference (image, testsupport::referenceFolder ("framework/gui"), name);
    }

    // Turns "Bright" into "bright" for reference image names.
    juce::String lower (const char* text) { return juce::String (text).toLowerCase(); }

    // over and down are passed to the look-and-feel as given; on, enabled and connected are set on
    // the component; connected holds juce::Button edge flags ORed together.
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

    // The first row covers single states. In the second row Left ends at x 72 where Middle begins,
    // and Middle ends at 136 where Right begins, so the connected edges touch. Top (y 40 to 56)
    // meets Bottom in the same way.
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

    // Small is 14 px tall, to show the tick and text squeezed below the others' 24 px height.
    const ButtonState toggles[] = {
        { "Listen", { 8, 84, 130, 24 }, false, false, false, true, 0 },
        { "Enable filter", { 148, 84, 130, 24 }, false, false, true, true, 0 },
        { "Disabled", { 288, 84, 130, 24 }, false, false, true, false, 0 },
        { "Small", { 8, 116, 130, 14 }, false, false, true, true, 0 },
    };

    for (const auto* schemeName : { "Bright", "Dark" })
    {
        SCOPED_TRACE (schemeName);
        Editor view (schemeName);

        // Components are added while the canvas is drawn, so each is already a child of the editor
        // when its colours are looked up.
        const auto image = view.canvas (440, 140, [&] (juce::Graphics& g)
        {
            for (const auto& state : buttons)
            {
                auto& button = view.add (std::make_unique<juce::TextButton> (state.text), state.bounds);
                button.setToggleState (state.on, juce::dontSendNotification);
                button.setEnabled (state.enabled);
                button.setConnectedEdges (state.connected);

                // Background and text are drawn through the look-and-feel, not by painting the
                // button, so the over and down flags come from the table and not from a mouse.
                juce::Graphics::ScopedSaveState saved (g);
                g.setOrigin (button.getPosition());
                view.lookAndFeel.drawButtonBackground (g, button, button.findColour (juce::TextButton::buttonColourId), state.over, state.down);
                view.lookAndFeel.drawButtonText (g, button, state.over, state.down);
            }

            for (const auto& state : toggles)
            {
                auto& toggle = view.add (std::make_unique<juce::ToggleButton> (state.text), state.bounds);
                // The toggle's text colour is set explicitly from the scheme's main text colour.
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

        const auto image = view.canvas (300, 120, [&] (juce::Graphics& g)
        {
            for (const auto enabled : { true, false })
            {
                // The enabled box sits at y 8 and the disabled one at y 40; both show the selected
                // "Bright" item.
                auto& box = view.add (std::make_unique<juce::ComboBox>(), { 8, enabled ? 8 : 40, 150, 24 });
                box.setColour (juce::ComboBox::backgroundColourId, view.scheme (hvk::colorid::backgroundmiddle));
                box.setColour (juce::ComboBox::arrowColourId, view.scheme (hvk::colorid::buttoncontent));
                box.setColour (juce::ComboBox::textColourId, view.scheme (hvk::colorid::textmain));
                box.addItem ("Bright", 1);
                box.setSelectedId (1, juce::dontSendNotification);
                box.setEnabled (enabled);
                Editor::paintAt (g, box);
            }

            auto& vertical = view.add (std::make_unique<juce::ScrollBar> (true), { 270, 8, 16, 100 });
            vertical.setRangeLimits (0.0, 100.0);
            // The arguments are a start and a size, so the thumb covers 20 to 60 of 0 to 100; the
            // horizontal bar below covers 50 to 80.
            vertical.setCurrentRange (20.0, 40.0);
            Editor::paintAt (g, vertical);

            auto& horizontal = view.add (std::make_unique<juce::ScrollBar> (false), { 8, 96, 240, 16 });
            horizontal.setRangeLimits (0.0, 100.0);
            horizontal.setCurrentRange (50.0, 30.0);
            Editor::paintAt (g, horizontal);

            auto& label = view.add (std::make_unique<juce::Label> (juce::String(), "Bold field"), { 166, 8, 96, 24 });
            // Requests the bold style of the embedded family by name.
            label.setFont (juce::Font ("Mevola", "Bold", 15.0f));
            label.setColour (juce::Label::textColourId, view.scheme (hvk::colorid::textmain));
            Editor::paintAt (g, label);

            auto& disabled = view.add (std::make_unique<juce::Label> (juce::String(), "Disabled"), { 166, 40, 96, 24 });
            disabled.setColour (juce::Label::textColourId, view.scheme (hvk::colorid::textmain));
            // Sets an outline colour too, so the disabled label's outline is also in the image.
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
    // Gives the background call the same parent component that a menu shown inside the editor
    // would have.
    const auto options = juce::PopupMenu::Options().withParentComponent (&view.editor);
    constexpr int itemHeight = 26;

    struct Item
    {
        const char* text;
        bool separator = false, active = true, highlighted = false, ticked = false, subMenu = false;
        const char* shortcut = "";
        bool header = false;
    };

    // Fields are given in order: text, separator, active, highlighted, ticked, subMenu, shortcut,
    // header. So "Init" is ticked, "Locked under the mouse" is inactive yet highlighted, "More"
    // opens a submenu, the empty item is a separator and "Save" shows a shortcut.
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
    int width = 0;
    int y = 0;

    for (const auto& item : items)
    {
        int w = 0;
        int h = 0;
        // Headers pass −1 as the standard height; other items ask for 26 px.
        lookAndFeel.getIdealPopupMenuItemSize (item.text, item.separator, item.header ? -1 : itemHeight, w, h);

        if (item.header) // as JUCE's menu sizes its headers
        {
            // Grows a header by a half in height and a quarter in width; an ideal size of 100 × 20
            // becomes 125 × 30.
            h += h / 2;
            w += w / 4;
        }

        // Areas are stacked from y 0 with zero width; each is widened to the final widest width
        // when it is drawn.
        areas.emplace_back (0, y, 0, h);
        width = std::max (width, w);
        y += h;
    }

    // An 8 px margin on every side, matched by the origin shift, keeps the menu's edges and shadow
    // inside the image.
    const auto image = view.canvas (width + 16, y + 16, [&] (juce::Graphics& g)
    {
        g.setOrigin (8, 8);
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
    // The box sizes itself around the 120 × 40 content, and the snapshot covers its whole local
    // bounds.
    juce::CallOutBox box (content, { 200, 10, 20, 20 }, &view.editor); // places itself below the area

    const auto callOut = box.createComponentSnapshot (box.getLocalBounds(), true, 1.0f);
    EXPECT_TRUE (matches (callOut, "callout"));

    const juce::String tip = "Drag to set the **resolution** of the codec; double-click to type a value.";
    // Bounds for a tip at (10, 10) inside a 600 × 250 area, the editor's design size; the canvas
    // adds a 4 px margin on each side.
    const auto bounds = view.lookAndFeel.getTooltipBounds (tip, { 10, 10 }, { 0, 0, 600, 250 });
    const auto tooltip = view.canvas (bounds.getWidth() + 8, bounds.getHeight() + 8, [&] (juce::Graphics& g)
    {
        g.setOrigin (4, 4);
        view.lookAndFeel.drawTooltip (g, tip, bounds.getWidth(), bounds.getHeight());
    });
    EXPECT_TRUE (matches (tooltip, "tooltip"));
}
