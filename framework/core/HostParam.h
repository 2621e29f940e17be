#pragma once

#include "core/ParameterRange.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <atomic>

namespace hvk
{
    class PluginProcessor;

    /** A host-visible parameter bound to one property of the data tree.

        The tree is the single source of truth. Tree changes (editor edits,
        loaded states) update `value` and are reported to the host by the
        owner, inside a change gesture. Values the host writes do not touch
        the tree on the host's thread: setValue stores them and queues the
        parameter, and the owner moves them into the tree later on the
        message thread, without undo.

        Created unbound by the processor (reserved, named "reserve<i>"),
        bound once by the product through PluginProcessor::bindHostParam;
        owned and deleted by juce::AudioProcessor. A value that is not finite
        never enters it; finite values are clamped to the range.

        Hosts identify it by "param<index>", fixed at creation: plug-in formats
        that need text identifiers (LV2 URIs, VST3 ids) get distinct, stable
        ones whatever the product binds. */
    class HostParam : public juce::AudioProcessorParameterWithID,
                      public juce::ValueTree::Listener
    {
    public:
        /** An unbound, reserved parameter with value 0, named "reserve<index>". */
        explicit HostParam (int reservedIndex);
        ~HostParam() override;

        /** Binds the parameter to a tree property (called by PluginProcessor::bindHostParam only;
            the thread that binds, normally the processor's constructor). Nothing is reported to
            the host; it reads the value when it asks. */
        void bind (PluginProcessor* newOwner,
                   const juce::ValueTree& newTree,
                   const juce::Identifier& newId,
                   ParameterRange* newRange,
                   const juce::String& newName,
                   const juce::String& newShortName,
                   float newDefaultValue,
                   int newIndex);

        //==============================================================================
        /** range->toNormalised (value), not clamped. Any thread, lock-free. */
        float getValue() const override;

        /** Stores a host value and queues it for the tree (any host thread, the
            render thread included; takes no lock, allocates nothing). NaN or
            infinity leaves the value.
            A discrete range may take another value than the host gave (a toggle set
            to 0.3 is on): then hostValueChanged is raised, so that the transfer
            into the tree tells the host the value taken. */
        void setValue (float normalised) override;

        /** The default in 0..1; 0 when it is not a number. */
        float getDefaultValue() const override;

        /** The full name when it fits (or maximumLength is 0), else the short name cut to fit. */
        juce::String getName (int maximumLength) const override;

        /** The range's unit text. */
        juce::String getLabel() const override;

        int getNumSteps() const override;
        bool isDiscrete() const override;
        bool isBoolean() const override;

        /** The range's value text for a normalised value, cut to maximumLength when that is not 0. */
        juce::String getText (float normalised, int maximumLength) const override;

        /** Typed text to a normalised value through the range. Text that reads
            as NaN or infinity gives the current value; other values are
            clamped to the range first. */
        float getValueForText (const juce::String& text) const override;

        bool isMetaParameter() const override { return true; }

        //==============================================================================
        /** The bound property changed (on the thread that changed the tree). */
        void valueTreePropertyChanged (juce::ValueTree& changedTree, const juce::Identifier& property) override;

        void valueTreeChildAdded (juce::ValueTree&, juce::ValueTree&) override {}
        void valueTreeChildRemoved (juce::ValueTree&, juce::ValueTree&, int) override {}
        void valueTreeChildOrderChanged (juce::ValueTree&, int, int) override {}
        void valueTreeParentChanged (juce::ValueTree&) override {}

        //==============================================================================
        /** Current value in range units; written by host threads and the tree,
            read directly by DSP code on the render thread. */
        std::atomic<float> value { 0.0f };
        float defaultValue = 0.0f;      ///< in range units; reported (normalised) as the default
        bool applyingHostValue = false; ///< set while this parameter writes a host value into the tree
        /** Raised by setValue when the range changed the host's value; taken by the transfer into the tree. */
        std::atomic<bool> hostValueChanged { false };
        PluginProcessor* owner = nullptr;
        juce::ValueTree tree;
        juce::Identifier id;
        juce::String name;
        juce::String shortName;
        int index = -1;                  ///< position in the owner's hostParams
        ParameterRange* range = nullptr; ///< not owned; ownRange until bound
        ParameterRange ownRange;

    private:
        /** The tree property as a value: the current value when it is not finite, else clamped to the range. */
        float readPropertyValue() const;

        JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (HostParam)
    };
} // namespace hvk
