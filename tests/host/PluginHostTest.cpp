// Loads the built plug-in bundles the way a host does, through JUCE's own
// hosting classes, and drives them through prepare, processing and teardown.
#include "host/HostedRender.h"
#include "host/PluginHost.h"
#include "support/ExpectedParameters.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

namespace
{
    class PluginHostTest : public ::testing::TestWithParam<quorlin::test::PluginFormatKind>
    {
    protected:
        std::unique_ptr<juce::AudioPluginInstance> load()
        {
            juce::String error;
            auto instance = quorlin::test::loadQuorlin (GetParam(), error);
            EXPECT_NE (instance, nullptr) << error;
            return instance;
        }

        bool isLv2() const { return GetParam() == quorlin::test::PluginFormatKind::lv2; }

        /** The plug-in's own fifteen parameters in index order (null where one
            is missing). JUCE's LV2 host lists a bypass of its own first (the
            wrapper's lv2:enabled port) and the plug-in's parameters sorted by
            URI ("param10" before "param2"); they are found by their URIs. */
        std::vector<juce::AudioProcessorParameter*> ownParameters (juce::AudioPluginInstance& plugin) const
        {
            const auto& all = plugin.getParameters();

            if (! isLv2())
            {
                EXPECT_EQ (all.size(), 15);
                return { all.begin(), all.end() };
            }

            EXPECT_EQ (all.size(), 16);
            std::vector<juce::AudioProcessorParameter*> result (15, nullptr);

            for (auto* param : all)
            {
                const auto* hosted = dynamic_cast<juce::HostedAudioProcessorParameter*> (param);
                const auto id = hosted != nullptr ? hosted->getParameterID() : juce::String();
                const auto suffix = id.fromLastOccurrenceOf (":param", false, false);

                if (id.contains (":param") && suffix.containsOnly ("0123456789"))
                {
                    const auto index = suffix.getIntValue();
                    if (index >= 0 && index < 15)
                        result[(size_t) index] = param;
                }
            }

            return result;
        }
    };

    void fillWithSine (juce::AudioBuffer<float>& buffer, double sampleRate, int64_t& position)
    {
        for (int i = 0; i < buffer.getNumSamples(); ++i)
        {
            const auto value = 0.25f * (float) std::sin (2.0 * juce::MathConstants<double>::pi * 440.0 * (double) (position + i) / sampleRate);
            for (int c = 0; c < buffer.getNumChannels(); ++c)
                buffer.setSample (c, i, value);
        }
        position += buffer.getNumSamples();
    }
} // namespace

TEST_P (PluginHostTest, HasOneStereoInputAndOneStereoOutputBus)
{
    auto plugin = load();
    ASSERT_NE (plugin, nullptr);

    EXPECT_EQ (plugin->getName(), "Quorlin");
    EXPECT_EQ (plugin->getBusCount (true), 1);
    EXPECT_EQ (plugin->getBusCount (false), 1);
    EXPECT_EQ (plugin->getTotalNumInputChannels(), 2);
    EXPECT_EQ (plugin->getTotalNumOutputChannels(), 2);
}

TEST_P (PluginHostTest, ShowsFifteenParametersInOrderWithNamesDefaultsAndTexts)
{
    auto plugin = load();
    ASSERT_NE (plugin, nullptr);

    const auto parameters = ownParameters (*plugin);
    ASSERT_EQ (parameters.size(), 15u);

    const auto expected = quorlin::test::expectedParameters();

    for (size_t i = 0; i < 15; ++i)
    {
        const auto& want = expected[i];
        auto* param = parameters[i];
        SCOPED_TRACE (want.name);
        ASSERT_NE (param, nullptr);

        EXPECT_EQ (param->getName (1024), want.name);
        EXPECT_NEAR (param->getDefaultValue(), want.defaultNormalised, 1.0e-4f);
        EXPECT_NEAR (param->getValue(), want.defaultNormalised, 1.0e-4f);

        if (want.isToggle)
            EXPECT_EQ (param->getNumSteps(), 2);
        else
            EXPECT_GT (param->getNumSteps(), 1000);

        // JUCE's LV2 host reports no units, and prints continuous values
        // itself (0..1); only the named values of toggles reach it.
        if (isLv2() && ! want.isToggle)
            continue;

        EXPECT_EQ (param->getText (0.0f, 1024), juce::String (juce::CharPointer_UTF8 (want.minimumText)));
        EXPECT_EQ (param->getText (1.0f, 1024), juce::String (juce::CharPointer_UTF8 (want.maximumText)));

        if (isLv2())
            continue;

        EXPECT_EQ (param->getLabel(), want.label);
        EXPECT_EQ (param->getCurrentValueAsText(), juce::String (juce::CharPointer_UTF8 (want.defaultText)));
    }
}

