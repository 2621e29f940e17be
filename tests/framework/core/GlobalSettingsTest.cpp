#include "core/HardenedXmlReader.h"
#include "core/ParseGuard.h"
#include "framework/core/StateTestSupport.h"
#include "platform/AtomicFileWriter.h"
#include "platform/FileLock.h"
#include "support/SecondProcess.h"

#include <atomic>
#include <grp.h>
#include <map>
#include <pwd.h>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

using statetest::CapturedLog;
using statetest::StateTestProcessor;

namespace
{
    class GlobalSettings : public statetest::FreshUser
    {
    protected:
        /** The settings file's content as key/value texts. */
        std::map<juce::String, juce::String> savedSettings() const
        {
            return settingsIn (settingsFile());
        }

        void writeSettings (const std::map<juce::String, juce::String>& values) const
        {
            const auto bytes = settingsBytes (values);
            ASSERT_TRUE (dataFolder().createDirectory().wasOk());
            ASSERT_TRUE (settingsFile().replaceWithData (bytes.data(), bytes.size()));
        }

        std::string fileBytes() const
        {
            juce::MemoryBlock bytes;
            settingsFile().loadFileAsData (bytes);
            return bytes.toString().toStdString();
        }

        juce::File keptFile() const { return dataFolder().getChildFile ("Quorlin.settings.unreadable"); }

    public:
        /** A settings file's bytes as JUCE's PropertiesFile and this program write them. */
        static std::string settingsBytes (const std::map<juce::String, juce::String>& values)
        {
            juce::XmlElement properties ("PROPERTIES");
            for (const auto& [key, text] : values)
            {
                auto* value = properties.createNewChildElement ("VALUE");
                value->setAttribute ("name", key);
                value->setAttribute ("val", text);
            }

            juce::MemoryOutputStream out;
            properties.writeTo (out, {});
            return out.toString().toStdString();
        }

        /** Keys and values of a settings file. */
        static std::map<juce::String, juce::String> settingsIn (const juce::File& file)
        {
            std::map<juce::String, juce::String> values;
            if (auto xml = juce::parseXML (file))
                for (auto* value : xml->getChildWithTagNameIterator ("VALUE"))
                    values[value->getStringAttribute ("name")] = value->getStringAttribute ("val");
            return values;
        }
    };

    /** Lets messages run until `condition` holds; false past the deadline. */
    template <typename Condition>
    bool waitUntil (Condition condition, std::chrono::milliseconds deadline = std::chrono::seconds (10))
    {
        const auto stopAt = std::chrono::steady_clock::now() + deadline;
        while (! condition())
        {
            if (std::chrono::steady_clock::now() > stopAt)
                return false;
            juce::MessageManager::getInstance()->runDispatchLoopUntil (10);
        }
        return true;
    }

    /** What a second process of this program is given: the user's
        configuration folder, and a folder where the two leave marker files
        for each other. */
    const char* const configHomeVariable = "QUORLIN_TEST_CONFIG_HOME";
    const char* const signalsVariable = "QUORLIN_TEST_SIGNALS";

    juce::File settingsFileBelow (const juce::File& configHome)
    {
        return configHome.getChildFile ("Havelund").getChildFile ("com.havelund.quorlin").getChildFile ("Quorlin.settings");
    }

    /** The part a second process plays: run only by a test that starts it. */
    class SecondSettingsProcess : public ::testing::Test
    {
    protected:
        void SetUp() override
        {
            const auto* config = std::getenv (configHomeVariable);
            const auto* signalFolder = std::getenv (signalsVariable);
            if (config == nullptr || signalFolder == nullptr)
                GTEST_SKIP() << "started by another test as its second process";

            configHome.emplace ("XDG_CONFIG_HOME", std::string (config));
            signals = juce::File (signalFolder);
        }

        void signal (const char* name) const { ASSERT_TRUE (signals.getChildFile (name).create().wasOk()); }
        bool waitFor (const char* name) const { return hvk::test::waitForFile (signals.getChildFile (name)); }

        std::optional<statetest::ScopedEnvironment> configHome;
        juce::File signals;
    };
} // namespace

