#include "framework/core/StateTestSupport.h"

using statetest::StateTestProcessor;

namespace
{
    class GlobalSettings : public statetest::FreshUser
    {
    protected:
        /** The settings file's content as key/value texts. */
        std::map<juce::String, juce::String> savedSettings() const
        {
            std::map<juce::String, juce::String> values;
            if (auto xml = juce::parseXML (settingsFile()))
                for (auto* value : xml->getChildWithTagNameIterator ("VALUE"))
                    values[value->getStringAttribute ("name")] = value->getStringAttribute ("val");
            return values;
        }

        void writeSettings (const std::map<juce::String, juce::String>& values) const
        {
            juce::XmlElement properties ("PROPERTIES");
            for (const auto& [key, text] : values)
            {
                auto* value = properties.createNewChildElement ("VALUE");
                value->setAttribute ("name", key);
                value->setAttribute ("val", text);
            }
            ASSERT_TRUE (dataFolder().createDirectory().wasOk());
            ASSERT_TRUE (properties.writeTo (settingsFile()));
        }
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
