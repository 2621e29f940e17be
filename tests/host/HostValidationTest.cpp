// What an independent validation suite does to a plug-in, done to the built
// VST3 and LV2: every rate from 8 to 384 kHz with blocks from 1 to 8192
// samples (and blocks shorter and longer than prepared), prepare and release
// cycles, buffers with other channel counts than the buses, parameter fuzzing
// (also from another thread while blocks render), state round trips and junk
// state.
#include "host/HostedRender.h"
#include "host/PluginHost.h"
#include "host/StressDeadline.h"
#include "support/DisplayConnection.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <cstring>
#include <thread>
#include <tuple>
#include <vector>

namespace
{
    using namespace quorlin::test;

    constexpr double validationRates[] = { 8000.0, 11025.0, 22050.0, 32000.0, 44100.0, 48000.0,
                                           88200.0, 96000.0, 176400.0, 192000.0, 352800.0, 384000.0 };

    constexpr int validationBlockSizes[] = { 1, 2, 7, 31, 64, 256, 511, 1024, 2048, 4096, 8192 };

    /** Collects what every rendered block must satisfy. The plug-in's last
        step clamps to +-1000, so a sample at the clamp counts as bad too. */
    struct OutputCheck
    {
        int badSamples = 0;  ///< not finite, or 1000 and more in magnitude
        double energy = 0.0; ///< sum of squares from `from` on

        void add (const juce::AudioBuffer<float>& buffer, int numChannels, int from = 0)
        {
            for (int c = 0; c < numChannels; ++c)
                for (int i = 0; i < buffer.getNumSamples(); ++i)
                {
                    const auto s = buffer.getSample (c, i);
                    badSamples += std::isfinite (s) && std::abs (s) < 1000.0f ? 0 : 1;
                    energy += i >= from && std::isfinite (s) ? (double) s * s : 0.0;
                }
        }
    };

    void fillWithNoise (juce::AudioBuffer<float>& buffer, juce::Random& random)
    {
        for (int c = 0; c < buffer.getNumChannels(); ++c)
            for (int i = 0; i < buffer.getNumSamples(); ++i)
                buffer.setSample (c, i, 0.3f * (2.0f * random.nextFloat() - 1.0f));
    }

    /** Each of the plug-in's own parameters reads as it did when `expected` was taken. */
    void expectOwnValues (juce::AudioPluginInstance& plugin, PluginFormatKind kind, const std::vector<float>& expected)
    {
        const auto actual = ownValues (plugin, kind);
        for (int i = 0; i < numOwnParams; ++i)
            EXPECT_NEAR (actual[(size_t) i], expected[(size_t) i], 1.0e-4f) << "parameter " << i;
    }

    /** Every parameter the host shows (the LV2 host adds a bypass of its own) to a random value. */
    void randomiseAll (juce::AudioPluginInstance& plugin, juce::Random& random)
    {
        for (auto* param : plugin.getParameters())
            param->setValue (random.nextFloat());
    }

    /** Renders noise through the instance in blocks of blockSize on
        numChannels channels, numBlocks times, checking every block. */
    void renderNoise (juce::AudioPluginInstance& plugin, int numChannels, int blockSize, int numBlocks,
                      juce::Random& random, OutputCheck& check)
    {
        juce::AudioBuffer<float> buffer (numChannels, blockSize);
        juce::MidiBuffer midi;

        for (int b = 0; b < numBlocks; ++b)
        {
            fillWithNoise (buffer, random);
            plugin.processBlock (buffer, midi);
            check.add (buffer, std::min (numChannels, 2));
        }
    }

    std::vector<float> allHostValues (juce::AudioPluginInstance& plugin)
    {
        std::vector<float> values;
        for (const auto* param : plugin.getParameters())
            values.push_back (param->getValue());
        return values;
    }