TEST_F (GlobalSettings, DefaultsReachTheFileWhichIsSavedWhenTheLastInstanceCloses)
{
    {
        StateTestProcessor processor;

        ASSERT_NE (hvk::GlobalSettings::getSharedSettingsFile(), nullptr);
        EXPECT_EQ (hvk::GlobalSettings::getSharedSettingsFile()->getFile(), settingsFile());
        EXPECT_EQ (hvk::GlobalSettings::millisecondsBeforeSaving, 3000);
    }

    EXPECT_EQ (hvk::GlobalSettings::getSharedSettingsFile(), nullptr);

    const auto saved = savedSettings();
    const std::map<juce::String, juce::String> expected {
        { "tooltips", "1" },
        { "cycleallpresets", "0" },
        { "guiscale", "125.0" },
        { "tuning", "440.0" },
        { "guicolorscheme", "bright" },
        { "guirate", "30.0" },
        { "initpresetcreated", "1" },
    };
    EXPECT_EQ (saved, expected);
}

TEST_F (GlobalSettings, ValuesInTheFileWinOverDefaultsAndComeBackAsText)
{
    writeSettings ({ { "guiscale", "150.0" }, { "tuning", "1000" }, { "lastexportfolder", "/music" } });

    StateTestProcessor processor;

    EXPECT_TRUE (processor.globalParamsTree[hvk::id::guiscale].equalsWithSameType ("150.0"));
    EXPECT_EQ (processor.globalParamsTree[hvk::id::lastexportfolder].toString(), "/music");
    EXPECT_DOUBLE_EQ (static_cast<double> (processor.globalParamsTree[hvk::id::guirate]), 30.0); // absent: default
    EXPECT_DOUBLE_EQ (hvk::tuningHz, 500.0);

    processor.globalParamsTree.setProperty (hvk::id::tuning, 440.0, nullptr);
}

TEST_F (GlobalSettings, AChangeInOneInstanceReachesTheOthers)
{
    StateTestProcessor first;
    StateTestProcessor second;

    first.globalParamsTree.setProperty (hvk::id::guiscale, 175.0, nullptr);
    EXPECT_DOUBLE_EQ (static_cast<double> (second.globalParamsTree[hvk::id::guiscale]), 125.0); // not yet: asynchronous

    dispatchMessages();

    EXPECT_EQ (second.globalParamsTree[hvk::id::guiscale].toString(), "175.0");
    EXPECT_EQ (hvk::GlobalSettings::getSharedSettingsFile()->getValue ("guiscale"), "175.0");
}

// Mend: a new instance's re-read of the file keeps another instance's change
// that is still waiting for its delayed save.
TEST_F (GlobalSettings, ANewInstanceDoesNotLoseAnUnsavedChange)
{
    StateTestProcessor first;
    dispatchMessages();

    first.globalParamsTree.setProperty (hvk::id::guicolorscheme, "dark", nullptr);
    ASSERT_TRUE (hvk::GlobalSettings::getSharedSettingsFile()->needsToBeSaved());

    StateTestProcessor second; // re-reads the file from disk while constructing
    dispatchMessages();

    EXPECT_EQ (second.globalParamsTree[hvk::id::guicolorscheme].toString(), "dark");
    EXPECT_EQ (first.globalParamsTree[hvk::id::guicolorscheme].toString(), "dark");
    EXPECT_EQ (savedSettings()["guicolorscheme"], "dark");
}

TEST_F (GlobalSettings, AReloadPicksUpWhatWasWrittenToTheFile)
{
    StateTestProcessor processor;
    dispatchMessages();
    hvk::GlobalSettings::getSharedSettingsFile()->saveIfNeeded();

    auto edited = savedSettings();
    edited["guirate"] = "60.0";
    writeSettings (edited);

    processor.globalSettings->reloadSettingsFile();

    EXPECT_EQ (processor.globalParamsTree[hvk::id::guirate].toString(), "60.0");
    EXPECT_EQ (processor.getTimerInterval(), 16);
}

