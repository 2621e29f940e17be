/*
 * Holds the published snapshot and whatever host threads leave for the message thread (a state,
 * its parameter values, a program name) behind one mutex that only guards handle copies and swaps.
 * handOver lays a newer restore over one not yet taken, so two restores in a row add up.
 * takePending swaps everything out at once. copyCurrentState and currentProgramName take all three
 * handles together through copyHandles, then build their answer outside the lock.
 */
#include "core/StateHandover.h"

#include "core/Identifiers.h"
#include "core/StateFormat.h"

#include <cmath>

namespace hvk
{
    void StateHandover::publishSnapshot (juce::ValueTree savedForm)
    {
        const std::lock_guard<std::mutex> lock (mutex);

        // The old snapshot goes with its last reader, whichever thread that is.
        std::swap (snapshot, savedForm);
    }

    void StateHandover::handOver (const juce::ValueTree& loadedState, std::vector<float> parameterValues)
    {
        juce::ValueTree earlier;
        std::vector<float> earlierValues;

        {
            const std::lock_guard<std::mutex> lock (mutex);
            earlier = pendingState;
            earlierValues = pendingValues;
        }

        // Built outside the lock from trees nobody changes; a restore racing
        // with this one on a third thread is the host's own disorder.
        auto combined = loadedState.createCopy();
        // The merge only adds and overwrites, so parts the earlier pending state holds and the new
        // one lacks stay in the combined state.
        if (earlier.isValid())
        {
            combined = earlier.createCopy();
            mergeTreeByPath (combined, loadedState, nullptr);
        }

        // NaN marks a value the new restore did not set, and it takes the earlier pending value
        // instead: new {NaN, 0.5} over earlier {0.2, 0.1} gives {0.2, 0.5}. Only indices present
        // in both vectors are compared; the result keeps the new vector's length.
        for (size_t i = 0; i < parameterValues.size() && i < earlierValues.size(); ++i)
            if (std::isnan (parameterValues[i]))
                parameterValues[i] = earlierValues[i];

        const std::lock_guard<std::mutex> lock (mutex);
        pendingState = combined;
        pendingValues = std::move (parameterValues);

        // The restored state names its own program.
        pendingProgramName.reset();
    }

    void StateHandover::handOverProgramName (const juce::String& name)
    {
        const std::lock_guard<std::mutex> lock (mutex);
        pendingProgramName = name;
    }

    // The swaps leave the members empty (an invalid tree, no values, no name), so hasPending
    // reports false afterwards until something new is handed over.
    StateHandover::Pending StateHandover::takePending()
    {
        Pending taken;

        const std::lock_guard<std::mutex> lock (mutex);
        std::swap (taken.state, pendingState);
        std::swap (taken.parameterValues, pendingValues);
        std::swap (taken.programName, pendingProgramName);
        return taken;
    }

    bool StateHandover::hasPending() const
    {
        const std::lock_guard<std::mutex> lock (mutex);
        return pendingState.isValid() || pendingProgramName.has_value();
    }

    StateHandover::Handles StateHandover::copyHandles() const
    {
        const std::lock_guard<std::mutex> lock (mutex);
        return { snapshot, pendingState, pendingProgramName };
    }

    juce::ValueTree StateHandover::copyCurrentState() const
    {
        const auto [base, pending, programName] = copyHandles();

        if (! base.isValid())
            return {};

        auto state = base.createCopy();

        // The pending state goes over the deep copy and never over the snapshot itself, which
        // stays unchanged once published.
        if (pending.isValid())
            mergeTreeByPath (state, pending, nullptr);

        // A program name handed over after the last state wins over the one that state carries.
        if (programName.has_value())
            state.getChildWithName (id::params).setProperty (id::progname, *programName, nullptr);

        return state;
    }

    juce::String StateHandover::currentProgramName() const
    {
        const auto [base, pending, programName] = copyHandles();

        // The same priority as copyCurrentState: a handed-over name first, then the pending
        // state's, then the snapshot's.
        if (programName.has_value())
            return *programName;

        const auto pendingParams = pending.getChildWithName (id::params);
        if (pendingParams.hasProperty (id::progname))
            return pendingParams[id::progname].toString();

        return base.getChildWithName (id::params)[id::progname].toString();
    }
} // namespace hvk