    /** settle(), then blocks and waits until the values the host shows stay
        put: what the plug-in reports back at its timer reaches JUCE's LV2
        host only with the block after it, and a busy machine can hold that
        timer back well past one settle. */
    void settleAndHearBack (juce::AudioPluginInstance& plugin)
    {
        settle (plugin, 512);
        juce::AudioBuffer<float> silence (2, 512);
        juce::MidiBuffer midi;

        constexpr int stillRoundsNeeded = 4;
        const auto deadline = juce::Time::getMillisecondCounter() + (juce::uint32) hostWaitMilliseconds;
        auto last = allHostValues (plugin);

        for (int stillRounds = 0; stillRounds < stillRoundsNeeded && juce::Time::getMillisecondCounter() < deadline;)
        {
            silence.clear();
            plugin.processBlock (silence, midi);
            juce::MessageManager::getInstance()->runDispatchLoopUntil (50);

            auto now = allHostValues (plugin);
            stillRounds = now == last ? stillRounds + 1 : 0;
            last = std::move (now);
        }
    }

    class HostValidationTest : public ::testing::TestWithParam<PluginFormatKind>
    {
    protected:
        PluginFormatKind format() const { return GetParam(); }

        std::unique_ptr<juce::AudioPluginInstance> load()
        {
            juce::String error;
            auto instance = loadQuorlin (format(), error);
            EXPECT_NE (instance, nullptr) << error;
            return instance;
        }

        /** The plug-in's own state bytes inside what the host saves: the
            component state of the VST3 host's XML, the base64 state string in
            the LV2 host's Turtle. `payload` replaces them when not null. */
        juce::MemoryBlock withPluginPayload (const juce::MemoryBlock& hostState, const juce::MemoryBlock* payload,
                                             juce::MemoryBlock* extracted = nullptr, bool payloadIsStateString = false) const;
    };

    juce::MemoryBlock HostValidationTest::withPluginPayload (const juce::MemoryBlock& hostState,
                                                             const juce::MemoryBlock* payload,
                                                             juce::MemoryBlock* extracted,
                                                             bool payloadIsStateString) const
    {
        if (format() == PluginFormatKind::vst3)
        {
            auto xml = juce::AudioProcessor::getXmlFromBinary (hostState.getData(), (int) hostState.getSize());
            auto* component = xml != nullptr ? xml->getChildByName ("IComponent") : nullptr;
            if (component == nullptr)
                return {};

            if (extracted != nullptr)
                extracted->fromBase64Encoding (component->getAllSubText());

            if (payload != nullptr)
            {
                component->deleteAllTextElements();
                component->addTextElement (payload->toBase64Encoding());
            }

            juce::MemoryBlock result;
            juce::AudioProcessor::copyXmlToBinary (*xml, result);
            return result;
        }

        // The LV2 host keeps the state as Turtle text; the plug-in's part is
        // one quoted base64 string after its "StateString" key.
        const auto text = hostState.toString();
        const auto key = text.indexOf ("StateString");
        const auto open = key >= 0 ? text.indexOfChar (key, '"') : -1;
        const auto close = open >= 0 ? text.indexOfChar (open + 1, '"') : -1;
        if (close < 0)
            return {};

        if (extracted != nullptr)
            extracted->fromBase64Encoding (text.substring (open + 1, close));

        const auto inserted = payload == nullptr     ? juce::String()
                              : payloadIsStateString ? payload->toString()
                                                     : payload->toBase64Encoding();
        const auto replaced = payload != nullptr ? text.substring (0, open + 1) + inserted + text.substring (close) : text;
        return juce::MemoryBlock (replaced.toRawUTF8(), replaced.getNumBytesAsUTF8() + 1);
    }

    using RateCase = std::tuple<PluginFormatKind, double>;

    class HostValidationAtRate : public ::testing::TestWithParam<RateCase>
    {
    };
} // namespace