// What the plug-in accepted and wrote back with its defaults added, it reads
// again; a file at the very limit is read, and a save that would take it past
// the limit leaves it as it is.
TEST_F (GlobalSettings, AFileItReadIsWrittenBackWithItsDefaultsAndReadAgain)
{
    struct Case
    {
        const char* what;
        int keys;         // guiscale and others
        size_t fileBytes; // padded to exactly this size; 0: as the keys come
        bool savedWithDefaults;
    };

    const Case cases[] = {
        { "512 keys, the most a file held before", hvk::maxChildrenPerElement / 2, 0, true },
        { "just under 2 MiB, the most a file held before", 1, 2 * 1024 * 1024 - 65, true },
        { "the most keys the reader takes", hvk::largestSettingsKeys, 0, false },
        { "the most bytes the reader takes", 1, hvk::largestSettingsBytes, false },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);

        std::map<juce::String, juce::String> values { { "guiscale", "150.0" } };
        for (int i = 1; i < c.keys; ++i)
            values["key" + juce::String (i)] = "1";

        if (c.fileBytes > 0)
        {
            values["padding"] = "";
            const auto unpadded = settingsBytes (values).size();
            ASSERT_LT (unpadded, c.fileBytes);
            values["padding"] = juce::String::repeatedString ("x", static_cast<int> (c.fileBytes - unpadded));
        }

        const auto bytes = settingsBytes (values);
        ASSERT_TRUE (c.fileBytes == 0 || bytes.size() == c.fileBytes);
        ASSERT_TRUE (dataFolder().createDirectory().wasOk());
        ASSERT_TRUE (settingsFile().replaceWithData (bytes.data(), bytes.size()));

        {
            CapturedLog log;
            StateTestProcessor processor;
            EXPECT_EQ (processor.globalParamsTree[hvk::id::guiscale].toString(), "150.0");

            processor.globalParamsTree.setProperty (hvk::id::guicolorscheme, "dark", nullptr);
            EXPECT_EQ (hvk::GlobalSettings::getSharedSettingsFile()->saveIfNeeded(), c.savedWithDefaults);
            EXPECT_EQ (log.count ("more than it may"), c.savedWithDefaults ? 0 : 1);
        }

        if (c.savedWithDefaults)
            EXPECT_EQ (savedSettings()["tooltips"], "1");
        else
            EXPECT_TRUE (fileBytes() == bytes);

        {
            CapturedLog log;
            StateTestProcessor next;

            EXPECT_EQ (log.count ("cannot be read safely"), 0);
            EXPECT_FALSE (keptFile().exists());
            EXPECT_EQ (next.globalParamsTree[hvk::id::guiscale].toString(), "150.0");
            EXPECT_EQ (next.globalParamsTree[hvk::id::guicolorscheme].toString(), c.savedWithDefaults ? "dark" : "bright");
        }

        dataFolder().deleteRecursively();
    }
}

// A save that cannot have the lock (a stuck process holds it) gives up
// after a bounded wait and keeps its values until a later save.
TEST_F (GlobalSettings, ASaveThatCannotHaveTheLockKeepsItsValuesForTheNext)
{
    StateTestProcessor processor;
    auto* file = hvk::GlobalSettings::getSharedSettingsFile();
    ASSERT_TRUE (file->saveIfNeeded());
    const auto before = fileBytes();

    {
        const hvk::platform::FileLock stuck (hvk::SettingsFile::getLockFile (settingsFile()), hvk::platform::FileLock::Mode::exclusive, 0);
        ASSERT_TRUE (stuck.isLocked()) << stuck.getError();

        CapturedLog log;
        processor.globalParamsTree.setProperty (hvk::id::guicolorscheme, "dark", nullptr);
        EXPECT_FALSE (file->saveIfNeeded());
        EXPECT_FALSE (file->saveIfNeeded());

        EXPECT_TRUE (file->needsToBeSaved());
        EXPECT_EQ (log.count ("stayed locked"), 1);
        EXPECT_TRUE (fileBytes() == before);
    }

    EXPECT_TRUE (file->saveIfNeeded());
    EXPECT_EQ (savedSettings()["guicolorscheme"], "dark");
}

// Another program replaces the file whole by renaming a new one over it
// (another process's save, a version without the lock, an editor): a read
// that races it sees the old file or the new one, never a refusal or a
// failure, which at start-up would set a valid file aside.
TEST_F (GlobalSettings, AFileReplacedWhileItIsReadIsReadWhole)
{
    const std::string versions[] = {
        settingsBytes ({ { "guiscale", "150.0" }, { "padding", juce::String::repeatedString ("x", 1000000) } }),
        settingsBytes ({ { "guiscale", "175.0" } }),
    };
    ASSERT_TRUE (dataFolder().createDirectory().wasOk());
    ASSERT_TRUE (settingsFile().replaceWithData (versions[0].data(), versions[0].size()));

    std::atomic<bool> stop { false };
    std::atomic<int> replacements { 0 };
    std::thread writer ([&] {
        for (size_t i = 1; ! stop.load(); ++i)
        {
            const auto& bytes = versions[i % 2];
            if (hvk::platform::writeFileAtomically (settingsFile(), juce::MemoryBlock (bytes.data(), bytes.size())).wasOk())
                ++replacements;
        }
    });

    hvk::SettingsFile reader (settingsFile(), -1);
    int unreadable = 0, otherValues = 0, reads = 0;
    const auto stopAt = std::chrono::steady_clock::now() + std::chrono::seconds (20);

    for (; reads < 5000 && std::chrono::steady_clock::now() < stopAt; ++reads)
    {
        unreadable += hvk::SettingsFile::check (settingsFile()) != hvk::SettingsFile::ReadResult::read ? 1 : 0;
        unreadable += reader.reload() != hvk::SettingsFile::ReadResult::read ? 1 : 0;

        const auto scale = reader.getValue ("guiscale");
        otherValues += scale != "150.0" && scale != "175.0" ? 1 : 0;
    }

    stop.store (true);
    writer.join();

    EXPECT_GT (replacements.load(), 100);
    EXPECT_EQ (unreadable, 0) << "in " << reads << " reads";
    EXPECT_EQ (otherValues, 0);
}

