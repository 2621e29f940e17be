#pragma once

#include <juce_data_structures/juce_data_structures.h>

#include <mutex>
#include <optional>
#include <vector>

namespace hvk
{
    /** What host threads see of a processor's data tree, and what they leave
        for the message thread to apply.

        The live tree belongs to the message thread. It keeps a snapshot here:
        the saved form of the tree (runtime parts stripped), replaced whole and
        never changed once published, so any thread may read it. A host thread
        that restores a state parses it itself and leaves the result here
        (pending), for the message thread to merge into the live tree; until
        then a save on a host thread lays the pending state over the snapshot,
        so a restore followed at once by a save returns what was restored.

        One short mutex guards the handles; trees are read outside it. Never
        taken on the render thread. */
    class StateHandover
    {
    public:
        /** Replaces the snapshot with a state nobody changes afterwards. Message thread. */
        void publishSnapshot (juce::ValueTree savedForm);

        /** A loaded state (merged over the defaults) for the message thread to
            merge, with the host-parameter values it set (NaN where it set none).
            A state left earlier and not merged yet stays underneath: the newer
            one is merged over it, as two restores in a row would be. Any thread. */
        void handOver (const juce::ValueTree& loadedState, std::vector<float> parameterValues);

        /** A program name for the message thread to apply. Any thread. */
        void handOverProgramName (const juce::String& name);

        struct Pending
        {
            juce::ValueTree state;              ///< invalid when nothing waits
            std::vector<float> parameterValues; ///< as handed over with the state
            std::optional<juce::String> programName;
        };

        /** Takes everything left for the message thread. Message thread. */
        Pending takePending();

        /** True while a state or program name waits for the message thread. Any thread. */
        bool hasPending() const;

        /** A deep copy of the snapshot with what waits laid over it: what a save
            on the message thread would write once the pending work has run.
            Invalid before the first snapshot. Any thread but the render thread. */
        juce::ValueTree copyCurrentState() const;

        /** `params.progname` of that state, as text. Any thread but the render thread. */
        juce::String currentProgramName() const;

    private:
        /** The snapshot and what waits over it, taken together under the lock. */
        struct Handles
        {
            juce::ValueTree snapshot, pendingState;
            std::optional<juce::String> programName;
        };

        Handles copyHandles() const;

        mutable std::mutex mutex;
        juce::ValueTree snapshot;
        juce::ValueTree pendingState;
        std::vector<float> pendingValues;
        std::optional<juce::String> pendingProgramName;
    };
} // namespace hvk