TEST_P (HostValidationAtRate, EveryBlockSizeRendersSaneOutputWithTheLatencyOfAFreshInstance)
{
    const auto [kind, sampleRate] = GetParam();
    juce::String error;

    int expectedLatency = -1;
    {
        auto fresh = loadQuorlin (kind, error);
        ASSERT_NE (fresh, nullptr) << error;
        prepareHosted (*fresh, sampleRate, 512);
        expectedLatency = latencyAfterFirstBlock (*fresh, 512);
        fresh->releaseResources();
    }
    ASSERT_GT (expectedLatency, 0);

    // The instance under test has run at the other end of the rate range first.
    auto plugin = loadQuorlin (kind, error);
    ASSERT_NE (plugin, nullptr) << error;
    prepareHosted (*plugin, sampleRate < 50000.0 ? 384000.0 : 8000.0, 256);
    juce::Random random (7);
    OutputCheck warmUp;
    renderNoise (*plugin, 2, 256, 4, random, warmUp);

    juce::MidiBuffer midi;

    for (const auto blockSize : validationBlockSizes)
    {
        SCOPED_TRACE ("prepared for blocks of " + std::to_string (blockSize));
        prepareHosted (*plugin, sampleRate, blockSize);

        EXPECT_EQ (latencyAfterFirstBlock (*plugin, blockSize), expectedLatency);

        // A few blocks of the prepared size, shorter ones, an empty one and
        // one of a single sample. (Longer blocks than prepared break both
        // formats' rules; JUCE's VST3 wrapper copies them into buffers of the
        // prepared size before the plug-in sees them.)
        OutputCheck check;
        const auto numBlocks = std::max (2, 2048 / blockSize);
        renderNoise (*plugin, 2, blockSize, numBlocks, random, check);
        renderNoise (*plugin, 2, std::max (1, blockSize / 3), 2, random, check);
        renderNoise (*plugin, 2, 0, 1, random, check);
        renderNoise (*plugin, 2, 1, 1, random, check);
        renderNoise (*plugin, 2, blockSize, 1, random, check);

        EXPECT_EQ (check.badSamples, 0);
        EXPECT_EQ (plugin->getLatencySamples(), expectedLatency);
    }

    // Past the latency the output must carry the input (the dry part and
    // the masked part at their defaults): neither silence nor a blow-up.
    prepareHosted (*plugin, sampleRate, 512);
    const auto length = expectedLatency + (int) (sampleRate / 4);
    auto signal = makeNoise (0, length);
    const auto input = signal;
    renderInBlocks (*plugin, signal, 512);
    plugin->releaseResources();

    OutputCheck output;
    output.add (signal, 2, expectedLatency);
    double inputEnergy = 0.0;
    for (int c = 0; c < 2; ++c)
        for (int i = 0; i < length - expectedLatency; ++i)
            inputEnergy += (double) input.getSample (c, i) * input.getSample (c, i);

    EXPECT_EQ (output.badSamples, 0);
    EXPECT_GT (output.energy, 0.25 * inputEnergy);
    EXPECT_LT (output.energy, 4.0 * inputEnergy);
}

INSTANTIATE_TEST_SUITE_P (Formats, HostValidationAtRate,
                          ::testing::Combine (::testing::Values (PluginFormatKind::vst3, PluginFormatKind::lv2),
                                              ::testing::ValuesIn (validationRates)),
                          [] (const auto& testInfo) {
                              return formatName (std::get<0> (testInfo.param)) + "_" + std::to_string ((int) std::get<1> (testInfo.param)) + "Hz";
                          });

