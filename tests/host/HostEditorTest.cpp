// The editor of the built VST3 and LV2, as a host shows it: opened in a window
// at the user's GUI scale and closed again, over and over, while an audio
// thread renders; a state restored from a host thread while it is open; an
// LV2 window that the host sizes otherwise than the GUI scale asks.
#include "host/HostedRender.h"
#include "host/PluginHost.h"
#include "support/FocusedWindow.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <thread>
#include <tuple>

#include <X11/Xlib.h>
#include <X11/Xutil.h>

namespace
{
    using namespace quorlin::test;

    using EditorCase = std::tuple<PluginFormatKind, int>; ///< format, GUI scale in percent

    /** The per-user settings file the plug-in reads when it is loaded. */
    void writeGuiScaleSetting (int percent)
    {
        const auto folder = juce::File (std::getenv ("XDG_CONFIG_HOME")).getChildFile ("Havelund/com.havelund.quorlin");
        ASSERT_TRUE (folder.createDirectory());

        juce::PropertiesFile::Options options;
        options.storageFormat = juce::PropertiesFile::storeAsXML;
        juce::PropertiesFile settings (folder.getChildFile ("Quorlin.settings"), options);
        settings.setValue ("guiscale", percent);
        ASSERT_TRUE (settings.save());
    }

    /** Renders noise on its own thread, as a host's audio thread does, until stopped. */
    class RenderThread
    {
    public:
        explicit RenderThread (juce::AudioPluginInstance& plugin)
            : thread ([this, &plugin] {
                juce::Random random (7);
                juce::AudioBuffer<float> buffer (2, 256);
                juce::MidiBuffer midi;

                while (! stop.load())
                {
                    for (int c = 0; c < 2; ++c)
                        for (int i = 0; i < buffer.getNumSamples(); ++i)
                            buffer.setSample (c, i, 0.3f * (2.0f * random.nextFloat() - 1.0f));

                    plugin.processBlock (buffer, midi);

                    for (int c = 0; c < 2; ++c)
                        for (int i = 0; i < buffer.getNumSamples(); ++i)
                            badSamples += std::isfinite (buffer.getSample (c, i)) ? 0 : 1;
                    ++blocks;
                }
            })
        {
        }

        ~RenderThread()
        {
            stop.store (true);
            thread.join();
        }

        std::atomic<bool> stop { false };
        std::atomic<int> badSamples { 0 };
        std::atomic<int> blocks { 0 };

    private:
        std::thread thread;
    };

    struct NestedWindow
    {
        int depth = 0;
        juce::Point<int> size;
        ::Window window = 0;
    };

    /** The most deeply nested window below `window` on the X display that is
        more than a pixel wide: the plug-in's own window, which JUCE's LV2
        host embeds in windows of its own (beside 1-pixel helper windows). */
    NestedWindow deepestWindowBelow (Display* display, ::Window window, int depth = 0)
    {
        NestedWindow deepest;
        ::Window root = 0, parent = 0, *children = nullptr;
        unsigned int count = 0;
        if (XQueryTree (display, window, &root, &parent, &children, &count) == 0)
            return deepest;

        for (unsigned int i = 0; i < count; ++i)
        {
            XWindowAttributes attributes {};
            if (XGetWindowAttributes (display, children[i], &attributes) != 0 && attributes.width > 1 && depth + 1 > deepest.depth)
                deepest = { depth + 1, { attributes.width, attributes.height }, children[i] };

            if (const auto below = deepestWindowBelow (display, children[i], depth + 1); below.depth > deepest.depth)
                deepest = below;
        }

        if (children != nullptr)
            XFree (children);

        return deepest;
    }

    juce::Point<int> pluginWindowSize (const juce::ComponentPeer& hostWindow)
    {
        auto* display = XOpenDisplay (nullptr);
        if (display == nullptr)
            return {};

        const auto size = deepestWindowBelow (display, reinterpret_cast<::Window> (hostWindow.getNativeHandle())).size;
        XCloseDisplay (display);
        return size;
    }

