#pragma once

#include <juce_data_structures/juce_data_structures.h>

namespace hvk
{
    /** Asks the processor to act on a file, as editors do: appends an event
        node of `type` (`loadprogram`, `exportprogram`) with `filepath` = `path`
        to the `guievents` child of `pluginData`, without undo. The processor
        handles the event before the append returns and leaves the reason of a
        refusal in the node's `error`, which this returns. Fails, posting
        nothing, when there is no `guievents` child. Message thread. */
    juce::Result postGuiEvent (const juce::ValueTree& pluginData, const juce::Identifier& type, const juce::String& path);
} // namespace hvk
