#pragma once

#include "GlobalSettings.h"
#include "HostParam.h"
#include "HostParamQueue.h"
#include "ParameterRangeFrequency.h"
#include "SoftBypass.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <atomic>
#include <memory>
#include <vector>

namespace hvk
{
    /** The framework's base for a product's audio processor.

        Owns the per-instance data tree (`plugindata` with its children
        `guievents`, `params` and `globalparams`; the product appends the
        rest) and the undo manager through which every user edit goes, runs a
        message-thread timer at the `guirate` setting, keeps the process-wide
        tuning in step with the `tuning` setting, and turns editor actions
        posted into `guievents` into calls of handleGuiEvent.

        It also reserves the host parameters (bound by the product with
        bindHostParam), reports tree changes to the host inside change
        gestures, and moves host-set values into the tree on the message
        thread.

        A product derives from it, overrides the hooks below and leaves the
        juce::AudioProcessor entry points to this class. */
    class PluginProcessor : public juce::AudioProcessor,
                            public juce::ValueTree::Listener,
                            public juce::Timer
    {
    public:
        /** @param numReservedParams how many host parameters the product will bind. */
        explicit PluginProcessor (const int& numReservedParams);
        ~PluginProcessor() override;

        //==============================================================================
        const juce::String getName() const override;

        void prepareToPlay (double sampleRate, int samplesPerBlock) override;
        void processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi) override;
        void processBlock (juce::AudioBuffer<double>& buffer, juce::MidiBuffer& midi) override;
        void processBlockBypassed (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi) override;
        void processBlockBypassed (juce::AudioBuffer<double>& buffer, juce::MidiBuffer& midi) override;

        bool acceptsMidi() const override { return false; }
        bool producesMidi() const override { return false; }
        juce::AudioProcessorParameter* getBypassParameter() const override { return nullptr; }

        int getNumPrograms() override;
        int getCurrentProgram() override { return 0; }
        void setCurrentProgram (int) override {}
        const juce::String getProgramName (int index) override;
        void changeProgramName (int index, const juce::String& newName) override;

        void getStateInformation (juce::MemoryBlock& destData) override;
        void setStateInformation (const void* data, int sizeInBytes) override;

        bool isBusesLayoutSupported (const BusesLayout&) const override { return true; }

        //==============================================================================
        // Framework hooks. The product overrides what it needs; editors never call them.

        /** Last step of prepareToPlay, with the block size capped to maxBlockSizeLimit. */
        virtual void prepareProcessing (double sampleRate, int samplesPerBlock) {}

        /** The product's processing of one block or piece (audio thread). */
        virtual void processAudio (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi) {}

        /** The same for double-precision blocks (audio thread). */
        virtual void processAudioDouble (juce::AudioBuffer<double>& buffer, juce::MidiBuffer& midi) {}

        /** Any property change in pluginData (on the thread that changed it). */
        void valueTreePropertyChanged (juce::ValueTree& tree, const juce::Identifier& property) override;

        /** Any child added in pluginData (on the thread that added it). */
        void valueTreeChildAdded (juce::ValueTree& parent, juce::ValueTree& child) override;

        /** Loads a preset file into the running instance (merged over the
            defaults through the undo manager; bypass and undo history kept)
            and names the program after it. A file that cannot be read, is no
            state of this product or is refused by isStateCompatible changes
            nothing, the program name included. Message thread (or the
            constructing thread during initialiseState). */
        virtual juce::Result loadPresetFile (const juce::File& file);

        /** Handles one editor action posted into guievents: `loadprogram` loads
            and `exportprogram` writes the preset file at its `filepath`. A
            failure leaves its message in the event's `error` property, where the
            poster can read it once its append returns. Message thread. */
        virtual void handleGuiEvent (juce::ValueTree& event);

        /** A bypass crossfade has run its course (audio thread). */
        virtual void bypassRampFinished() {}

        /** Removes from a state what must not be saved or restored. */
        virtual void stripRuntimeState (juce::ValueTree& state);

        /** A loaded state has been merged over the defaults. */
        virtual void stateMerged (juce::ValueTree& mergedState) {}

        /** The live tree has been updated from a loaded state. */
        virtual void stateLoaded() {}

        /** Lets the product refuse a state before anything is applied. */
        virtual bool isStateCompatible (const juce::ValueTree& state) { return true; }

        /** The processor's timer step (message thread). Overrides call this first. */
        virtual void timerTick();

        /** Runs timerTick and advances clockSeconds by the nominal period. */
        void timerCallback() override;

        //==============================================================================
        /** The block road: denormals off, host blocks longer than maxBlockSize
            cut into pieces with their MIDI, the dry copy delayed by the
            reported latency, input and output sanitised, and the soft-bypass
            crossfade around the product's processAudio hooks. Render thread. */
        template <typename SampleType>
        void processBlockWrapped (juce::AudioBuffer<SampleType>& buffer, juce::MidiBuffer& midi) noexcept;

        //==============================================================================
        /** Reads state bytes (XML or binary) and applies them as
            setStateInformation does, reporting why a state was refused. A
            refused state changes nothing. The calling thread. */
        juce::Result applyStateInformation (const void* data, int sizeInBytes);

        /** Writes the current state into a preset file, atomically (a
            temporary file renamed over the target). Message thread. */
        juce::Result exportPresetFile (const juce::File& file);

        /** The product constructor's last step: captures the default state,
            writes the Init preset once per user and loads it (or the
            defaults), then clears the undo history. Constructing thread. */
        void initialiseState();

