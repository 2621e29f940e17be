#include "GlobalSettings.h"

#include "AppDataFolder.h"

#include <atomic>

namespace hvk
{
    namespace
    {
        // One file object for the process, guarded by the message-manager lock
        // at creation and deletion; it lives while any GlobalSettings does.
        std::unique_ptr<juce::PropertiesFile> sharedSettingsFile;
        std::atomic<int> liveSettingsObjects { 0 };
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

    juce::PropertiesFile::Options GlobalSettings::getSettingsFileOptions()
    {
        juce::PropertiesFile::Options options;
        options.applicationName = JucePlugin_Name;
        options.filenameSuffix = "settings";
        options.folderName = juce::String (JucePlugin_Manufacturer) + "/" + JUCE_STRINGIFY (JucePlugin_CFBundleIdentifier);
        options.osxLibrarySubFolder = "Application Support";
        options.commonToAllUsers = false;
        options.ignoreCaseOfKeyNames = false;
        options.doNotSave = false;
        options.millisecondsBeforeSaving = 3000;
        options.storageFormat = juce::PropertiesFile::storeAsXML;
        return options;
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

    std::unique_ptr<juce::PropertiesFile> GlobalSettings::createSettingsFile()
    {
        // With an invalid file the object never saves: settings stay in memory.
        return std::make_unique<juce::PropertiesFile> (getSettingsFileLocation(), getSettingsFileOptions());
    }

    juce::PropertiesFile* GlobalSettings::getSharedSettingsFile()
    {
        return sharedSettingsFile.get();
    }

    void GlobalSettings::reloadSettingsFile()
    {
        auto* file = sharedSettingsFile.get();
        if (file == nullptr)
            return;

        // reload() overwrites every key it finds on disk; a change another
        // instance made within the last 3 s would be lost without this save.
        if (file->needsToBeSaved() && ! file->saveIfNeeded())
            return;

        file->reload();
        changeListenerCallback (file);
        file->sendChangeMessage();
    }

    void GlobalSettings::activate()
    {
        active.store (true, std::memory_order_release);

        if (! missedChange.exchange (false))
            return;

        juce::MessageManager::callAsync ([this, isAlive = alive]
        {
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

        const auto text = tree[property].toString();
        if (text != file->getValue (property.toString()))
            file->setValue (property.toString(), text);
    }
} // namespace hvk
