#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include <memory>

namespace quorlin::test
{
    /** A user's mouse and keyboard on a plug-in editor that the host shows:
        real X input events (the XTest extension) at places given in the
        editor's design units, with the host's message loop running between
        them, so that the plug-in's own window takes them as it would from a
        person. The plug-in's window is the largest window without children
        inside the host's editor window; the editor scales its design evenly
        until it covers that window. */
    class HostedEditorInput
    {
    public:
        /** The editor must be on the desktop already. */
        explicit HostedEditorInput (juce::AudioProcessorEditor& hostEditor);
        ~HostedEditorInput();

        /** False when there is no display, no XTest, or no plug-in window was found. */
        bool isReady() const;

        /** Notches of the wheel over a place; positive turns it up. */
        void wheel (juce::Point<float> designPoint, int notches);

        /** A left click, or `count` of them as fast as a double-click. */
        void click (juce::Point<float> designPoint, int count = 1);

        /** A left click with Alt held. */
        void altClick (juce::Point<float> designPoint);

        /** Presses at `from`, moves in small steps to `to`, releases there. */
        void drag (juce::Point<float> from, juce::Point<float> to);

        /** Types plain text (digits, '-', '.', letters) and Return. */
        void typeAndReturn (const juce::String& text);

    private:
        struct Connection;

        void moveTo (juce::Point<float> designPoint);
        void button (unsigned int number, bool down);
        void key (unsigned long keysym, bool down);
        void pressKey (unsigned long keysym);

        std::unique_ptr<Connection> connection;
        juce::Rectangle<int> area;
        float scale = 1.0f;
    };
} // namespace quorlin::test