// Two processes (two hosts, or a host that runs plug-ins apart) share the
// file: a save writes over it only what its own process changed, so what
// the other saved meanwhile stays, and each takes in the other's values.
TEST_F (GlobalSettings, ASaveKeepsWhatAnotherProcessSavedMeanwhile)
{
    const auto signals = userFolder.getChildFile ("signals");
    ASSERT_TRUE (signals.createDirectory().wasOk());
    const statetest::ScopedEnvironment config (configHomeVariable, userFolder.getChildFile (".config").getFullPathName().toStdString());
    const statetest::ScopedEnvironment signalFolder (signalsVariable, signals.getFullPathName().toStdString());

    hvk::test::SecondProcess other ("SecondSettingsProcess.DISABLED_ChangesTheColourSchemeAfterTheOtherSaved", userFolder.getChildFile ("second.log"));
    ASSERT_TRUE (other.started());
    ASSERT_TRUE (hvk::test::waitForFile (signals.getChildFile ("open"))) << other.getOutput();

    {
        StateTestProcessor processor;
        auto* file = hvk::GlobalSettings::getSharedSettingsFile();

        processor.globalParamsTree.setProperty (hvk::id::guiscale, 150.0, nullptr);
        ASSERT_TRUE (file->saveIfNeeded());
        ASSERT_TRUE (signals.getChildFile ("saved").create().wasOk());

        EXPECT_EQ (other.waitForExit(), 0) << other.getOutput();
        EXPECT_EQ (savedSettings()["guiscale"], "150.0");
        EXPECT_EQ (savedSettings()["guicolorscheme"], "dark");

        processor.globalParamsTree.setProperty (hvk::id::guirate, 60.0, nullptr);
        ASSERT_TRUE (file->saveIfNeeded());
        EXPECT_TRUE (waitUntil ([&] { return processor.globalParamsTree[hvk::id::guicolorscheme].toString() == "dark"; }));
    }

    const auto saved = savedSettings();
    EXPECT_EQ (saved.at ("guiscale"), "150.0");
    EXPECT_EQ (saved.at ("guicolorscheme"), "dark");
    EXPECT_EQ (saved.at ("guirate"), "60.0");
}

TEST_F (SecondSettingsProcess, DISABLED_ChangesTheColourSchemeAfterTheOtherSaved)
{
    StateTestProcessor processor;
    signal ("open");
    ASSERT_TRUE (waitFor ("saved"));

    processor.globalParamsTree.setProperty (hvk::id::guicolorscheme, "dark", nullptr);
    EXPECT_TRUE (hvk::GlobalSettings::getSharedSettingsFile()->saveIfNeeded());

    // The other process's value reaches this one's instances.
    EXPECT_TRUE (waitUntil ([&] { return processor.globalParamsTree[hvk::id::guiscale].toString() == "150.0"; }));
}

