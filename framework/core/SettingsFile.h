#pragma once

#include <juce_data_structures/juce_data_structures.h>
#include <juce_events/juce_events.h>

#include <functional>

namespace hvk
{
    /** The per-user settings file: key/value texts kept in memory and saved
        as XML in the layout JUCE's PropertiesFile uses (a `PROPERTIES` root
        with `VALUE` children holding `name` and `val`), so that files written
        before keep their values.

        It is read with HardenedXmlReader, never with JUCE's XML reader,
        through one open descriptor, and within the limits of ParseGuard.h
        (largestSettingsKeys, largestSettingsBytes). Changing a value tells
        the change listeners and saves the file a delay later; the destructor
        saves what is pending.

        Several processes may share the file. Reads and saves hold a lock
        between processes on a lock file beside it (its name and ".lock"),
        waiting at most lockTimeoutMilliseconds. A save reads the file again
        and writes over it only the keys this object changed since it last
        read or wrote the file, and the keys the file lacks (so setDefault's
        values only there); the keys another process saved meanwhile are
        kept and taken into memory (the change listeners are told).

        A save never writes values over a file it could not read: while the
        file exists but cannot be read, a save fails and the values stay in
        memory, pending; a file that the reader refuses is set aside through
        the function given at construction (or, without one, the save
        fails). A failed save says why in the log, once for each new reason.
        Message thread, except getValue and getAllProperties under
        getLock(). */
    class SettingsFile : public juce::PropertySet,
                         public juce::ChangeBroadcaster,
                         private juce::Timer
    {
    public:
        enum class ReadResult
        {
            read,    ///< the file was read, or there is none (nothing to read)
            refused, ///< the file exists and is no settings file this program can read
            failed   ///< the file exists and could not be opened or read: nothing changed
        };

        /** The most bytes read from the file, whatever its layout (comments,
            indentation); what its values take as this program writes them is
            limited by largestSettingsBytes. */
        static constexpr juce::int64 largestFileBytes = 4 * 1024 * 1024;

        /** How long a read or a save waits for another process's lock. A
            save that cannot have it fails and keeps its values pending; a
            read reads without it (the file is only ever replaced whole). */
        static constexpr int lockTimeoutMilliseconds = 1000;

        /** Moves a refused file out of the way so that it is kept; true
            when the file is gone from its place. Called with the lock held. */
        using SetAside = std::function<bool (const juce::File&)>;

        SettingsFile (const juce::File& file, int millisecondsBeforeSaving, SetAside setAsideRefusedFile = {});
        ~SettingsFile() override;

        const juce::File& getFile() const { return file; }

        /** The lock file that reads and saves of `file` hold. */
        static juce::File getLockFile (const juce::File& file);

        /** Whether the file's bytes are a settings file that can be read. */
        static ReadResult check (const juce::File& file);

        /** Sets a value that fills a gap: an instance's default for a key
            the file did not hold. It is saved like any other, but a value
            that another process saved for the key meanwhile wins over it,
            unless it is changed again here first. Like setValue. */
        void setDefault (const juce::String& key, const juce::String& text);

        /** Re-reads the file: values found there replace those in memory,
            except those this object changed since it last read or wrote the
            file (changes not saved yet); others stay. Nothing changes unless
            the whole file reads. */
        ReadResult reload();

        /** Merges the changed values into the file now (see the class); false
            when there is no file or nothing was written (values stay pending). */
        bool save();

        /** Saves when a change is pending; true when nothing was pending. */
        bool saveIfNeeded();

        bool needsToBeSaved() const;
        void setNeedsToBeSaved (bool needsToBeSaved);

    protected:
        void propertyChanged() override;

    private:
        const juce::File file;
        const int delayBeforeSaving;
        const SetAside setAsideRefused;
        bool needsWriting = false;

        /** The values as this object last read or wrote them: what differs
            from these in memory is this process's change. Under getLock(). */
        juce::StringPairArray lastInFile { false };

        /** Values set by setDefault since the file was last read or
            written. Under getLock(). */
        juce::StringPairArray fillIns { false };

        /** Whether this object changed the key since it last read or wrote
            the file: the file held another value or none, and the value is
            no default filled in here. */
        bool changedHere (const juce::String& key, const juce::String& value) const;

        /** The reason last logged for a failed save, so that each is logged once. */
        juce::String reportedProblem;

        bool failSave (const juce::String& problem);
        void timerCallback() override;

        JUCE_DECLARE_NON_COPYABLE (SettingsFile)
    };
} // namespace hvk
