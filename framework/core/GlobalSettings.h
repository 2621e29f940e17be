#pragma once

#include "core/SettingsFile.h"

#include <juce_data_structures/juce_data_structures.h>
#include <juce_events/juce_events.h>

#include <atomic>
#include <memory>

namespace hvk
{
    /** Mirrors the per-user settings file into one instance's `globalparams`
        node, both ways.

        Every instance in the process shares one SettingsFile (created
        by the first GlobalSettings, deleted with the last, which saves what is
        pending). A property written into any instance's node is copied into
        the file, which saves itself 3 s after the last change and tells every
        instance's GlobalSettings, which copy the file into their nodes. Values
        that come back from the file are texts; readers convert.

        The file sits in the data folder, "Quorlin.settings"; without a usable
        data folder the settings live in memory only and nothing is written.
        Processes share it: a save writes only this process's changes over
        the file's current content (SettingsFile.h).
        A file that the settings reader refuses (SettingsFile.h) is not read: it
        is renamed to "Quorlin.settings.unreadable" (numbered when that
        exists), the log says so, and the defaults are used; when it cannot
        be renamed the settings live in memory only. A file that exists but
        cannot be opened is left alone: the defaults are used, the settings
        stay in memory while it cannot be read, and the first save after it
        can be read again merges them into it. */
    class GlobalSettings : public juce::ChangeListener,
                           public juce::ValueTree::Listener
    {
    public:
        /** Binds to the instance's `globalparams` node, creating the shared
            file object on first use, and copies the file into the node.
            Takes the message-manager lock; any thread. */
        explicit GlobalSettings (juce::ValueTree globalParamsNode);

        /** Takes the message-manager lock; the last object deletes (and so
            saves) the shared file. */
        ~GlobalSettings() override;

        /** A new file object for the settings file, reading it when it exists
            and the reader takes it (else setting it aside). */
        static std::unique_ptr<SettingsFile> createSettingsFile();

        /** Where the settings file lives; an invalid juce::File without a
            usable data folder. Creates the data folder. */
        static juce::File getSettingsFileLocation();

        /** The file saves itself this long after the last change. */
        static constexpr int millisecondsBeforeSaving = 3000;

        /** The shared file object; null while no instance lives. */
        static SettingsFile* getSharedSettingsFile();

        /** Re-reads the file from disk into the shared object and this node at
            once, then tells the other instances. Changes still waiting for
            their delayed save are saved (merged) first; when that save fails,
            nothing is re-read. A file that the reader refuses is set aside
            instead and the values in memory are saved anew.
            Thread that constructs the instance. */
        void reloadSettingsFile();

        /** The owning processor is whole: change messages from the file now
            reach the node; one that arrived before is caught up on the message
            thread. The constructing thread. */
        void activate();

        /** From the shared file (message thread; also called at construction
            and by reloadSettingsFile): copies every key into the node, without
            undo. A message that arrives while another thread still builds the
            instance is left for activate. */
        void changeListenerCallback (juce::ChangeBroadcaster* source) override;

        /** A property of the node changed (the writer's thread): copies it into
            the file; a number that is not finite is not copied. */
        void valueTreePropertyChanged (juce::ValueTree& tree, const juce::Identifier& property) override;

        void valueTreeChildAdded (juce::ValueTree&, juce::ValueTree&) override {}
        void valueTreeChildRemoved (juce::ValueTree&, juce::ValueTree&, int) override {}
        void valueTreeChildOrderChanged (juce::ValueTree&, int, int) override {}
        void valueTreeParentChanged (juce::ValueTree&) override {}

    private:
        juce::ValueTree globalParams;
        juce::Thread::ThreadID constructingThread = juce::Thread::getCurrentThreadId();
        std::atomic<bool> active { false };
        std::atomic<bool> missedChange { false };

        /** Shared with a catch-up posted by activate; false once this object goes
            (written under the message-manager lock, read on the message thread). */
        std::shared_ptr<std::atomic<bool>> alive = std::make_shared<std::atomic<bool>> (true);

        JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (GlobalSettings)
    };
} // namespace hvk