    /** Where the plug-in's window inside the host's shows anything but
        black, in that window's pixels; empty when nothing is drawn. */
    juce::Rectangle<int> drawnPartOfPluginWindow (const juce::ComponentPeer& hostWindow)
    {
        auto* display = XOpenDisplay (nullptr);
        if (display == nullptr)
            return {};

        juce::Rectangle<int> drawn;
        const auto plugin = deepestWindowBelow (display, reinterpret_cast<::Window> (hostWindow.getNativeHandle()));
        if (auto* image = plugin.window != 0 ? XGetImage (display, plugin.window, 0, 0, (unsigned int) plugin.size.x,
                                                          (unsigned int) plugin.size.y, AllPlanes, ZPixmap)
                                             : nullptr)
        {
            int left = plugin.size.x, top = plugin.size.y, right = -1, bottom = -1;
            for (int y = 0; y < plugin.size.y; ++y)
                for (int x = 0; x < plugin.size.x; ++x)
                {
                    const auto pixel = XGetPixel (image, x, y);
                    if (((pixel >> 16) & 0xff) > 8 || ((pixel >> 8) & 0xff) > 8 || (pixel & 0xff) > 8)
                    {
                        left = std::min (left, x);
                        right = std::max (right, x);
                        top = std::min (top, y);
                        bottom = std::max (bottom, y);
                    }
                }

            if (right >= left)
                drawn = { left, top, right - left + 1, bottom - top + 1 };
            XDestroyImage (image);
        }

        XCloseDisplay (display);
        return drawn;
    }

    class HostEditorTest : public ::testing::TestWithParam<EditorCase>
    {
    protected:
        PluginFormatKind format() const { return std::get<0> (GetParam()); }
        int scale() const { return std::get<1> (GetParam()); }
    };
} // namespace

TEST_P (HostEditorTest, OpensAtTheGuiScaleAndClosesRepeatedlyWhileBlocksRender)
{
    writeGuiScaleSetting (scale());

    juce::String error;
    auto plugin = loadQuorlin (format(), error);
    ASSERT_NE (plugin, nullptr) << error;
    prepareHosted (*plugin, 48000.0, 256);
    ASSERT_TRUE (plugin->hasEditor());

    {
        RenderThread render (*plugin);

        for (int round = 0; round < 4; ++round)
        {
            SCOPED_TRACE ("round " + juce::String (round));
            ShownEditor shown (*plugin);
            ASSERT_NE (shown.editor, nullptr);
            const auto expected = juce::Point<int> (6 * scale(), 250 * scale() / 100);
            hvk::test::pumpMessagesUntil ([&] { return shown.editor->getBounds().getBottomRight() == expected; },
                                          hostWaitMilliseconds);

            EXPECT_EQ (shown.editor->getWidth(), 6 * scale());
            EXPECT_EQ (shown.editor->getHeight(), 250 * scale() / 100);
        }

        EXPECT_GT (render.blocks.load(), 0);
        EXPECT_EQ (render.badSamples.load(), 0);
    }

    plugin->releaseResources();
}

TEST_P (HostEditorTest, AStateRestoredFromAHostThreadWhileTheEditorIsOpen)
{
    writeGuiScaleSetting (scale());

    juce::String error;
    auto plugin = loadQuorlin (format(), error);
    ASSERT_NE (plugin, nullptr) << error;
    prepareHosted (*plugin, 48000.0, 256);

    // A state with other values than the current ones.
    auto* gain = ownParameter (*plugin, format(), gainParam);
    auto* resolution = ownParameter (*plugin, format(), resolutionParam);
    ASSERT_NE (gain, nullptr);
    ASSERT_NE (resolution, nullptr);
    const auto gainBefore = gain->getValue();
    gain->setValue (0.9f);
    resolution->setValue (0.1f);
    settle (*plugin, 256);
    juce::MemoryBlock saved;
    plugin->getStateInformation (saved);
    gain->setValue (gainBefore);
    resolution->setValue (0.75f);
    settle (*plugin, 256);

    {
        RenderThread render (*plugin);
        ShownEditor shown (*plugin);
        ASSERT_NE (shown.editor, nullptr);
        // The state comes while the plug-in's editor is open in the host's window.
        auto* peer = shown.editor->getPeer();
        ASSERT_NE (peer, nullptr);
        ASSERT_TRUE (hvk::test::pumpMessagesUntil ([&] { return pluginWindowSize (*peer) == shown.editor->getBounds().getBottomRight(); },
                                                   hostWaitMilliseconds));

        std::atomic<bool> restored { false };
        std::thread hostThread ([&] {
            plugin->setStateInformation (saved.getData(), (int) saved.getSize());
            restored.store (true);
        });

        while (! restored.load())
            pump (10);
        hostThread.join();
        // The restored values reach the host, and the open editor with them,
        // while the render thread plays.
        hvk::test::pumpMessagesUntil ([&] { return std::abs (gain->getValue() - 0.9f) <= 1.0e-3f
                                                   && std::abs (resolution->getValue() - 0.1f) <= 1.0e-3f; },
                                      hostWaitMilliseconds);

        EXPECT_EQ (render.badSamples.load(), 0);
    }

    settleUntil (*plugin, 256, [&] { return std::abs (gain->getValue() - 0.9f) <= 1.0e-3f
                                            && std::abs (resolution->getValue() - 0.1f) <= 1.0e-3f; });
    EXPECT_NEAR (gain->getValue(), 0.9f, 1.0e-3f);
    EXPECT_NEAR (resolution->getValue(), 0.1f, 1.0e-3f);
    plugin->releaseResources();
}

