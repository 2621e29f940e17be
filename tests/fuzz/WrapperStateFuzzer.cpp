// Arbitrary bytes as the plug-in's part of a host's saved session, restored
// through the built VST3 or LV2 bundle by JUCE's hosting classes: the
// format's wrapper reads them before the processor does. The program hosts
// the LV2 bundle when its name ends in "lv2", else the VST3 one. For the VST3 the
// bytes are the component state; for the LV2 the first byte picks whether
// the rest is the state string itself or the data it encodes. A restore
// stays within a time limit (the host's own work under the sanitizers
// included). Whether what was restored saves in a form that restores is
// checked by the state and preset harnesses: through a bundle, the plug-in
// finishes a restore on its own message thread, which a save right after it
// may or may not see yet.

#include "fuzz/TimeLimit.h"
#include "host/PluginHost.h"

#include <cstdlib>
#include <string>

namespace
{
    using quorlin::test::PluginFormatKind;

    PluginFormatKind fuzzedFormat = PluginFormatKind::vst3;

    class SilentLogger : public juce::Logger
    {
        void logMessage (const juce::String&) override {}
    };

    struct Hosted
    {
        Hosted()
        {
            std::string folderTemplate = "/tmp/quorlin-fuzz-home-XXXXXX";
            if (mkdtemp (folderTemplate.data()) == nullptr)
                std::abort();

            home = folderTemplate;
            setenv ("HOME", home.c_str(), 1);
            setenv ("XDG_CONFIG_HOME", (home + "/.config").c_str(), 1);

            juce::MessageManager::getInstance();
            juce::Logger::setCurrentLogger (&logger);

            juce::String error;
            plugin = quorlin::test::loadQuorlin (fuzzedFormat, error);
            if (plugin == nullptr)
                std::abort();

            plugin->getStateInformation (hostState);
        }

        ~Hosted()
        {
            plugin.reset();
            juce::File (home).deleteRecursively();
        }

        /** The host's saved session with the plug-in's part replaced. */
        juce::MemoryBlock withPayload (const uint8_t* data, size_t size) const
        {
            if (fuzzedFormat == PluginFormatKind::vst3)
            {
                auto xml = juce::AudioProcessor::getXmlFromBinary (hostState.getData(), (int) hostState.getSize());
                auto* component = xml != nullptr ? xml->getChildByName ("IComponent") : nullptr;
                if (component == nullptr)
                    std::abort();

                component->deleteAllTextElements();
                component->addTextElement (juce::MemoryBlock (data, size).toBase64Encoding());

                juce::MemoryBlock result;
                juce::AudioProcessor::copyXmlToBinary (*xml, result);
                return result;
            }

            const auto text = hostState.toString();
            const auto key = text.indexOf ("StateString");
            const auto open = key >= 0 ? text.indexOfChar (key, '"') : -1;
            const auto close = open >= 0 ? text.indexOfChar (open + 1, '"') : -1;
            if (close < 0)
                std::abort();

            // Raw text is kept to what a Turtle string can hold unescaped. It
            // is gathered in a std::string: juce::String grows a few bytes per
            // appended character, which for a few hundred KB of input copies
            // gigabytes and, under the sanitizers, keeps them resident.
            juce::String inserted;
            if (size > 0 && (data[0] & 1) != 0)
            {
                std::string raw;
                raw.reserve (size - 1);
                for (size_t i = 1; i < size; ++i)
                    if (data[i] >= 0x20 && data[i] < 0x7f && data[i] != '"' && data[i] != '\\')
                        raw += static_cast<char> (data[i]);

                inserted = juce::String (raw);
            }
            else
            {
                inserted = juce::MemoryBlock (data + (size > 0 ? 1 : 0), size > 0 ? size - 1 : 0).toBase64Encoding();
            }

            const auto replaced = text.substring (0, open + 1) + inserted + text.substring (close);
            return juce::MemoryBlock (replaced.toRawUTF8(), replaced.getNumBytesAsUTF8() + 1);
        }

        std::string home;
        SilentLogger logger;
        std::unique_ptr<juce::AudioPluginInstance> plugin;
        juce::MemoryBlock hostState;
    };
} // namespace

namespace
{
    /** Through the bundle, the host's and the wrapper's work included: a
        valid state takes about a quarter of a second under the sanitizers.
        Parsing the host's text and decoding the state then cost time in
        proportion to their size (about 5 ms a KB under the sanitizers and
        the fuzzer's instrumentation), so the limit grows with the state;
        work that grows with the square of its input still overruns it
        within a few tens of KB (10,000 siblings, 40 KB, once took 39 s). */
    std::chrono::milliseconds restoreLimit (const juce::MemoryBlock& state)
    {
        return std::chrono::milliseconds (1500 + 10 * static_cast<int> (state.getSize() / 1024));
    }

    void restore (juce::AudioPluginInstance& plugin, const juce::MemoryBlock& state)
    {
        const fuzz::TimeLimit limit ("restoring through the bundle", restoreLimit (state));
        plugin.setStateInformation (state.getData(), (int) state.getSize());
        juce::MessageManager::getInstance()->runDispatchLoopUntil (1);
    }
} // namespace

extern "C" int LLVMFuzzerInitialize (int* argc, char*** argv)
{
    if (*argc > 0 && juce::String ((*argv)[0]).endsWith ("lv2"))
        fuzzedFormat = PluginFormatKind::lv2;

    return 0;
}

extern "C" int LLVMFuzzerTestOneInput (const uint8_t* data, size_t size)
{
    static Hosted hosted;

    const auto state = hosted.withPayload (data, size);
    restore (*hosted.plugin, state);
    return 0;
}
