#include "PluginProcessor.h"

#include "Identifiers.h"
#include "Tuning.h"

#include <cmath>

namespace hvk
{
    namespace
    {
        /** A setting read as a number; text that is no number, and NaN, read as 0. */
        float settingAsNumber (const juce::var& value) noexcept
        {
            const auto number = static_cast<float> (static_cast<double> (value));
            return std::isnan (number) ? 0.0f : number;
        }
    } // namespace

    PluginProcessor::PluginProcessor (const int& numReservedParams)
        : juce::AudioProcessor (BusesProperties()
                                    .withInput ("Input", juce::AudioChannelSet::stereo(), true)
                                    .withOutput ("Output", juce::AudioChannelSet::stereo(), true))
        , undoManager (1, 1)
    {
        pluginData = juce::ValueTree (id::plugindata);
        pluginData.addListener (this);

        guiEventsTree = juce::ValueTree (id::guievents);
        pluginData.appendChild (guiEventsTree, nullptr);
        paramsTree = juce::ValueTree (id::params);
        pluginData.appendChild (paramsTree, nullptr);

        paramsTree.setProperty (id::wrappertype, static_cast<int> (wrapperType), nullptr);
        paramsTree.setProperty (id::presetdesc, juce::String(), nullptr);

        globalParamsTree = juce::ValueTree (id::globalparams);
        pluginData.appendChild (globalParamsTree, nullptr);

        writeGlobalDefaults();
        valueTreePropertyChanged (globalParamsTree, id::tuning);

        juce::ignoreUnused (numReservedParams);

        valueTreePropertyChanged (globalParamsTree, id::guirate);
    }

    PluginProcessor::~PluginProcessor()
    {
        // A tick arriving while the members go would see half a processor.
        stopTimer();
        pluginData.removeListener (this);
    }

    void PluginProcessor::writeGlobalDefaults()
    {
        const auto writeIfAbsent = [this] (const juce::Identifier& key, const juce::var& value)
        {
            if (! globalParamsTree.hasProperty (key))
                globalParamsTree.setProperty (key, value, nullptr);
        };

        writeIfAbsent (id::tooltips, true);
        writeIfAbsent (id::cycleallpresets, false);
        writeIfAbsent (id::guiscale, 125.0);
        writeIfAbsent (id::tuning, 440.0);
        writeIfAbsent (id::guicolorscheme, "bright");
        writeIfAbsent (id::guirate, 30.0);
    }

    //==============================================================================
    const juce::String PluginProcessor::getName() const
    {
        return JucePlugin_Name;
    }

    void PluginProcessor::prepareToPlay (double sampleRate, int samplesPerBlock)
    {
        maxBlockSize = juce::jlimit (0, maxBlockSizeLimit, samplesPerBlock);
        prepareProcessing (sampleRate, maxBlockSize);
    }

    void PluginProcessor::processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi)
    {
        juce::ScopedNoDenormals noDenormals;
        processAudio (buffer, midi);
    }

    void PluginProcessor::processBlock (juce::AudioBuffer<double>& buffer, juce::MidiBuffer& midi)
    {
        juce::ScopedNoDenormals noDenormals;
        processAudioDouble (buffer, midi);
    }

    void PluginProcessor::processBlockBypassed (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi)
    {
        if (getBypassParameter() != nullptr)
            processBlock (buffer, midi);
    }

    void PluginProcessor::processBlockBypassed (juce::AudioBuffer<double>& buffer, juce::MidiBuffer& midi)
    {
        if (getBypassParameter() != nullptr)
            processBlock (buffer, midi);
    }

    int PluginProcessor::getNumPrograms()
    {
        // Audio Unit hosts list programs themselves; the others expect at least one.
        return wrapperType == wrapperType_AudioUnit ? 0 : 1;
    }

    const juce::String PluginProcessor::getProgramName (int)
    {
        return {};
    }

    void PluginProcessor::changeProgramName (int, const juce::String&) {}

    void PluginProcessor::getStateInformation (juce::MemoryBlock&) {}

    void PluginProcessor::setStateInformation (const void*, int) {}

    //==============================================================================
    void PluginProcessor::valueTreePropertyChanged (juce::ValueTree& tree, const juce::Identifier& property)
    {
        if (tree == globalParamsTree)
        {
            if (property == id::tuning)
            {
                tuningHz = clampTuning (settingAsNumber (tree.getProperty (property)));
                log2TuningHz = std::log2 (tuningHz);
            }
            else if (property == id::guirate)
            {
                startTimer (timerPeriodForRate (settingAsNumber (tree.getProperty (property))));
            }
        }
        else if (tree == paramsTree && property == id::progname)
        {
            programChanged = true;
        }
    }

    void PluginProcessor::valueTreeChildAdded (juce::ValueTree& parent, juce::ValueTree& child)
    {
        // Only the live mailbox carries actions: a guievents node arriving inside
        // a restored state or preset must never trigger file work.
        if (parent != guiEventsTree)
            return;

        handleGuiEvent (child);

        const auto index = parent.indexOf (child);
        if (index >= 0)
            parent.removeChild (index, nullptr);
    }

    void PluginProcessor::handleGuiEvent (juce::ValueTree&) {}

    void PluginProcessor::stripRuntimeState (juce::ValueTree&) {}

    void PluginProcessor::timerTick() {}

    void PluginProcessor::pushHostParameterChangesToPluginData (bool) {}

    void PluginProcessor::timerCallback()
    {
        timerTick();
        clockSeconds += getTimerInterval() / 1000.0;
    }

    //==============================================================================
    int PluginProcessor::timerPeriodForRate (float framesPerSecond) noexcept
    {
        if (! (framesPerSecond >= 1.0f))
            return 1000;

        const auto period = static_cast<int> (1000.0f / std::min (framesPerSecond, 250.0f));
        return std::max (1, period);
    }

    double PluginProcessor::clampTuning (float hz) noexcept
    {
        if (std::isnan (hz))
            hz = 0.0f;

        return static_cast<double> (juce::jlimit (400.0f, 500.0f, hz));
    }
} // namespace hvk
