/*
 * Connects a host parameter to one data-tree property: tree changes arrive through
 * valueTreePropertyChanged, are clamped by readPropertyValue and reported through the owner, while
 * host writes arrive through setValue, which only stores the value and queues the parameter in the
 * owner's HostParamQueue. Every conversion between range units and the host's normalised 0..1 goes
 * through `range`.
 */
#include "core/HostParam.h"

#include "core/ParameterRangeOnOff.h"
#include "core/PluginProcessor.h"

#include <cmath>

namespace hvk
{
    HostParam::HostParam (int reservedIndex)
        : juce::AudioProcessorParameterWithID (juce::ParameterID ("param" + juce::String (reservedIndex), 1),
                                               "reserve" + juce::String (reservedIndex))
        , name ("reserve" + juce::String (reservedIndex))
        , shortName (name)
        , index (reservedIndex)
        , ownRange (0.0f, 1.0f)
    {
        // `range` is never null, from construction on, so every getter works before bind; the
        // unbound parameter uses its own 0..1 range.
        range = &ownRange;
    }

    HostParam::~HostParam()
    {
        // Stops the tree calling back into a parameter that is being destroyed.
        tree.removeListener (this);
    }

    void HostParam::bind (PluginProcessor* newOwner,
                          const juce::ValueTree& newTree,
                          const juce::Identifier& newId,
                          ParameterRange* newRange,
                          const juce::String& newName,
                          const juce::String& newShortName,
                          float newDefaultValue,
                          int newIndex)
    {
        // Rebinding first detaches from the earlier tree, so the parameter never listens to two
        // trees.
        if (tree.isValid())
            tree.removeListener (this);

        owner = newOwner;
        tree = newTree;
        id = newId;
        range = newRange != nullptr ? newRange : &ownRange;
        name = newName;
        shortName = newShortName.isNotEmpty() ? newShortName : newName;
        index = newIndex;

        // A default that is not finite keeps the previous default, 0 on the first bind.
        if (std::isfinite (newDefaultValue))
            defaultValue = newDefaultValue;

        // Read before the listener is added; a property that is not finite leaves `value` as it
        // was.
        value = readPropertyValue();

        tree.addListener (this);
    }

    //==============================================================================
    float HostParam::getValue() const
    {
        return range->toNormalised (value);
    }

    void HostParam::setValue (float normalised)
    {
        if (owner == nullptr || ! std::isfinite (normalised))
            return;

        // For a toggle set to 0.3, the range takes it as on; normalising that value back no longer
        // gives 0.3, so the check below raises hostValueChanged.
        value = range->constrain (range->fromNormalised (normalised), value);

        // Only discrete ranges: a continuous one gives the host's value back
        // but for rounding, and reporting that would only echo it.
        if (range->isDiscrete() && range->toNormalised (value) != normalised)
            hostValueChanged.store (true, std::memory_order_release);

        // Queued even when nothing changed; a parameter whose index has no slot in the queue is
        // dropped there.
        owner->hostParamQueue->markPending (this);
    }

    float HostParam::getDefaultValue() const
    {
        // A default outside the range normalises outside 0..1 and is clamped into it.
        const auto normalised = range->toNormalised (defaultValue);

        if (! std::isfinite (normalised))
            return 0.0f;

        return juce::jlimit (0.0f, 1.0f, normalised);
    }

    juce::String HostParam::getName (int maximumLength) const
    {
        if (name.isEmpty())
            return "reserve";

        if (maximumLength == 0 || name.length() <= maximumLength)
            return name;

        // For example, a ten-letter name with maximumLength 4 gives the short name's first four
        // characters, not the full name's.
        return shortName.substring (0, maximumLength);
    }

    juce::String HostParam::getLabel() const
    {
        return range->getUnit (0.0f);
    }

    int HostParam::getNumSteps() const
    {
        const auto steps = range->getNumSteps();
        // A range that reports 0 steps gets JUCE's default step count.
        return steps == 0 ? juce::AudioProcessor::getDefaultNumParameterSteps() : steps;
    }

    bool HostParam::isDiscrete() const
    {
        return range->isDiscrete();
    }

    bool HostParam::isBoolean() const
    {
        // Boolean only for an on/off range; any other two-step range is discrete but not boolean.
        return dynamic_cast<const ParameterRangeOnOff*> (range) != nullptr;
    }

    juce::String HostParam::getText (float normalised, int maximumLength) const
    {
        const auto text = range->valueToText (range->fromNormalised (normalised));
        // A maximumLength of 0 or below returns the whole text.
        return maximumLength > 0 ? text.substring (0, maximumLength) : text;
    }

    float HostParam::getValueForText (const juce::String& text) const
    {
        const auto typed = range->constrain (range->textToValue (text), value);
        return range->toNormalised (typed);
    }

    //==============================================================================
    void HostParam::valueTreePropertyChanged (juce::ValueTree& changedTree, const juce::Identifier& property)
    {
        // While applyingHostValue is set, the change is this parameter writing the host's own
        // value, and reporting it would send that value back to the host; an unbound parameter has
        // no owner to report to.
        if (changedTree != tree || property != id || applyingHostValue || owner == nullptr)
            return;

        // A value that is no number is kept out of the parameter, and the host is not told.
        if (! std::isfinite (static_cast<double> (tree.getProperty (id))))
            return;

        // The owner reports the normalised value under this parameter's index.
        value = readPropertyValue();
        owner->notifyHostParameterChange (index, getValue());
    }

    float HostParam::readPropertyValue() const
    {
        const auto property = static_cast<double> (tree.getProperty (id));

        if (! std::isfinite (property))
            return value;

        // Clamped while still a double, so that a huge finite value ends at a bound.
        const auto clamped = juce::jlimit (static_cast<double> (range->getLowerBound()),
                                           static_cast<double> (range->getUpperBound()),
                                           property);
        // For example, 1e300 against a 0..1 range ends at 1.0 here, where casting to float first
        // would give infinity.
        return static_cast<float> (clamped);
    }
} // namespace hvk