TEST_P (HostValidationTest, RepeatedPrepareAndReleaseAtChangingRatesAndSizes)
{
    auto plugin = load();
    ASSERT_NE (plugin, nullptr);

    juce::Random random (11);

    for (int round = 0; round < 16; ++round)
    {
        const auto sampleRate = validationRates[(size_t) (round * 5) % std::size (validationRates)];
        const auto blockSize = validationBlockSizes[(size_t) (round * 7) % std::size (validationBlockSizes)];
        SCOPED_TRACE (std::to_string ((int) sampleRate) + " Hz, blocks of " + std::to_string (blockSize));

        // Every other round prepares again without a release in between.
        // (Setting the play configuration first would make JUCE's VST3 host
        // skip such a prepare, as it already knows the rate and size.)
        if (round % 2 == 0)
            prepareHosted (*plugin, sampleRate, blockSize);
        else
            plugin->prepareToPlay (sampleRate, blockSize);

        OutputCheck check;
        renderNoise (*plugin, 2, blockSize, std::max (1, 1024 / blockSize), random, check);
        EXPECT_EQ (check.badSamples, 0);
        EXPECT_GE (plugin->getLatencySamples(), 0);

        if (round % 4 == 3)
            plugin->releaseResources();
    }

    plugin->releaseResources();
}

TEST_P (HostValidationTest, BuffersWithMoreOrFewerChannelsThanTheBuses)
{
    // An LV2 host must connect every port; JUCE's leaves the missing ones
    // unconnected, and the wrapper then reads from nowhere before the
    // plug-in is called.
    if (format() == PluginFormatKind::lv2)
        GTEST_SKIP() << "LV2 ports are fixed";

    auto plugin = load();
    ASSERT_NE (plugin, nullptr);
    prepareHosted (*plugin, 48000.0, 512);

    juce::Random random (13);

    for (const auto numChannels : { 1, 3, 4, 8, 2 })
    {
        SCOPED_TRACE (std::to_string (numChannels) + " channels");
        OutputCheck check;
        renderNoise (*plugin, numChannels, 512, 8, random, check);
        EXPECT_EQ (check.badSamples, 0);
    }

    plugin->releaseResources();
}

TEST_P (HostValidationTest, ParameterFuzzingWithBypassKeepsTheOutputSane)
{
    auto plugin = load();
    ASSERT_NE (plugin, nullptr);

    juce::Random random (17);

    for (const auto& [sampleRate, blockSize] : { std::pair { 48000.0, 256 }, std::pair { 192000.0, 64 }, std::pair { 8000.0, 7 } })
    {
        SCOPED_TRACE (std::to_string ((int) sampleRate) + " Hz");
        prepareHosted (*plugin, sampleRate, blockSize);
        OutputCheck check;

        for (int round = 0; round < 100; ++round)
        {
            randomiseAll (*plugin, random);

            // As suites do: the value's text and back, on a random parameter.
            auto* param = plugin->getParameters()[random.nextInt (plugin->getParameters().size())];
            const auto text = param->getText (random.nextFloat(), 64);
            EXPECT_TRUE (std::isfinite (param->getValueForText (text)));

            renderNoise (*plugin, 2, blockSize, 1 + random.nextInt (4), random, check);
        }

        EXPECT_EQ (check.badSamples, 0);
        plugin->releaseResources();
    }
}