TEST (HostEditorInLv2, FillsTheWindowTheHostGivesWhenItDiffersFromTheScale)
{
    // Ardour reopens a session with the window's size saved at 125 %, after
    // the GUI scale became 100 %, and keeps that size.
    writeGuiScaleSetting (100);

    juce::String error;
    auto plugin = loadQuorlin (PluginFormatKind::lv2, error);
    ASSERT_NE (plugin, nullptr) << error;

    ShownEditor shown (*plugin);
    ASSERT_NE (shown.editor, nullptr);
    auto& hostWindow = *shown.editor;
    ASSERT_EQ (hostWindow.getBounds().getBottomRight().toString(), "600, 250");

    hostWindow.setSize (750, 313);
    const auto* peer = hostWindow.getPeer();
    ASSERT_NE (peer, nullptr);
    // The host passes its window's new size on to the plug-in's, which follows.
    hvk::test::pumpMessagesUntil ([&] { return pluginWindowSize (*peer).toString() == "750, 313"; }, hostWaitMilliseconds);

    EXPECT_EQ (hostWindow.getBounds().getBottomRight().toString(), "750, 313") << "the host's window";
    EXPECT_EQ (pluginWindowSize (*peer).toString(), "750, 313") << "the plug-in's window inside it";
}

TEST (HostEditorInLv2, AWindowTheHostKeepsLargerShowsTheEditorAtItsScaleCentred)
{
    // An LV2 host's GTK window grows for a larger editor but keeps its size
    // when the GUI scale is made smaller (150 %, then 100 %), and gives that
    // size to the plug-in's window again.
    writeGuiScaleSetting (100);

    juce::String error;
    auto plugin = loadQuorlin (PluginFormatKind::lv2, error);
    ASSERT_NE (plugin, nullptr) << error;

    ShownEditor shown (*plugin);
    ASSERT_NE (shown.editor, nullptr);
    auto& hostWindow = *shown.editor;
    hostWindow.setSize (900, 375);
    const auto* peer = hostWindow.getPeer();
    ASSERT_NE (peer, nullptr);

    const auto expected = juce::Rectangle<int> (150, 62, 600, 250);
    const auto centred = [&] {
        const auto drawn = drawnPartOfPluginWindow (*peer);
        return std::abs (drawn.getX() - expected.getX()) <= 1 && std::abs (drawn.getY() - expected.getY()) <= 1
               && std::abs (drawn.getWidth() - expected.getWidth()) <= 1 && std::abs (drawn.getHeight() - expected.getHeight()) <= 1;
    };
    hvk::test::pumpMessagesUntil ([&] { return pluginWindowSize (*peer).toString() == "900, 375" && centred(); }, hostWaitMilliseconds);

    EXPECT_EQ (pluginWindowSize (*peer).toString(), "900, 375") << "the plug-in's window takes the host's size";
    EXPECT_TRUE (centred()) << "drawn at " << drawnPartOfPluginWindow (*peer).toString() << ", not " << expected.toString();
}

INSTANTIATE_TEST_SUITE_P (FormatsAndScales, HostEditorTest,
                          ::testing::Combine (::testing::Values (PluginFormatKind::vst3, PluginFormatKind::lv2),
                                              ::testing::Values (100, 200)),
                          [] (const auto& testInfo) {
                              return formatName (std::get<0> (testInfo.param)) + "_at_" + std::to_string (std::get<1> (testInfo.param));
                          });
