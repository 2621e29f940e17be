#include "core/SettingsFile.h"

#include "core/HardenedXmlReader.h"
#include "core/ParseGuard.h"
#include "platform/AtomicFileWriter.h"
#include "platform/FileLock.h"
#include "platform/RegularFile.h"

namespace hvk
{
    namespace
    {
        // The layout JUCE's PropertiesFile writes.
        const char* const fileTag = "PROPERTIES";
        const char* const valueTag = "VALUE";
        const char* const nameAttribute = "name";
        const char* const valueAttribute = "val";

        /** The values' file element, every text mended so that it can be
            read back. */
        std::unique_ptr<juce::XmlElement> toXml (const juce::StringPairArray& values)
        {
            auto root = std::make_unique<juce::XmlElement> (fileTag);
            const auto& keys = values.getAllKeys();
            const auto& texts = values.getAllValues();

            // Linked from the last: JUCE's append walks the list each time.
            for (int i = keys.size(); --i >= 0;)
            {
                auto* element = new juce::XmlElement (valueTag);
                element->setAttribute (nameAttribute, HardenedXmlReader::replaceUnwritableCharacters (keys[i]));
                element->setAttribute (valueAttribute, HardenedXmlReader::replaceUnwritableCharacters (texts[i]));
                root->prependChildElement (element);
            }

            return root;
        }

        /** The bytes a save writes for the values. */
        juce::MemoryBlock toBytes (const juce::StringPairArray& values)
        {
            juce::MemoryOutputStream out;
            toXml (values)->writeTo (out, {});
            return out.getMemoryBlock();
        }

        /** Whether values stay within the settings limits (ParseGuard.h).
            They apply to what is read and, before anything is written, to
            what a save would write, so a file the plug-in wrote is always
            read again. Near the limit, a save that would take a file the
            plug-in read past it (with an instance's defaults added) fails
            and leaves the file as it is, to be read again as it was. */
        bool fitsTheLimits (const juce::StringPairArray& values)
        {
            return values.size() <= largestSettingsKeys && toBytes (values).getSize() <= largestSettingsBytes;
        }

        struct Reading
        {
            SettingsFile::ReadResult result = SettingsFile::ReadResult::read;
            juce::StringPairArray values { false };
            juce::String error;
        };

        /** Reads the file through one open descriptor: a file that another
            process renames over it meanwhile is read whole, old or new. */
        Reading readFile (const juce::File& file)
        {
            Reading reading;

            // A folder in its place is no file either: nothing to read.
            if (! file.existsAsFile())
                return reading;

            juce::MemoryBlock bytes;
            if (const auto read = platform::readRegularFile (file, static_cast<size_t> (SettingsFile::largestFileBytes), bytes); read.failed())
            {
                // Gone since the check: nothing to read.
                if (! file.exists())
                    return reading;

                reading.result = file.getSize() > SettingsFile::largestFileBytes ? SettingsFile::ReadResult::refused
                                                                                 : SettingsFile::ReadResult::failed;
                reading.error = read.getErrorMessage();
                return reading;
            }

            if (bytes.isEmpty())
                return reading;

            reading.result = SettingsFile::ReadResult::refused;

            const auto root = HardenedXmlReader::parse (static_cast<const char*> (bytes.getData()), bytes.getSize());
            if (root == nullptr || ! root->hasTagName (fileTag))
                return reading;

            for (const auto* element : root->getChildWithTagNameIterator (valueTag))
            {
                const auto name = element->getStringAttribute (nameAttribute);
                if (name.isEmpty())
                    continue;

                // A value that was XML was stored as an element of its own.
                const auto* inner = element->getFirstChildElement();
                reading.values.set (name, inner != nullptr ? inner->toString (juce::XmlElement::TextFormat().singleLine().withoutHeader())
                                                           : element->getStringAttribute (valueAttribute));
            }

            if (! fitsTheLimits (reading.values))
            {
                reading.values.clear();
                return reading;
            }

            reading.result = SettingsFile::ReadResult::read;
            return reading;
        }

        /** Reads the file under a shared lock; without the lock (another
            process held it too long, or there is no lock file to be had)
            it is read anyway: it is only ever replaced whole. */
        Reading readFileLocked (const juce::File& file)
        {
            if (! file.existsAsFile())
                return {};

            const platform::FileLock lock (SettingsFile::getLockFile (file), platform::FileLock::Mode::shared, SettingsFile::lockTimeoutMilliseconds);
            return readFile (file);
        }

        juce::String describe (const juce::File& file)
        {
            return juce::String (JucePlugin_Name) + ": the settings file \"" + file.getFullPathName() + "\"";
        }
    } // namespace

    SettingsFile::SettingsFile (const juce::File& f, int millisecondsBeforeSaving, SetAside setAsideRefusedFile)
        : juce::PropertySet (false), file (f), delayBeforeSaving (millisecondsBeforeSaving), setAsideRefused (std::move (setAsideRefusedFile))
    {
        reload();
    }

    SettingsFile::~SettingsFile()
    {
        saveIfNeeded();
    }

    juce::File SettingsFile::getLockFile (const juce::File& f)
    {
        return f.getSiblingFile (f.getFileName() + ".lock");
    }