TEST_P (PluginHostTest, HostBypassAndTheOwnBypassParameterEachStickInEveryFormat)
{
    auto plugin = load();
    ASSERT_NE (plugin, nullptr);

    auto* hostBypass = plugin->getBypassParameter();
    ASSERT_NE (hostBypass, nullptr);

    auto* bypass = ownParameters (*plugin).front();
    ASSERT_NE (bypass, nullptr);
    EXPECT_EQ (bypass->getName (100), "Bypass");

    // VST3 hosts switch the plug-in's own parameter. LV2 hosts switch the
    // "enabled" port, which JUCE would copy into a named bypass parameter at
    // every block, undoing the editor's switch; the LV2 build names none, so
    // the port bypasses without touching the switch.
    EXPECT_EQ (hostBypass == bypass, ! isLv2());

    juce::AudioBuffer<float> buffer (2, 512);
    juce::MidiBuffer midi;
    const auto processTwoBlocks = [&] {
        buffer.clear();
        plugin->processBlock (buffer, midi);
        plugin->processBlock (buffer, midi);
    };

    plugin->prepareToPlay (48000.0, 512);

    hostBypass->setValue (1.0f);
    processTwoBlocks();
    EXPECT_EQ (bypass->getValue(), isLv2() ? 0.0f : 1.0f) << "after the host's bypass";

    hostBypass->setValue (0.0f);
    processTwoBlocks();
    bypass->setValue (1.0f);
    processTwoBlocks();
    EXPECT_EQ (bypass->getValue(), 1.0f) << "the switch's own change stays";

    plugin->releaseResources();
}

TEST_P (PluginHostTest, AcceptsMonoOrStereoWithAsManyOutputsAsInputs)
{
    using Set = juce::AudioChannelSet;

    struct Case
    {
        Set input;
        Set output;
        bool accepted;
    };

    const Case cases[] = {
        { Set::mono(), Set::mono(), true },
        { Set::stereo(), Set::stereo(), true },
        { Set::stereo(), Set::mono(), false },
        { Set::mono(), Set::stereo(), false },
        { Set::quadraphonic(), Set::quadraphonic(), false },
    };

    auto plugin = load();
    ASSERT_NE (plugin, nullptr);

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.input.getDescription() + " to " + c.output.getDescription());

        juce::AudioProcessor::BusesLayout layout;
        layout.inputBuses.add (c.input);
        layout.outputBuses.add (c.output);

        // An LV2 bundle declares fixed ports: those of the default stereo layout.
        const auto accepted = c.accepted && ! (isLv2() && c.input != Set::stereo());
        EXPECT_EQ (plugin->checkBusesLayoutSupported (layout), accepted);
    }
}

TEST_P (PluginHostTest, StateCarriesEveryParameterIntoAFreshInstance)
{
    auto source = load();
    ASSERT_NE (source, nullptr);

    // JUCE's LV2 host hands values over only inside processing, after prepare.
    source->prepareToPlay (48000.0, 512);
    juce::AudioBuffer<float> buffer (2, 512);
    juce::MidiBuffer midi;

    auto sourceParams = ownParameters (*source);
    ASSERT_EQ (sourceParams.size(), 15u);

    const std::pair<size_t, float> changes[] = { { 1, 1.0f }, { 2, 0.2f }, { 3, 0.9f }, { 4, 0.0f }, { 14, 1.0f } };

    for (const auto& [index, normalised] : changes)
        sourceParams[index]->setValue (normalised);

    buffer.clear();
    source->processBlock (buffer, midi);

    juce::MemoryBlock state;
    source->getStateInformation (state);
    source->releaseResources();
    source.reset();

    auto restored = load();
    ASSERT_NE (restored, nullptr);
    restored->prepareToPlay (48000.0, 512);
    restored->setStateInformation (state.getData(), (int) state.getSize());
    buffer.clear();
    restored->processBlock (buffer, midi);

    const auto restoredParams = ownParameters (*restored);
    const auto expected = quorlin::test::expectedParameters();
    ASSERT_EQ (restoredParams.size(), 15u);

    std::vector<float> wanted;
    for (size_t i = 0; i < 15; ++i)
    {
        auto want = expected[i].defaultNormalised;
        for (const auto& [index, normalised] : changes)
            if (index == i)
                want = normalised;
        wanted.push_back (want);
    }

    // A restore on the host's thread reaches the plug-in's tree on its own
    // message thread, which then tells the host; JUCE's LV2 host hears of it
    // with the next block.
    quorlin::test::settleUntil (*restored, 512, [&] {
        for (size_t i = 0; i < 15; ++i)
            if (restoredParams[i] == nullptr || std::abs (restoredParams[i]->getValue() - wanted[i]) > 1.0e-4f)
                return false;
        return true;
    });

    for (size_t i = 0; i < 15; ++i)
    {
        SCOPED_TRACE (expected[i].name);
        ASSERT_NE (restoredParams[i], nullptr);
        EXPECT_NEAR (restoredParams[i]->getValue(), wanted[i], 1.0e-4f);
    }

    restored->releaseResources();
}

