#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include <memory>
#include <vector>

namespace quorlin::test
{
    /** A user's mouse and keyboard on a plug-in editor that the host shows:
        real X input events (the XTest extension) at places given in the
        editor's design units, with the host's message loop running between
        them, so that the plug-in's own window takes them as it would from a
        person. The plug-in's window is the largest window without children
        inside the host's editor window; the host gives it the editor's own
        shape, and the editor scales its design evenly to fit it.

        Each action hands its events to the X server and returns: the server
        stamps them as it takes them and the plug-in's window receives them in
        that order, whenever its message loop gets to run. What an action
        brings about is for the caller to wait for. */
    class HostedEditorInput
    {
    public:
        /** The editor must be on the desktop already. Runs the host's
            message loop until the host has laid the plug-in's window into its
            own at its full size and the plug-in has drawn into it to its
            edges (laid out at that size), for up to hostWaitMilliseconds. */
        explicit HostedEditorInput (juce::AudioProcessorEditor& hostEditor);
        ~HostedEditorInput();

        /** False when there is no display, no XTest, or no plug-in window was
            found in time. */
        bool isReady() const;

        /** What the constructor last saw of the windows, for a failure's message. */
        juce::String describe() const;

        /** Notches of the wheel over a place; positive turns it up. */
        void wheel (juce::Point<float> designPoint, int notches);

        /** A left click, or `count` of them as fast as a double-click. */
        void click (juce::Point<float> designPoint, int count = 1);

        /** A left click with Alt held. */
        void altClick (juce::Point<float> designPoint);

        /** Presses at `from`, moves in small steps to `to`, releases there. */
        void drag (juce::Point<float> from, juce::Point<float> to);

        /** What the screen shows over an area of the editor, in its design
            units: for waiting until a part of it looks otherwise. Empty when
            the screen could not be read. */
        std::vector<unsigned long> look (juce::Rectangle<float> designArea) const;

        /** Moves the pointer to a place, as a user does before a look at a
            part that shows the pointer over it otherwise. */
        void hover (juce::Point<float> designPoint);

        /** Types plain text (digits, '-', '.', letters) and Return, once the
            keyboard's events go to the plug-in's window; false when they did
            not in time. A field that a click before opens takes them, as the
            plug-in opens it while it handles that click. */
        bool typeAndReturn (const juce::String& text);

    private:
        struct Connection;

        void moveTo (juce::Point<float> designPoint);
        void button (unsigned int number, bool down);
        void key (unsigned long keysym, bool down);
        void pressKey (unsigned long keysym);
        bool findPluginWindow (juce::AudioProcessorEditor& hostEditor);
        bool keysGoToPluginWindow() const;

        std::unique_ptr<Connection> connection;
        unsigned long pluginWindow = 0;
        juce::Rectangle<int> area, fullSizeArea;
        juce::String lastLook;
        float scale = 1.0f;
    };
} // namespace quorlin::test