TEST_P (HostValidationTest, ParameterChangesFromAnotherThreadWhileBlocksRender)
{
    auto plugin = load();
    ASSERT_NE (plugin, nullptr);
    prepareHosted (*plugin, 96000.0, 128);

    // Counted in events, not time: however loaded the machine, the same
    // number of blocks, parameter changes and saves meet. The deadline only
    // ends a run whose threads cannot get that far, which then fails.
    const StressDeadline deadline (120.0);
    constexpr int blocksToRender = 300;
    constexpr int parameterChangesToMake = 3000;
    constexpr int savesToMake = 15;

    std::atomic<bool> audioDone { false };
    std::atomic<int> badSamples { 0 };
    std::atomic<int> blocksRendered { 0 };
    std::atomic<int> parameterChanges { 0 };

    std::thread audio ([&] {
        juce::Random random (19);
        juce::AudioBuffer<float> buffer (2, 128);
        juce::MidiBuffer midi;

        while (blocksRendered.load() < blocksToRender && ! deadline.hasPassed())
        {
            // Full blocks and shorter ones, as hosts with varying buffers send.
            const auto length = random.nextInt (4) == 0 ? 1 + random.nextInt (128) : 128;
            juce::AudioBuffer<float> block (buffer.getArrayOfWritePointers(), 2, length);
            fillWithNoise (block, random);
            plugin->processBlock (block, midi);

            OutputCheck check;
            check.add (block, 2);
            badSamples += check.badSamples;
            ++blocksRendered;
        }
        audioDone.store (true); });

    std::thread fuzzer ([&] {
        juce::Random random (23);
        const auto& params = plugin->getParameters();

        // Keeps changing parameters for as long as blocks render, and at least its share.
        while ((! audioDone.load() || parameterChanges.load() < parameterChangesToMake) && ! deadline.hasPassed())
        {
            params[random.nextInt (params.size())]->setValue (random.nextFloat());
            ++parameterChanges;
            paceStressLoop();
        } });

    // Meanwhile the host's message thread runs, saves the state now and
    // then and loads an earlier one, as a host loading a preset in play.
    int saves = 0;
    juce::MemoryBlock earlier;
    while ((! audioDone.load() || saves < savesToMake) && ! deadline.hasPassed())
    {
        juce::MessageManager::getInstance()->runDispatchLoopUntil (20);
        juce::MemoryBlock state;
        plugin->getStateInformation (state);
        saves += state.getSize() > 0 ? 1 : 0;

        if (saves % 3 == 0)
            plugin->setStateInformation (earlier.getData(), (int) earlier.getSize());
        else
            earlier = state;
    }

    fuzzer.join();
    audio.join();
    plugin->releaseResources();
    reportStressProgress ({ { "blocks", blocksRendered.load() }, { "parameter changes", parameterChanges.load() }, { "saves", saves } },
                          deadline);

    EXPECT_EQ (badSamples.load(), 0);
    EXPECT_GE (blocksRendered.load(), blocksToRender);
    EXPECT_GE (parameterChanges.load(), parameterChangesToMake);
    EXPECT_GE (saves, savesToMake);
}

TEST_P (HostValidationTest, StateRoundTripsAndJunkStateChangesNothing)
{
    auto plugin = load();
    ASSERT_NE (plugin, nullptr);
    prepareHosted (*plugin, 48000.0, 512);

    juce::Random random (29);
    randomiseAll (*plugin, random);
    settleAndHearBack (*plugin);
    const auto saved = ownValues (*plugin, format());

    juce::MemoryBlock state;
    plugin->getStateInformation (state);

    // Back into the same instance after other changes.
    randomiseAll (*plugin, random);
    settleAndHearBack (*plugin);
    plugin->setStateInformation (state.getData(), (int) state.getSize());
    settleAndHearBack (*plugin);

    expectOwnValues (*plugin, format(), saved);

    // Into a fresh instance.
    {
        auto fresh = load();
        ASSERT_NE (fresh, nullptr);
        prepareHosted (*fresh, 48000.0, 512);
        fresh->setStateInformation (state.getData(), (int) state.getSize());
        settleAndHearBack (*fresh);

        SCOPED_TRACE ("fresh instance");
        expectOwnValues (*fresh, format(), saved);

        fresh->releaseResources();
    }

    // Junk, handed to the plug-in itself inside an otherwise intact host
    // state, and junk in place of the host's state.
    juce::MemoryBlock payload;
    ASSERT_GT (withPluginPayload (state, nullptr, &payload).getSize(), 0u);
    ASSERT_TRUE (payload.toString().startsWith ("<?xml"));

    std::vector<juce::MemoryBlock> junk;
    junk.emplace_back();
    for (const auto fraction : { 0.02, 0.3, 0.5, 0.97 })
        junk.emplace_back (payload.getData(), (size_t) ((double) payload.getSize() * fraction));

    juce::MemoryBlock randomBytes (4096);
    for (size_t i = 0; i < randomBytes.getSize(); ++i)
        randomBytes[i] = (char) random.nextInt (256);
    junk.push_back (randomBytes);

    auto flipped = payload;
    for (size_t i = 0; i < flipped.getSize(); i += 7)
        flipped[i] = (char) (flipped[i] ^ 0x5a);
    junk.push_back (flipped);

    // Another product's tree in binary form, and XML nested deeper than any
    // parser's stack should follow.
    {
        juce::ValueTree other ("plugindata");
        other.setProperty ("magic", "Other", nullptr);
        juce::MemoryOutputStream out;
        other.writeToStream (out);
        junk.push_back (out.getMemoryBlock());

        juce::MemoryOutputStream deep;
        deep << "<?xml version=\"1.0\"?>";
        for (int i = 0; i < 100000; ++i)
            deep << "<plugindata>";
        junk.push_back (deep.getMemoryBlock());
    }

    std::vector<juce::MemoryBlock> candidates;
    for (const auto& bytes : junk)
    {
        candidates.push_back (withPluginPayload (state, &bytes));
        candidates.push_back (bytes);
    }

    for (size_t k = 0; k < candidates.size(); ++k)
    {
        SCOPED_TRACE ("junk state " + std::to_string (k));
        const auto& bytes = candidates[k];
        plugin->setStateInformation (bytes.getData(), (int) bytes.getSize());
        settleAndHearBack (*plugin);

        expectOwnValues (*plugin, format(), saved);
    }

    plugin->releaseResources();
}