TEST_P (PluginHostTest, AStateRestoredJustBeforeTheInstanceIsMadeAgainReachesTheHostInFull)
{
    using namespace quorlin::test;

    auto plugin = load();
    ASSERT_NE (plugin, nullptr);
    prepareHosted (*plugin, 48000.0, 512);
    settle (*plugin, 512);

    const auto startValues = ownValues (*plugin, GetParam());
    juce::MemoryBlock startState;
    plugin->getStateInformation (startState);

    // The host shows values away from the start-up ones first.
    for (int i = resolutionParam; i < numOwnParams; ++i)
        if (auto* param = ownParameter (*plugin, GetParam(), i))
            param->setValue (std::fmod (startValues[(size_t) i] + 0.37f, 1.0f));

    // Taken by the plug-in once its state holds them.
    ASSERT_TRUE (settleUntil (*plugin, 512, [&] {
        juce::MemoryBlock state;
        plugin->getStateInformation (state);
        return state != startState;
    }));
    ASSERT_NE (ownValues (*plugin, GetParam()), startValues);

    // Restored and prepared before any block: JUCE's LV2 host makes the
    // instance anew here, from the state it reads back, and the new instance
    // starts on the very values the state holds.
    plugin->setStateInformation (startState.getData(), (int) startState.getSize());
    prepareHosted (*plugin, 48000.0, 512);
    settleUntil (*plugin, 512, [&] {
        const auto now = ownValues (*plugin, GetParam());
        for (size_t i = 0; i < now.size(); ++i)
            if (std::abs (now[i] - startValues[i]) > 1.0e-4f)
                return false;
        return true;
    });

    const auto shown = ownValues (*plugin, GetParam());
    for (int i = 0; i < numOwnParams; ++i)
        EXPECT_NEAR (shown[(size_t) i], startValues[(size_t) i], 1.0e-4f) << "parameter " << i;

    plugin->releaseResources();
}

// Both formats' hosts start from their own idea of a new instance's values;
// an instance made from a user's own Init preset must correct it.
TEST (PluginHostFreshInstance, ShowsTheHostTheValuesOfTheUsersInitPresetInEveryFormat)
{
    using namespace quorlin::test;

    juce::String error;
    auto first = loadQuorlin (PluginFormatKind::vst3, error);
    ASSERT_NE (first, nullptr) << error;
    const auto startValues = ownValues (*first, PluginFormatKind::vst3);
    first.reset();

    // The first instance wrote the Init preset; the user saves another gain into it.
    const auto initFile = juce::File::getSpecialLocation (juce::File::userApplicationDataDirectory)
                              .getChildFile ("Havelund/com.havelund.quorlin/Presets/Init.qrlnpreset");
    ASSERT_TRUE (initFile.existsAsFile());
    const auto original = initFile.loadFileAsString();
    const juce::ScopeGuard restoreInit { [&] { initFile.replaceWithText (original); } };

    auto xml = juce::parseXML (original);
    ASSERT_NE (xml, nullptr);
    auto* params = xml->getChildByName ("params");
    ASSERT_NE (params, nullptr);
    params->setAttribute ("gain", 4.5);
    ASSERT_TRUE (xml->writeTo (initFile));

    std::vector<std::vector<float>> shown;

    for (const auto kind : { PluginFormatKind::vst3, PluginFormatKind::lv2 })
    {
        auto plugin = loadQuorlin (kind, error);
        ASSERT_NE (plugin, nullptr) << error;
        prepareHosted (*plugin, 48000.0, 512);
        // The first shows the preset's gain; the second, every value the first shows.
        settleUntil (*plugin, 512, [&] {
            const auto now = ownValues (*plugin, kind);
            if (shown.empty())
                return std::abs (now[(size_t) gainParam] - startValues[(size_t) gainParam]) > 0.01f;
            for (size_t i = 0; i < now.size(); ++i)
                if (std::abs (now[i] - shown[0][i]) > 1.0e-4f)
                    return false;
            return true;
        });
        shown.push_back (ownValues (*plugin, kind));
        plugin->releaseResources();
    }

    EXPECT_GT (std::abs (shown[0][(size_t) gainParam] - startValues[(size_t) gainParam]), 0.01f);

    for (int i = 0; i < numOwnParams; ++i)
        EXPECT_NEAR (shown[1][(size_t) i], shown[0][(size_t) i], 1.0e-4f) << "parameter " << i;
}

