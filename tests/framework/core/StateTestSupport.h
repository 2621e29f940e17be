/*
 * The processor builds its params and eq trees, binds four host parameters to their properties and
 * only then reloads settings and initialises state. FreshUser points XDG_CONFIG_HOME at a new
 * folder under HOME before each test and deletes it afterwards, and the path helpers name the
 * files expected below that folder. CapturedLog and ScopedEnvironment hold process-wide state, the
 * logger and an environment variable, only for their lifetime. presetXml, applyText and
 * applyTextChecked build preset text and pass it to the processor as raw UTF-8 bytes.
 */
#pragma once

// Shared by the state, preset and settings tests: a processor shaped like the
// product (XML state, params with a preset name and bypass, analyzer and eq
// nodes, settings re-read and state initialised at the end of construction),
// and a fixture that gives every test its own empty user folder.

#include "core/AppDataFolder.h"
#include "core/DataTree.h"
#include "core/GlobalSettings.h"
#include "core/HostParam.h"
#include "core/Identifiers.h"
#include "core/ParameterRangeOnOff.h"
#include "core/PluginProcessor.h"
#include "core/PresetFiles.h"
#include "core/StateFormat.h"
#include "core/Tuning.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <optional>
#include <string>

namespace statetest
{
    // Node names that stripRuntimeState uses to find and drop analyzer data.
    inline const juce::Identifier analyzer { "analyzer" };
    inline const juce::Identifier analyzerresult { "analyzerresult" };
    inline const juce::Identifier gain1k { "gain1k" };
    inline const juce::Identifier gain2k { "gain2k" };

    /** The smallest processor that is built like the product. */
    class StateTestProcessor : public hvk::PluginProcessor
    {
    public:
        // Properties and child nodes are set up before any binding, and initialiseState runs last,
        // once every host parameter is bound.
        StateTestProcessor()
            : hvk::PluginProcessor (15)
        {
            saveStateAsXml = true;
            // Limits of 100000000 units and at least 1000 transactions, so tests can undo long
            // histories.
            undoManager.setMaxNumberOfStoredUnits (100000000, 1000);

            paramsTree.setProperty (hvk::id::progname, "Init", nullptr);
            paramsTree.setProperty (hvk::id::presetdesc, "Click to edit this preset description.", nullptr);
            paramsTree.setProperty (hvk::id::bypass, false, nullptr);
            paramsTree.setProperty (hvk::id::timestamp, 0.0, nullptr);
            paramsTree.setProperty (hvk::id::gain, -6.0, nullptr);

            juce::ValueTree analyzerNode (analyzer);
            analyzerNode.appendChild (juce::ValueTree (analyzerresult), nullptr);
            pluginData.appendChild (analyzerNode, nullptr);

            eqTree = juce::ValueTree (hvk::id::eq);
            eqTree.setProperty (gain1k, 0.0, nullptr);
            eqTree.setProperty (gain2k, 0.0, nullptr);
            pluginData.appendChild (eqTree, nullptr);

            // Bypass is bound first; getBypassParameter reads hostParams[0].
            bindHostParam (paramsTree, hvk::id::bypass, &onOffRange(), "Bypass", "Bypass", 0);
            bindHostParam (paramsTree, hvk::id::gain, &gainRange(), "Gain", "Gain", 3);
            bindHostParam (eqTree, gain1k, &gainRange(), "1 kHz Gain", "1 kHzGn", 4);
            bindHostParam (eqTree, gain2k, &gainRange(), "2 kHz Gain", "2 kHzGn", 5);

            globalSettings->reloadSettingsFile();
            initialiseState();
        }

        juce::AudioProcessorParameter* getBypassParameter() const override { return hostParams[0]; }

        /** -140..24 dB, like the product's gains. */
        static hvk::ParameterRange& gainRange()
        {
            // A function-local static, so every processor and test shares one range object,
            // created on first use.
            static hvk::ParameterRange range (-140.0f, 24.0f);
            return range;
        }

        static hvk::ParameterRangeOnOff& onOffRange()
        {
            static hvk::ParameterRangeOnOff range;
            return range;
        }

        // Indexes hostParams by position with no bounds check of its own.
        hvk::HostParam& param (int index) { return *hostParams[static_cast<size_t> (index)]; }

        void releaseResources() override {}
        juce::AudioProcessorEditor* createEditor() override { return nullptr; }
        bool hasEditor() const override { return false; }
        double getTailLengthSeconds() const override { return 0.0; }

        // The base stripping runs first; then the analyzer's timestamp and result child are
        // dropped as well.
        void stripRuntimeState (juce::ValueTree& state) override
        {
            hvk::PluginProcessor::stripRuntimeState (state);

            auto analyzerNode = state.getChildWithName (analyzer);
            analyzerNode.removeProperty (hvk::id::timestamp, nullptr);
            analyzerNode.removeChild (analyzerNode.getChildWithName (analyzerresult), nullptr);
        }

