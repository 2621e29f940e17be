#include "core/GuiEvents.h"

#include "core/Identifiers.h"

namespace hvk
{
    juce::Result postGuiEvent (const juce::ValueTree& pluginData, const juce::Identifier& type, const juce::String& path)
    {
        auto mailbox = pluginData.getChildWithName (id::guievents);
        if (! mailbox.isValid())
            return juce::Result::fail ("There is no processor to hand the preset to.");

        // This handle still reaches the node once the processor has removed it.
        juce::ValueTree event (type);
        event.setProperty (id::filepath, path, nullptr);
        mailbox.appendChild (event, nullptr);

        const auto error = event[id::error].toString();
        return error.isEmpty() ? juce::Result::ok() : juce::Result::fail (error);
    }
} // namespace hvk