TEST_P (PluginHostTest, ProcessesAudioAtCommonRatesAndBlockSizes)
{
    auto plugin = load();
    ASSERT_NE (plugin, nullptr);

    const double sampleRates[] = { 44100.0, 48000.0, 96000.0 };
    const int blockSizes[] = { 64, 100, 256, 512, 1000, 1024 };

    for (const auto sampleRate : sampleRates)
    {
        for (const auto blockSize : blockSizes)
        {
            SCOPED_TRACE (juce::String (sampleRate) + " Hz, " + juce::String (blockSize) + " samples");

            plugin->setPlayConfigDetails (2, 2, sampleRate, blockSize);
            plugin->prepareToPlay (sampleRate, blockSize);

            juce::AudioBuffer<float> buffer (2, blockSize);
            juce::MidiBuffer midi;
            int64_t position = 0;
            double outputEnergy = 0.0;
            bool allFinite = true;

            // Half a second: long enough for any latency to pass.
            for (int processed = 0; processed < (int) sampleRate / 2; processed += blockSize)
            {
                fillWithSine (buffer, sampleRate, position);
                plugin->processBlock (buffer, midi);

                for (int c = 0; c < 2; ++c)
                    for (int i = 0; i < blockSize; ++i)
                    {
                        const auto s = buffer.getSample (c, i);
                        allFinite = allFinite && std::isfinite (s);
                        outputEnergy += (double) s * s;
                    }
            }

            plugin->releaseResources();

            EXPECT_TRUE (allFinite);
            EXPECT_GT (outputEnergy, 0.0);
        }
    }
}

TEST_P (PluginHostTest, SurvivesRepeatedLoadingAndUnloading)
{
    // Many rounds: the wrapper's own message thread runs timers and settings
    // messages while this thread builds and destroys instances.
    for (int round = 0; round < 20; ++round)
    {
        auto plugin = load();
        ASSERT_NE (plugin, nullptr);
        plugin->prepareToPlay (48000.0, 512);
        juce::AudioBuffer<float> buffer (2, 512);
        buffer.clear();
        juce::MidiBuffer midi;
        plugin->processBlock (buffer, midi);
        plugin->releaseResources();
    }
}

TEST_P (PluginHostTest, OversizedBlocksOfGarbageLeaveFiniteAndWithinLimits)
{
    auto plugin = load();
    ASSERT_NE (plugin, nullptr);

    // Larger than the processing's own block limit, so the road cuts it up.
    constexpr int blockSize = 4096;
    plugin->setPlayConfigDetails (2, 2, 48000.0, blockSize);
    plugin->prepareToPlay (48000.0, blockSize);

    const float garbage[] = { std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::infinity(),
                              -std::numeric_limits<float>::infinity(), 5000.0f, -1.0e30f, 0.5f };

    juce::AudioBuffer<float> buffer (2, blockSize);
    juce::AudioBuffer<float> empty (2, 0);
    juce::MidiBuffer midi;
    double largest = 0.0;
    bool allFinite = true;

    for (int round = 0; round < 8; ++round)
    {
        for (int c = 0; c < 2; ++c)
            for (int i = 0; i < blockSize; ++i)
                buffer.setSample (c, i, garbage[(i + c) % 6]);

        plugin->processBlock (buffer, midi);
        plugin->processBlock (empty, midi);

        for (int c = 0; c < 2; ++c)
            for (int i = 0; i < blockSize; ++i)
            {
                const auto s = buffer.getSample (c, i);
                allFinite = allFinite && std::isfinite (s);
                largest = std::max (largest, (double) std::abs (s));
            }
    }

    plugin->releaseResources();

    EXPECT_TRUE (allFinite);
    EXPECT_LE (largest, 1000.0);
    EXPECT_GT (largest, 0.0);
}

INSTANTIATE_TEST_SUITE_P (Formats, PluginHostTest,
                          ::testing::Values (quorlin::test::PluginFormatKind::vst3, quorlin::test::PluginFormatKind::lv2),
                          [] (const auto& testInfo) { return quorlin::test::formatName (testInfo.param); });