        //==============================================================================
        /** Binds the reserved host parameter `index` to a tree property, with the
            property's current value as its default. Called by the product's
            constructor, once per parameter. The range is not owned and must
            outlive the processor.
            @returns the parameter, or null for an index outside the reserved
                     parameters or a missing range. */
        HostParam* bindHostParam (const juce::ValueTree& tree,
                                  const juce::Identifier& id,
                                  ParameterRange* range,
                                  const juce::String& name,
                                  const juce::String& shortName,
                                  int index);

        /** Tells the host that parameter `index` changed to `normalised` (0..1),
            opening its change gesture when none is open; the timer closes it
            0.1 s after the last change once no mouse button is held. Before
            initialiseState and while a preset loads no gesture is opened.
            Runs on the thread that changed the tree. */
        void notifyHostParameterChange (int index, float normalised);

        /** Moves host values queued by the parameters into the tree, without
            undo, the newest value of each parameter winning: when `async` on
            the message thread (posted; nothing is posted without a running
            message manager), else at once on the calling thread. Only one
            transfer runs at a time: while one is in flight this does nothing
            and new host values keep waiting for the next. */
        void pushHostParameterChangesToPluginData (bool async);

        //==============================================================================
        /** The timer period for a redraw rate, in whole milliseconds (at least 1;
            1000 below one frame per second, 4 above 250). */
        static int timerPeriodForRate (float framesPerSecond) noexcept;

        /** A setting read as a number: text holding a number reads as that
            number; other text, void and values that are no finite float read
            as 0, so a corrupt settings file can never pick an extreme. */
        static float settingAsNumber (const juce::var& value) noexcept;

        /** Clamps a `tuning` setting to the 400..500 Hz that note names accept. */
        static double clampTuning (float hz) noexcept;

        /** Stops the timer and, off the message thread, locks it out until the
            processor is gone. The product's destructor calls this first, so
            nothing on the message thread meets a half-destroyed product. */
        void beginTeardown();

    private:
        /** A lock on the message thread when the calling thread is another one. */
        static std::unique_ptr<juce::MessageManagerLock> lockMessageThreadIfElsewhere();

        /** Held while this instance is built and while it is torn down, when
            that happens off the message thread: JUCE's Linux plug-in wrappers
            run a message thread of their own beside the host's threads, and
            its timer ticks and settings messages must never meet a half-built
            or half-destroyed processor. Released at the end of
            initialiseState; declared first so that it is released last. */
        std::unique_ptr<juce::MessageManagerLock> lifecycleLock { lockMessageThreadIfElsewhere() };

    public:
        /** Prints band frequencies for the product and its editors (10..30000 Hz). */
        ParameterRangeFrequency frequencyRange { 10.0f, 30000.0f };

        /** Binds globalparams to the per-user settings file; created in the constructor. */
        std::unique_ptr<GlobalSettings> globalSettings;

        juce::UndoManager undoManager;

        SoftBypass softBypass;

        juce::MidiBuffer midiChunk;
        int maxBlockSize = 1024;
        const int maxBlockSizeLimit = 1024;
        int chunkOffset = 0;

        juce::ValueTree pluginData;
        juce::ValueTree guiEventsTree;
        juce::ValueTree globalParamsTree;
        juce::ValueTree paramsTree;
        juce::ValueTree referenceState;
        juce::ValueTree defaultState;

        bool programChanged = false;
        bool presetLoading = false;
        bool saveStateAsXml = false;

        /** The `editorsopen` property of paramsTree as the render thread reads
            it: the tree belongs to the message thread, this mirror follows
            every change of the property. */
        std::atomic<int> editorsOpenCount { 0 };

        /** The reserved host parameters in index order; juce::AudioProcessor owns them. */
        std::vector<HostParam*> hostParams;

        double clockSeconds = 0.0;
        double lastGestureChangeSeconds = 0.0;

        /** Open change gestures and host values waiting for the tree. */
        std::unique_ptr<HostParamQueue> hostParamQueue;

    protected:
        /** Writes the batch of the transfer in flight into the tree, and tells
            the host of values that a parameter's range changed (on the thread
            that owns the transfer: the message thread, or the render thread
            during offline rendering). */
        void applyPendingHostChanges();

    private:
        void writeGlobalDefaults();
        void reserveHostParams (int numReservedParams);
        bool postTransferToMessageThread();
        void endOpenGestures();
        void releaseHostParams();

        template <typename SampleType>
        void processInPieces (juce::AudioBuffer<SampleType>& buffer, juce::MidiBuffer& midi) noexcept;

        template <typename SampleType>
        void processOuterPart (juce::AudioBuffer<SampleType>& buffer, juce::MidiBuffer& midi) noexcept;

        template <typename SampleType>
        void processInnerPart (juce::AudioBuffer<SampleType>& buffer, juce::MidiBuffer& midi) noexcept;

        /** The bypass parameter's state; NaN counts as bypassed. */
        bool isBypassParameterOn() const noexcept;

        /** Makes a loaded state safe to merge: values that are not finite go,
            program names that could leave the Presets folder go, and
            parameter values are brought into their ranges. */
        void sanitiseLoadedState (juce::ValueTree& loaded);

        /** Rules that need the host parameters: clamps each bound parameter's
            value in a loaded state to its range (dropping values that are no
            number). */
        void clampLoadedParameterValues (juce::ValueTree& loaded);

        /** After start-up, so that a host's reset to default returns to the
            Init preset's values. */
        void refreshHostParameterDefaults();

        /** A preset load must not move bypass: the merged state takes the
            current bypass, so the merge writes nothing there. */
        void keepCurrentBypass (juce::ValueTree& mergedState);

        JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (PluginProcessor)
    };
} // namespace hvk