    bool SettingsFile::changedHere (const juce::String& key, const juce::String& value) const
    {
        if (fillIns.containsKey (key) && fillIns[key] == value)
            return false;

        return ! lastInFile.containsKey (key) || lastInFile[key] != value;
    }

    void SettingsFile::setDefault (const juce::String& key, const juce::String& text)
    {
        const juce::ScopedLock sl (getLock());
        fillIns.set (key, text);
        setValue (key, text);
    }

    SettingsFile::ReadResult SettingsFile::check (const juce::File& f)
    {
        return readFileLocked (f).result;
    }

    SettingsFile::ReadResult SettingsFile::reload()
    {
        const auto reading = readFileLocked (file);
        if (reading.result != ReadResult::read)
            return reading.result;

        const juce::ScopedLock sl (getLock());
        auto& values = getAllProperties();
        const auto& keys = reading.values.getAllKeys();
        const auto& texts = reading.values.getAllValues();

        for (int i = 0; i < keys.size(); ++i)
        {
            if (! values.containsKey (keys[i]) || ! changedHere (keys[i], values[keys[i]]))
                values.set (keys[i], texts[i]);

            fillIns.remove (juce::StringRef (keys[i]));
        }

        lastInFile = reading.values;
        return reading.result;
    }

    bool SettingsFile::save()
    {
        const juce::ScopedLock sl (getLock());
        stopTimer();

        if (file == juce::File() || file.isDirectory() || ! file.getParentDirectory().createDirectory())
            return false;

        // Read, merge and write as one step of this process: another
        // process's save cannot fall between the read and the write.
        const platform::FileLock fileLock (getLockFile (file), platform::FileLock::Mode::exclusive, lockTimeoutMilliseconds);
        if (! fileLock.isLocked())
            return failSave ("cannot be saved now: " + fileLock.getError() + " The settings stay in memory for the next save.");

        auto reading = readFile (file);

        if (reading.result == ReadResult::failed)
            return failSave ("cannot be read (" + reading.error + "), so it is left as it is; the settings stay in memory and are saved once it can be read.");

        // A file the reader refuses was never read: it is kept, not written over.
        if (reading.result == ReadResult::refused)
        {
            if (! setAsideRefused || ! setAsideRefused (file))
                return failSave ("cannot be read safely, nor be moved aside; the settings stay in memory.");

            reading = {};
        }

        // The file as it is now, with this process's changes over it. A key
        // the file lacks takes the value in memory: an instance's defaults
        // go in, and a file deleted meanwhile is written anew with all of them.
        auto& values = getAllProperties();
        auto merged = reading.values;
        {
            const auto& keys = values.getAllKeys();
            const auto& texts = values.getAllValues();

            for (int i = 0; i < keys.size(); ++i)
                if (! merged.containsKey (keys[i]) || changedHere (keys[i], texts[i]))
                    merged.set (keys[i], texts[i]);

            for (const auto& key : lastInFile.getAllKeys())
                if (! values.containsKey (key))
                    merged.remove (juce::StringRef (key));
        }

        if (! fitsTheLimits (merged))
            return failSave ("would hold more than " + juce::String (largestSettingsKeys) + " settings or "
                             + juce::File::descriptionOfSizeInBytes (static_cast<juce::int64> (largestSettingsBytes))
                             + ", more than it may, so it is left as it is; the settings stay in memory.");

        if (! file.existsAsFile() || ! (merged == reading.values))
            if (const auto written = platform::writeFileAtomically (file, toBytes (merged)); written.failed())
                return failSave ("cannot be written: " + written.getErrorMessage() + " The settings stay in memory.");

        // Keys another process saved meanwhile come into memory for every instance.
        bool tookOthers = false;
        {
            const auto& keys = merged.getAllKeys();
            const auto& texts = merged.getAllValues();

            for (int i = 0; i < keys.size(); ++i)
            {
                if (values.containsKey (keys[i]) && values[keys[i]] == texts[i])
                    continue;

                values.set (keys[i], texts[i]);
                tookOthers = true;
            }
        }

        lastInFile = merged;
        fillIns.clear();
        needsWriting = false;
        reportedProblem.clear();

        if (tookOthers)
            sendChangeMessage();

        return true;
    }

    bool SettingsFile::failSave (const juce::String& problem)
    {
        // Each reason once: a file that stays unreadable fails every save.
        if (problem != reportedProblem)
            juce::Logger::writeToLog (describe (file) + " " + problem);

        reportedProblem = problem;
        return false;
    }

    bool SettingsFile::saveIfNeeded()
    {
        const juce::ScopedLock sl (getLock());
        return ! needsWriting || save();
    }

    bool SettingsFile::needsToBeSaved() const
    {
        const juce::ScopedLock sl (getLock());
        return needsWriting;
    }

    void SettingsFile::setNeedsToBeSaved (bool needsToBeSaved)
    {
        const juce::ScopedLock sl (getLock());
        needsWriting = needsToBeSaved;
    }

    void SettingsFile::propertyChanged()
    {
        sendChangeMessage();
        needsWriting = true;

        if (delayBeforeSaving > 0)
            startTimer (delayBeforeSaving);
        else if (delayBeforeSaving == 0)
            saveIfNeeded();
    }

    void SettingsFile::timerCallback()
    {
        saveIfNeeded();
    }
} // namespace hvk