// The wrappers read these before the plug-in sees anything: the VST3 one the
// size field in front of its "JUCEPrivateData" marker, the LV2 one the byte
// count of its state string.
TEST_P (HostValidationTest, StatesThatJucesWrappersMisreadChangeNothing)
{
    auto plugin = load();
    ASSERT_NE (plugin, nullptr);
    prepareHosted (*plugin, 48000.0, 512);

    juce::Random random (5);
    randomiseAll (*plugin, random);
    settleAndHearBack (*plugin);
    const auto saved = ownValues (*plugin, format());

    juce::MemoryBlock state, payload;
    plugin->getStateInformation (state);
    ASSERT_GT (withPluginPayload (state, nullptr, &payload).getSize(), 0u);

    const auto withPrivateDataSize = [&payload] (juce::uint64 size) {
        juce::MemoryOutputStream out;
        out << payload;
        out.writeInt64 (static_cast<juce::int64> (size));
        out << "JUCEPrivateData";
        return out.getMemoryBlock();
    };

    const auto text = [] (const char* stateString) { return juce::MemoryBlock (stateString, std::strlen (stateString)); };

    const auto isVst3 = format() == PluginFormatKind::vst3;
    const std::vector<juce::MemoryBlock> cases = isVst3
                                                     ? std::vector<juce::MemoryBlock> { withPrivateDataSize (payload.getSize() + 1000), withPrivateDataSize (~juce::uint64 {}),
                                                                                        withPrivateDataSize (~juce::uint64 {} - 141), // the plug-in would read 111 bytes past the state
                                                                                        withPrivateDataSize (payload.getSize() + 1), text ("\xff\xff\xff\xff\xff\xff\xff\x7fJUCEPrivateData") }
                                                     : std::vector<juce::MemoryBlock> { text ("-1.AAAA"), text ("18446744073709551615.AAAA"), text ("4000000000.AAAA"),
                                                                                        text ("99.AAAA"), text (".AAAA"), text ("AAAA") };

    for (size_t k = 0; k < cases.size(); ++k)
    {
        SCOPED_TRACE ("case " + std::to_string (k));
        const auto bytes = withPluginPayload (state, &cases[k], nullptr, ! isVst3);
        ASSERT_GT (bytes.getSize(), 0u);

        plugin->setStateInformation (bytes.getData(), (int) bytes.getSize());
        settleAndHearBack (*plugin);
        expectOwnValues (*plugin, format(), saved);
    }

    plugin->releaseResources();
}

