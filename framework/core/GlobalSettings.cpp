#include "core/GlobalSettings.h"

#include "core/AppDataFolder.h"

#include <atomic>
#include <cmath>

namespace hvk
{
    namespace
    {
        // One file object for the process, guarded by the message-manager lock
        // at creation and deletion; it lives while any GlobalSettings does.
        std::unique_ptr<SettingsFile> sharedSettingsFile;
        std::atomic<int> liveSettingsObjects { 0 };

        /** Whether the settings file may be read: absent, empty, or a
            settings file the reader takes. A file that cannot be opened
            counts as readable: reading it changes nothing, and no save
            writes over it while it cannot be read (SettingsFile). */
        bool isSafeToRead (const juce::File& file)
        {
            return SettingsFile::check (file) != SettingsFile::ReadResult::refused;
        }

        /** Renames a file that the reader refused, so that it is kept for the
            user to look at and the defaults that follow never overwrite it.
            False when it could not be moved. */
        bool setAside (const juce::File& file, const juce::String& whatFollows)
        {
            const auto keptAs = file.getSiblingFile (file.getFileName() + ".unreadable").getNonexistentSibling (false);
            const auto moved = file.moveFileTo (keptAs);

            juce::Logger::writeToLog (moved ? juce::String (JucePlugin_Name) + ": the settings file \"" + file.getFullPathName()
                                                  + "\" cannot be read safely; it was kept as \"" + keptAs.getFileName()
                                                  + "\" and " + whatFollows
                                            : juce::String (JucePlugin_Name) + ": the settings file \"" + file.getFullPathName()
                                                  + "\" cannot be read safely, nor be moved aside; the settings of this session are not saved.");
            return moved;
        }

        const char* const defaultsFollow = "the default settings are used.";
        const char* const memoryFollows = "the settings in memory are saved anew.";
    } // namespace

    GlobalSettings::GlobalSettings (juce::ValueTree globalParamsNode)
    {
        const juce::MessageManagerLock lock;

        ++liveSettingsObjects;
        globalParams = std::move (globalParamsNode);

        if (sharedSettingsFile == nullptr)
            sharedSettingsFile = createSettingsFile();

        globalParams.addListener (this);
        sharedSettingsFile->addChangeListener (this);

        changeListenerCallback (sharedSettingsFile.get());
    }

    GlobalSettings::~GlobalSettings()
    {
        const juce::MessageManagerLock lock;
        alive->store (false, std::memory_order_release);

        if (sharedSettingsFile != nullptr)
            sharedSettingsFile->removeChangeListener (this);

        globalParams.removeListener (this);

        if (--liveSettingsObjects == 0)
            sharedSettingsFile.reset();
    }

    juce::File GlobalSettings::getSettingsFileLocation()
    {
        // Given explicitly: on Linux the options would ignore the maker and
        // bundle folders and put the file straight into ~/.config.
        const auto dataFolder = getAppDataFolder();
        if (! isValidFile (dataFolder))
            return {};

        return dataFolder.getChildFile (juce::String (JucePlugin_Name) + ".settings");
    }

    std::unique_ptr<SettingsFile> GlobalSettings::createSettingsFile()
    {
        // With an invalid file the object never saves: settings stay in memory.
        auto location = getSettingsFileLocation();

        if (isValidFile (location) && ! isSafeToRead (location) && ! setAside (location, defaultsFollow))
            location = juce::File();

        // A file that turns unreadable later is set aside by the save that finds it.
        return std::make_unique<SettingsFile> (location, millisecondsBeforeSaving, [] (const juce::File& refused) { return setAside (refused, memoryFollows); });
    }

    SettingsFile* GlobalSettings::getSharedSettingsFile()
    {
        return sharedSettingsFile.get();
    }

    void GlobalSettings::reloadSettingsFile()
    {
        auto* file = sharedSettingsFile.get();
        if (file == nullptr)
            return;

        // A file that turned unreadable is moved aside before anything is
        // saved over it; the values in memory stay and go into a new file.
        if (! isSafeToRead (file->getFile()))
        {
            if (setAside (file->getFile(), memoryFollows))
                file->setNeedsToBeSaved (true);
            return;
        }

        // A change still waiting for its delayed save goes into the file
        // first, merged with what other processes saved there; when it
        // cannot (the file cannot be read now), nothing is re-read either.
        if (file->needsToBeSaved() && ! file->saveIfNeeded())
            return;

        // Turned unreadable between the check and the read: nothing changed.
        if (file->reload() != SettingsFile::ReadResult::read)
            return;
        changeListenerCallback (file);
        file->sendChangeMessage();
    }

    void GlobalSettings::activate()
    {
        active.store (true, std::memory_order_release);

        if (! missedChange.exchange (false))
            return;

        juce::MessageManager::callAsync ([this, isAlive = alive] {
            if (isAlive->load (std::memory_order_acquire))
                changeListenerCallback (sharedSettingsFile.get());
        });
    }

    void GlobalSettings::changeListenerCallback (juce::ChangeBroadcaster*)
    {
        auto* file = sharedSettingsFile.get();
        if (file == nullptr)
            return;

        // The node belongs to the constructing thread until the instance is whole.
        if (! active.load (std::memory_order_acquire) && juce::Thread::getCurrentThreadId() != constructingThread)
        {
            missedChange.store (true);

            // Activated meanwhile: its catch-up may have missed this one.
            if (! active.load (std::memory_order_acquire))
                return;
        }

        juce::StringPairArray values;
        {
            const juce::ScopedLock fileLock (file->getLock());
            values = file->getAllProperties();
        }

        const auto& keys = values.getAllKeys();
        const auto& texts = values.getAllValues();

        for (int i = 0; i < keys.size(); ++i)
        {
            if (keys[i].isEmpty())
                continue;

            // A value that already reads as the file's text stays as it is:
            // turning `true` into "1" would write into a tree that a host
            // thread may be reading (building it, saving its state) right now.
            const juce::Identifier key (keys[i]);
            if (globalParams.hasProperty (key) && globalParams[key].toString() == texts[i])
                continue;

            globalParams.setProperty (key, texts[i], nullptr);
        }
    }

    void GlobalSettings::valueTreePropertyChanged (juce::ValueTree& tree, const juce::Identifier& property)
    {
        auto* file = sharedSettingsFile.get();
        if (file == nullptr || tree != globalParams)
            return;

        // A number that is not finite has no text (JUCE would turn it into
        // an integer on the way): the file keeps the last value it had.
        const auto& value = tree[property];
        if (value.isDouble() && ! std::isfinite (static_cast<double> (value)))
            return;

        const auto text = value.toString();
        const auto key = property.toString();
        if (text == file->getValue (key))
            return;

        // What the instance writes while it is being built, for a key the
        // file lacks, is its default: it gives way to a value that another
        // process saved meanwhile, where a change made later does not.
        if (! active.load (std::memory_order_acquire) && ! file->containsKey (key))
            file->setDefault (key, text);
        else
            file->setValue (key, text);
    }
} // namespace hvk
