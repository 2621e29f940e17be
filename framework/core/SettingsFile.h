#pragma once

#include <juce_data_structures/juce_data_structures.h>
#include <juce_events/juce_events.h>

namespace hvk
{
    /** The per-user settings file: key/value texts kept in memory and saved
        as XML in the layout JUCE's PropertiesFile uses (a `PROPERTIES` root
        with `VALUE` children holding `name` and `val`), so that files written
        before keep their values.

        It is read with HardenedXmlReader, never with JUCE's XML reader.
        Changing a value tells the change listeners and saves the file a
        delay later; the destructor saves what is pending. An invalid file
        keeps the values in memory only. Message thread, except getValue and
        getAllProperties under getLock(). */
    class SettingsFile : public juce::PropertySet,
                         public juce::ChangeBroadcaster,
                         private juce::Timer
    {
    public:
        enum class ReadResult
        {
            read,    ///< the file was read, or there is none (nothing to read)
            refused, ///< the file exists and is no settings file this program can read
            failed   ///< the file could not be opened: nothing changed
        };

        /** Far beyond any settings file this program writes. */
        static constexpr juce::int64 largestFileBytes = 4 * 1024 * 1024;

        SettingsFile (const juce::File& file, int millisecondsBeforeSaving);
        ~SettingsFile() override;

        const juce::File& getFile() const { return file; }

        /** Whether the file's bytes are a settings file that can be read. */
        static ReadResult check (const juce::File& file);

        /** Re-reads the file: values found there replace those in memory,
            others stay. Nothing changes unless the whole file reads. */
        ReadResult reload();

        /** Writes the values now; false when there is no file or the write failed. */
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
        bool needsWriting = false;

        void timerCallback() override;

        JUCE_DECLARE_NON_COPYABLE (SettingsFile)
    };
} // namespace hvk
