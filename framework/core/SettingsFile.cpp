#include "core/SettingsFile.h"

#include "core/HardenedXmlReader.h"

namespace hvk
{
    namespace
    {
        // The layout JUCE's PropertiesFile writes.
        const char* const fileTag = "PROPERTIES";
        const char* const valueTag = "VALUE";
        const char* const nameAttribute = "name";
        const char* const valueAttribute = "val";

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
        juce::XmlElement root (fileTag);
        const auto& values = getAllProperties();

        for (int i = 0; i < values.size(); ++i)
        {
            auto* element = root.createNewChildElement (valueTag);
            element->setAttribute (nameAttribute, HardenedXmlReader::replaceUnwritableCharacters (values.getAllKeys()[i]));
            element->setAttribute (valueAttribute, HardenedXmlReader::replaceUnwritableCharacters (values.getAllValues()[i]));
        }

        if (! root.writeTo (file, {}))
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