        bool isStateCompatible (const juce::ValueTree& state) override
        {
            // A state without a version reads as 0 and passes whenever the build's version is not
            // negative; a newer version is refused.
            return hvk::versionToInt (state[hvk::id::version].toString()) <= hvk::versionToInt (JucePlugin_VersionString);
        }

        juce::String stateText()
        {
            // Returns the saved state bytes read as a string.
            juce::MemoryBlock block;
            getStateInformation (block);
            return block.toString();
        }

        juce::ValueTree eqTree;
    };

    /** Keeps the lines written to JUCE's log while it lives. */
    class CapturedLog : public juce::Logger
    {
    public:
        // Replaces JUCE's current logger; the destructor sets none rather than restoring any
        // earlier one.
        CapturedLog() { juce::Logger::setCurrentLogger (this); }
        ~CapturedLog() override { juce::Logger::setCurrentLogger (nullptr); }

        /** How many lines hold the text. */
        int count (const juce::String& text) const
        {
            // Counts matching lines, not occurrences, so a line with the text twice counts once.
            int found = 0;
            for (const auto& line : lines)
                found += line.contains (text) ? 1 : 0;
            return found;
        }

        juce::StringArray lines;

    private:
        void logMessage (const juce::String& message) override { lines.add (message); }
    };

    /** Sets or unsets an environment variable for the lifetime of the object. */
    class ScopedEnvironment
    {
    public:
        // The old value is recorded before the change so the destructor can put it back; an empty
        // optional unsets the variable.
        ScopedEnvironment (const char* nameToSet, std::optional<std::string> value)
            : name (nameToSet)
        {
            if (const char* old = std::getenv (name))
                previous = old;

            if (value.has_value())
                setenv (name, value->c_str(), 1);
            else
                unsetenv (name);
        }

        // Restores the recorded value, or unsets the variable if it had none at construction.
        ~ScopedEnvironment()
        {
            if (previous.has_value())
                setenv (name, previous->c_str(), 1);
            else
                unsetenv (name);
        }

    private:
        // Only the pointer is kept, so the name's storage must outlive this object; FreshUser
        // passes a literal.
        const char* name;
        std::optional<std::string> previous;
    };

    /** Every test starts as a new user: its own empty configuration folder
        below the test program's temporary HOME. */
    class FreshUser : public ::testing::Test
    {
    protected:
        // userFolder is declared before configHome and so initialised first, which configHome
        // needs to build its path; getNonexistentChildFile picks a name not yet taken.
        FreshUser()
            : userFolder (juce::File (std::getenv ("HOME")).getChildFile ("users").getNonexistentChildFile ("user", "")), configHome ("XDG_CONFIG_HOME", userFolder.getChildFile (".config").getFullPathName().toStdString())
        {
        }

        ~FreshUser() override
        {
            // Runs before the member destructors, so configHome still points at this folder while
            // it is removed.
            userFolder.deleteRecursively();
        }

        juce::File dataFolder() const
        {
            // The data folder below the redirected configuration home, where the tests look for
            // presets and settings.
            return userFolder.getChildFile (".config").getChildFile ("Havelund").getChildFile ("com.havelund.quorlin");
        }

        juce::File presetsFolder() const { return dataFolder().getChildFile ("Presets"); }
        juce::File initFile() const { return presetsFolder().getChildFile ("Init.qrlnpreset"); }
        juce::File settingsFile() const { return dataFolder().getChildFile ("Quorlin.settings"); }

        /** Lets queued change messages and timers run. */
        static void dispatchMessages (int milliseconds = 50)
        {
            // Runs the message loop for the given time so asynchronous updates land before the
            // test checks them.
            juce::MessageManager::getInstance()->runDispatchLoopUntil (milliseconds);
        }

        const juce::File userFolder;
        ScopedEnvironment configHome;
    };

    /** A preset file's bytes: a state of this product with the given params
        attributes and extra XML inside <plugindata>. */
    inline juce::String presetXml (const juce::String& paramsAttributes,
                                   const juce::String& extraChildren = {},
                                   const juce::String& rootAttributes = "magic=\"Quorlin\" version=\"0.9.0\" pluginversion=\"1.0.8\"")
    {
        // CRLF line endings and a blank line after the declaration; rootAttributes replaces the
        // magic and version attributes as a whole.
        return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n\r\n<plugindata " + rootAttributes + ">\r\n"
               + "  <params " + paramsAttributes + "/>\r\n"
               + extraChildren
               + "</plugindata>\r\n";
    }

    inline void applyText (hvk::PluginProcessor& processor, const juce::String& text)
    {
        // toStdString gives UTF-8, so the length passed is in bytes, not characters.
        const auto utf8 = text.toStdString();
        processor.setStateInformation (utf8.data(), static_cast<int> (utf8.size()));
    }

    // Unlike applyText, returns the processor's Result so a test can check why text was refused.
    inline juce::Result applyTextChecked (hvk::PluginProcessor& processor, const juce::String& text)
    {
        const auto utf8 = text.toStdString();
        return processor.applyStateInformation (utf8.data(), static_cast<int> (utf8.size()));
    }
} // namespace statetest