// A file that exists but cannot be read yields the defaults, and no save
// writes them over it; once it can be read, the next save merges into it:
// what the user changed meanwhile goes in, the file's other values stay.
TEST_F (GlobalSettings, AFileThatCannotBeReadIsLeftAloneAndMergedIntoOnceItCan)
{
    // Root reads every file: the second process then runs as an
    // unprivileged user, in a folder of its own that user may use.
    const auto asRoot = ::geteuid() == 0;
    const auto* nobody = ::getpwnam ("nobody");
    if (asRoot && nobody == nullptr)
        GTEST_SKIP() << "no unprivileged user to run as";

    auto base = userFolder;
    if (asRoot)
    {
        char folder[] = "/tmp/quorlin-unreadable-settings-XXXXXX";
        ASSERT_NE (::mkdtemp (folder), nullptr);
        base = juce::File (folder);
    }
    const auto removeBase = juce::ScopeGuard { [&] { if (asRoot) base.deleteRecursively(); } };

    const auto config = base.getChildFile (".config");
    const auto file = settingsFileBelow (config);
    const auto signals = base.getChildFile ("signals");
    ASSERT_TRUE (file.getParentDirectory().createDirectory().wasOk());
    ASSERT_TRUE (signals.createDirectory().wasOk());

    const auto bytes = settingsBytes ({ { "guiscale", "150.0" }, { "guirate", "30.0" } });
    ASSERT_TRUE (file.replaceWithData (bytes.data(), bytes.size()));

    if (asRoot)
    {
        juce::Array<juce::File> entries { base };
        entries.addArray (base.findChildFiles (juce::File::findFilesAndDirectories, true));
        for (const auto& entry : entries)
            ASSERT_EQ (::chown (entry.getFullPathName().toRawUTF8(), nobody->pw_uid, nobody->pw_gid), 0);
    }
    ASSERT_EQ (::chmod (file.getFullPathName().toRawUTF8(), 0), 0);

    const statetest::ScopedEnvironment configVariable (configHomeVariable, config.getFullPathName().toStdString());
    const statetest::ScopedEnvironment signalFolder (signalsVariable, signals.getFullPathName().toStdString());
    const statetest::ScopedEnvironment noDisplay ("DISPLAY", std::nullopt); // the other user may not use it
    hvk::test::SecondProcess other ("SecondSettingsProcess.DISABLED_KeepsItsSettingsWhileTheFileCannotBeRead", userFolder.getChildFile ("second.log"));
    ASSERT_TRUE (other.started());

    ASSERT_TRUE (waitUntil ([&] { return signals.getChildFile ("failed").exists() || other.hasEnded(); }, std::chrono::seconds (30)));
    if (other.hasEnded() && other.waitForExit() == hvk::test::SecondProcess::cannotRunHere)
        GTEST_SKIP() << "cannot run as an unprivileged user here";
    ASSERT_FALSE (other.hasEnded()) << other.getOutput();

    ASSERT_EQ (::chmod (file.getFullPathName().toRawUTF8(), 0600), 0);
    juce::MemoryBlock kept;
    ASSERT_TRUE (file.loadFileAsData (kept));
    EXPECT_TRUE (kept.toString().toStdString() == bytes);
    EXPECT_FALSE (file.getSiblingFile ("Quorlin.settings.unreadable").exists());
    ASSERT_TRUE (signals.getChildFile ("readable").create().wasOk());

    EXPECT_EQ (other.waitForExit(), 0) << other.getOutput();

    const auto saved = settingsIn (file);
    EXPECT_EQ (saved.at ("guiscale"), "150.0");
    EXPECT_EQ (saved.at ("guirate"), "60.0");
    EXPECT_EQ (saved.at ("guicolorscheme"), "dark");
    EXPECT_EQ (saved.at ("tooltips"), "1");
    EXPECT_FALSE (file.getSiblingFile ("Quorlin.settings.unreadable").exists());
}

TEST_F (SecondSettingsProcess, DISABLED_KeepsItsSettingsWhileTheFileCannotBeRead)
{
    if (::geteuid() == 0)
    {
        // This program's temporary HOME stays its own to remove at the end.
        const auto* nobody = ::getpwnam ("nobody");
        const auto* home = std::getenv ("HOME");
        if (nobody == nullptr || home == nullptr || ::chown (home, nobody->pw_uid, nobody->pw_gid) != 0
            || ::setgroups (0, nullptr) != 0 || ::setgid (nobody->pw_gid) != 0 || ::setuid (nobody->pw_uid) != 0)
            std::_Exit (hvk::test::SecondProcess::cannotRunHere);
    }

    CapturedLog log;
    StateTestProcessor processor;
    auto* file = hvk::GlobalSettings::getSharedSettingsFile();
    EXPECT_EQ (processor.globalParamsTree[hvk::id::guiscale].toString(), "125.0");

    processor.globalParamsTree.setProperty (hvk::id::guirate, 60.0, nullptr);
    EXPECT_FALSE (file->saveIfNeeded());
    processor.globalParamsTree.setProperty (hvk::id::guicolorscheme, "dark", nullptr);
    EXPECT_FALSE (file->saveIfNeeded());
    EXPECT_TRUE (file->needsToBeSaved());
    EXPECT_EQ (log.count ("cannot be read"), 1);

    signal ("failed");
    ASSERT_TRUE (waitFor ("readable"));

    EXPECT_TRUE (file->saveIfNeeded());
    EXPECT_TRUE (waitUntil ([&] { return processor.globalParamsTree[hvk::id::guiscale].toString() == "150.0"; }));
    EXPECT_EQ (processor.globalParamsTree[hvk::id::guirate].toString(), "60.0");
}