// Outside states through the bundles' state entry points. Text that XML
// cannot carry (U+FFFF from the binary form) was restored and then saved as a
// reference that the next restore refused, so the session reopened at the
// defaults; a state of 10,000 siblings took 39 s to restore under the
// sanitizers. Now the first is saved in a form that restores, and the second
// is refused at once and changes nothing.
TEST_P (HostValidationTest, WhatIsRestoredIsSavedReadablyAndStatesPastTheLimitsChangeNothing)
{
    auto plugin = load();
    ASSERT_NE (plugin, nullptr);
    prepareHosted (*plugin, 48000.0, 512);
    const auto defaults = ownValues (*plugin, format());

    juce::MemoryBlock hostState;
    plugin->getStateInformation (hostState);

    juce::ValueTree state ("plugindata");
    state.setProperty ("magic", "Quorlin", nullptr);
    state.setProperty ("version", "0.9.0", nullptr);
    juce::ValueTree params ("params");
    params.setProperty ("gain", 3.5, nullptr);
    params.setProperty ("presetdesc", juce::String::fromUTF8 ("A\xef\xbf\xbf"
                                                              "B"),
                        nullptr);
    state.appendChild (params, nullptr);

    juce::MemoryOutputStream binary;
    state.writeToStream (binary);
    const auto payload = binary.getMemoryBlock();

    const auto withPayload = withPluginPayload (hostState, &payload);
    plugin->setStateInformation (withPayload.getData(), (int) withPayload.getSize());
    settleAndHearBack (*plugin);
    const auto restored = ownValues (*plugin, format());
    EXPECT_NE (restored[gainParam], defaults[gainParam]);

    juce::MemoryBlock saved;
    plugin->getStateInformation (saved);

    {
        SCOPED_TRACE ("the saved session reopened");
        auto reopened = load();
        ASSERT_NE (reopened, nullptr);
        prepareHosted (*reopened, 48000.0, 512);
        reopened->setStateInformation (saved.getData(), (int) saved.getSize());
        settleAndHearBack (*reopened);
        expectOwnValues (*reopened, format(), restored);
        reopened->releaseResources();
    }

    juce::MemoryOutputStream siblings;
    siblings << "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n\r\n<plugindata magic=\"Quorlin\" version=\"0.9.0\">";
    for (int i = 0; i < 10000; ++i)
        siblings << "<a/>";
    siblings << "</plugindata>";
    const auto pastTheLimits = siblings.getMemoryBlock();

    {
        SCOPED_TRACE ("10,000 siblings");
        const auto bytes = withPluginPayload (saved, &pastTheLimits);
        plugin->setStateInformation (bytes.getData(), (int) bytes.getSize());
        settleAndHearBack (*plugin);
        expectOwnValues (*plugin, format(), restored);
    }

    plugin->releaseResources();
}

