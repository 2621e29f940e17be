/*
 * Loads the built plug-in through JUCE's own hosting classes. A shared helper asks a format for
 * every description it finds for a file or identifier, then instantiates the first one at 48 kHz
 * with 512-sample blocks, passing any failure back through `error`. For LV2, the bundle's parent
 * folder is searched first, so that the plug-in can then be named by its URI.
 */
#include "host/PluginHost.h"

namespace quorlin::test
{
    std::string formatName (PluginFormatKind kind)
    {
        // Any kind other than vst3 is named "LV2".
        return kind == PluginFormatKind::vst3 ? "VST3" : "LV2";
    }

    namespace
    {
        std::unique_ptr<juce::AudioPluginInstance> instantiate (juce::AudioPluginFormat& format,
                                                                const juce::String& fileOrIdentifier,
                                                                juce::String& error)
        {
            juce::OwnedArray<juce::PluginDescription> found;
            format.findAllTypesForFile (found, fileOrIdentifier);

            if (found.isEmpty())
            {
                error = "no plug-in found in " + fileOrIdentifier;
                return nullptr;
            }

            // Only the first description found is used; on failure the format returns null and
            // fills `error`.
            return format.createInstanceFromDescription (*found.getFirst(), 48000.0, 512, error);
        }
    } // namespace

    std::unique_ptr<juce::AudioPluginInstance> loadQuorlin (PluginFormatKind kind, juce::String& error)
    {
        if (kind == PluginFormatKind::vst3)
        {
            juce::VST3PluginFormat format;
            return instantiate (format, QUORLIN_VST3_BUNDLE, error);
        }

        // JUCE's LV2 host searches its own folder list; add the build's bundle
        // folder to it and name the plug-in by its URI.
        juce::LV2PluginFormat format;
        const auto bundleFolder = juce::File (QUORLIN_LV2_BUNDLE).getParentDirectory();
        format.searchPathsForPlugins (juce::FileSearchPath (bundleFolder.getFullPathName()), true, false);
        return instantiate (format, QUORLIN_LV2_URI, error);
    }
} // namespace quorlin::test
