#include "core/SettingsFile.h"

#include "core/HardenedXmlReader.h"
#include "core/ParseGuard.h"

namespace hvk
{
    namespace
    {
        // The layout JUCE's PropertiesFile writes.
        const char* const fileTag = "PROPERTIES";
        const char* const valueTag = "VALUE";
        const char* const nameAttribute = "name";
        const char* const valueAttribute = "val";

        /** A file holds at most half of what the reader takes in keys and in
            bytes, so that what an instance adds before writing it back (its
            defaults, a changed value) still reads. */
        constexpr int largestNumberOfValues = maxChildrenPerElement / 2;
        constexpr size_t largestValueBytes = static_cast<size_t> (SettingsFile::largestFileBytes) / 2;

        /** The file's element for the values, every text mended so that it
            can be read back. */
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

        size_t writtenSize (const juce::StringPairArray& values)
        {
            juce::MemoryOutputStream out;
            toXml (values)->writeTo (out, {});
            return out.getDataSize();
        }

        struct Reading
        {
            SettingsFile::ReadResult result = SettingsFile::ReadResult::read;
            juce::StringPairArray values;
        };

        Reading readFile (const juce::File& file)
        {
            Reading reading;

            if (! file.existsAsFile() || file.getSize() == 0)
                return reading;

            reading.result = SettingsFile::ReadResult::refused;
            if (file.getSize() > SettingsFile::largestFileBytes)
                return reading;

            juce::MemoryBlock bytes;
            if (! file.loadFileAsData (bytes))
            {
                reading.result = SettingsFile::ReadResult::failed;
                return reading;
            }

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

            if (reading.values.size() > largestNumberOfValues || writtenSize (reading.values) > largestValueBytes)
                return reading;

            reading.result = SettingsFile::ReadResult::read;
            return reading;
        }
    } // namespace

    SettingsFile::SettingsFile (const juce::File& f, int millisecondsBeforeSaving)
        : juce::PropertySet (false), file (f), delayBeforeSaving (millisecondsBeforeSaving)
    {
        reload();
    }

    SettingsFile::~SettingsFile()
    {
        saveIfNeeded();
    }

    SettingsFile::ReadResult SettingsFile::check (const juce::File& f)
    {
        return readFile (f).result;
    }

    SettingsFile::ReadResult SettingsFile::reload()
    {
        auto reading = readFile (file);
        if (reading.result != ReadResult::read)
            return reading.result;

        const juce::ScopedLock sl (getLock());
        getAllProperties().addArray (reading.values);
        return reading.result;
    }

    bool SettingsFile::save()
    {
        const juce::ScopedLock sl (getLock());
        stopTimer();

        if (file == juce::File() || file.isDirectory() || ! file.getParentDirectory().createDirectory())
            return false;

        // Every value is written as text; none is taken for XML on the way.
        if (! toXml (getAllProperties())->writeTo (file, {}))
            return false;

        needsWriting = false;
        return true;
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