// A state 2 bytes under the size that the plug-in's readers take (16 MiB) was
// restored; once the host had moved the parameters, the next save took
// 16,777,404 bytes through the VST3, which every later restore refused, so
// the session reopened at the defaults. A state is now accepted only while it
// leaves room for every parameter's value and the editor's texts at their
// longest, and what the host saves after moving them restores.
TEST_P (HostValidationTest, AStateNearTheSizeLimitIsRefusedOrStillRestoresOnceTheParametersMove)
{
    constexpr int largestStateBytes = 16 * 1024 * 1024;

    auto plugin = load();
    ASSERT_NE (plugin, nullptr);
    prepareHosted (*plugin, 48000.0, 512);

    juce::Random random (37);
    randomiseAll (*plugin, random);
    settleAndHearBack (*plugin);
    const auto inState = ownValues (*plugin, format());

    juce::MemoryBlock hostState, payload;
    plugin->getStateInformation (hostState);
    ASSERT_GT (withPluginPayload (hostState, nullptr, &payload).getSize(), 0u);

    // The plug-in's state with an unknown property, which a restore keeps,
    // padded: the plug-in writes it last in its node, so what it saves
    // grows with the padding byte for byte.
    const auto padded = [&payload] (int length) {
        auto tree = juce::ValueTree::fromXml (payload.toString());
        tree.getChildWithName ("params").setProperty ("padding", juce::String::repeatedString ("a", length), nullptr);
        juce::MemoryOutputStream out;
        tree.createXml()->writeTo (out);
        return out.getMemoryBlock();
    };

    const auto savedPayloadSize = [this] (juce::AudioPluginInstance& instance) {
        juce::MemoryBlock saved, savedPayload;
        instance.getStateInformation (saved);
        withPluginPayload (saved, nullptr, &savedPayload);
        return (int) savedPayload.getSize();
    };

    constexpr int smallPadding = 100000;
    const auto small = padded (smallPadding);
    const auto withSmall = withPluginPayload (hostState, &small);
    plugin->setStateInformation (withSmall.getData(), (int) withSmall.getSize());
    settleAndHearBack (*plugin);
    const auto savedWithoutPadding = savedPayloadSize (*plugin) - smallPadding;
    ASSERT_GT (savedWithoutPadding, 0);

    struct Case
    {
        const char* what;
        int size; ///< of the plug-in's state as it saves it
        bool accepted;
    };

    const Case cases[] = {
        { "two bytes under the limit", largestStateBytes - 2, false },
        { "room for every value at its longest", largestStateBytes - 256 * 1024, true },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);

        randomiseAll (*plugin, random);
        settleAndHearBack (*plugin);
        const auto before = ownValues (*plugin, format());

        const auto state = padded (c.size - savedWithoutPadding);
        const auto bytes = withPluginPayload (hostState, &state);
        plugin->setStateInformation (bytes.getData(), (int) bytes.getSize());
        settleAndHearBack (*plugin);
        expectOwnValues (*plugin, format(), c.accepted ? inState : before);

        if (! c.accepted)
            continue;

        EXPECT_EQ (savedPayloadSize (*plugin), c.size);

        // The host moves every parameter and saves; the session reopens.
        randomiseAll (*plugin, random);
        settleAndHearBack (*plugin);
        const auto moved = ownValues (*plugin, format());

        juce::MemoryBlock saved, savedPayload;
        plugin->getStateInformation (saved);
        withPluginPayload (saved, nullptr, &savedPayload);
        EXPECT_LE (savedPayload.getSize(), (size_t) largestStateBytes);

        auto reopened = load();
        ASSERT_NE (reopened, nullptr);
        prepareHosted (*reopened, 48000.0, 512);
        reopened->setStateInformation (saved.getData(), (int) saved.getSize());
        settleAndHearBack (*reopened);
        expectOwnValues (*reopened, format(), moved);
        reopened->releaseResources();
    }

    plugin->releaseResources();
}

TEST_P (HostValidationTest, EditorOpensAndClosesRepeatedlyWhileBlocksRender)
{
    auto plugin = load();
    ASSERT_NE (plugin, nullptr);
    prepareHosted (*plugin, 48000.0, 512);
    ASSERT_TRUE (ensureDisplayConnection());
    juce::Random random (31);

    // There is an editor exactly when the plug-in says so; it opens and
    // closes again and again while the audio goes on.
    for (int round = 0; round < 3; ++round)
    {
        std::unique_ptr<juce::AudioProcessorEditor> editor (plugin->createEditorIfNeeded());
        EXPECT_EQ (editor != nullptr, plugin->hasEditor());

        OutputCheck check;
        renderNoise (*plugin, 2, 512, 4, random, check);
        juce::MessageManager::getInstance()->runDispatchLoopUntil (30);
        EXPECT_EQ (check.badSamples, 0);
    }

    plugin->releaseResources();
}

INSTANTIATE_TEST_SUITE_P (Formats, HostValidationTest,
                          ::testing::Values (PluginFormatKind::vst3, PluginFormatKind::lv2),
                          [] (const auto& testInfo) { return formatName (testInfo.param); });
