#pragma once

#include "core/GlobalSettings.h"
#include "core/HostCallGate.h"
#include "core/HostParam.h"
#include "core/HostParamQueue.h"
#include "core/ParameterRangeFrequency.h"
#include "core/SoftBypass.h"
#include "core/StateFormat.h"
#include "core/StateHandover.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <atomic>
#include <memory>
#include <mutex>
#include <optional>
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

        Threads. The live data tree belongs to the message thread: only the
        message thread reads or writes pluginData and its children (and,
        before the instance is whole, the thread that constructs it). The
        render thread sees atomics: the host parameters' values and the
        mirrors below. A host call arriving on another thread never touches
        the live tree: a restore is parsed there and handed over to the
        message thread, which merges it; a save reads the snapshot the message
        thread keeps current (StateHandover); prepare, program names and host
        values are handed over the same way. Calls into the host (gestures,
        value changes, display updates) are made on the message thread, after
        its tree work and outside every lock of this class.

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

        /** Also lets the processor call into the host from its message thread
            from now on: the wrapper has its listeners in place (see HostCallGate). */
        void prepareToPlay (double sampleRate, int samplesPerBlock) override;

        /** Stops the processor's own calls into the host and returns once the
            one in flight has ended: a wrapper may remove and free its listeners
            next. Calls raised meanwhile wait for the next prepare. Any thread. */
        void releaseResources() override;

        void processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi) override;
        void processBlock (juce::AudioBuffer<double>& buffer, juce::MidiBuffer& midi) override;
        void processBlockBypassed (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi) override;
        void processBlockBypassed (juce::AudioBuffer<double>& buffer, juce::MidiBuffer& midi) override;

        bool acceptsMidi() const override { return false; }
        bool producesMidi() const override { return false; }
        juce::AudioProcessorParameter* getBypassParameter() const override { return nullptr; }

        /** The parameter that the plug-in's own switch drives; the one the
            host is told of unless a wrapper would overrule the switch with it. */
        virtual juce::AudioProcessorParameter* getOwnBypassParameter() const { return getBypassParameter(); }

        /** Whether the host has bypassed the plug-in through a control of its
            own (the LV2 "enabled" port) in the latest block. Any thread. */
        bool isHostBypassing() const noexcept { return softBypass.isHostBypassing(); }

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

        /** Any property change in pluginData (message thread, or the constructing thread). */
        void valueTreePropertyChanged (juce::ValueTree& tree, const juce::Identifier& property) override;

        /** Any child added in pluginData (message thread, or the constructing thread). */
        void valueTreeChildAdded (juce::ValueTree& parent, juce::ValueTree& child) override;

        /** Any child removed in pluginData (message thread, or the constructing thread). */
        void valueTreeChildRemoved (juce::ValueTree& parent, juce::ValueTree& child, int index) override;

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

        /** Tells the host what changed (updateHostDisplay), at once when it may
            be called, else at the first tick after the next prepare. Message
            thread, or a host's thread inside one of its calls. */
        void notifyHostDisplay (const ChangeDetails& details = ChangeDetails::getDefaultFlags());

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

        /** Stops the timer and the handed-over work and, off the message
            thread, locks the message thread out until the processor is gone.
            The product's destructor calls this first, so nothing on the
            message thread meets a half-destroyed product. */
        void beginTeardown();

        /** True on the message thread, and where there is no message thread
            at all (the caller is then the only thread using the tree). */
        static bool isMessageThread() noexcept;

        /** The `guirate` setting as a number, mirrored for threads that must
            not read the tree (a host's prepare). Any thread. */
        float getGuiRateSetting() const noexcept { return guiRateSetting.load (std::memory_order_relaxed); }

        /** Runs, on the message thread, what host calls on other threads have
            left for it: a restored state to merge, a program name, the
            runtime values of a prepare; then renews the snapshot and sends
            the host what the tree work queued. Also run by every timer tick
            and before a save or restore on the message thread. */
        void runHandedOverWork();

    private:
        /** A lock on the message thread when the calling thread is another one. */
        static std::unique_ptr<juce::MessageManagerLock> lockMessageThreadIfElsewhere();

        /** Held from the start of teardown, when that happens off the message
            thread, so that no timer tick or handed-over work meets a
            half-destroyed processor. It cannot deadlock on a host's lock:
            JUCE's VST3 wrapper destroys the processor while already holding
            this lock itself, and the LV2 wrapper's message thread never calls
            into the host. Declared first so that it is released last.
            Construction takes no such lock: nothing of this instance runs on
            the message thread before initialiseState has finished. */
        std::unique_ptr<juce::MessageManagerLock> lifecycleLock;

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

        /** The live data tree. It belongs to the message thread: only the
            message thread reads or writes it (the constructing thread until
            initialiseState has finished). The render thread sees atomics; a
            host thread never touches it, but hands its work over (see the
            class comment). The same holds for the child handles below. */
        juce::ValueTree pluginData;
        juce::ValueTree guiEventsTree;
        juce::ValueTree globalParamsTree;
        juce::ValueTree paramsTree;
        juce::ValueTree referenceState;
        juce::ValueTree defaultState;

        bool programChanged = false;
        bool presetLoading = false;
        bool saveStateAsXml = false;

        /** The `editorsopen` property of paramsTree, for readers that must
            not touch the tree; this mirror follows every change of the
            property. Any thread. */
        std::atomic<int> editorsOpenCount { 0 };

        /** The reserved host parameters in index order; juce::AudioProcessor owns them. */
        std::vector<HostParam*> hostParams;

        double clockSeconds = 0.0;
        double lastGestureChangeSeconds = 0.0;

        /** Open change gestures and host values waiting for the tree. */
        std::unique_ptr<HostParamQueue> hostParamQueue;

    protected:
        /** Set at the end of initialiseState: from then on the message thread owns the tree. */
        std::atomic<bool> activated { false };

        /** Writes the batch of the transfer in flight into the tree, and tells
            the host of values that a parameter's range changed. The thread
            that owns the tree: the message thread (or the constructing thread
            before activation). */
        void applyPendingHostChanges();

    private:
        /** True where the caller may read and write the live tree itself: on
            the message thread, or on any thread before activation, while the
            constructing thread still owns the tree. Elsewhere the work is
            handed over to the message thread. */
        bool callerOwnsLiveTree() const noexcept;

        /** Runs handed-over work on the message thread, coalescing triggers from any thread. */
        class MessageThreadWork : public juce::AsyncUpdater
        {
        public:
            explicit MessageThreadWork (PluginProcessor& p)
                : processor (p) {}
            void handleAsyncUpdate() override { processor.runHandedOverWork(); }

        private:
            PluginProcessor& processor;
        };

        /** Marks the tree's tree work: host notifications raised meanwhile wait
            in queuedNotifications until the outermost scope ends. Message thread. */
        struct ScopedTreeWork
        {
            explicit ScopedTreeWork (PluginProcessor& p)
                : processor (p) { ++processor.treeWorkDepth; }
            ~ScopedTreeWork();
            PluginProcessor& processor;
        };

        void writeGlobalDefaults();

        /** Whole: the timer starts, the snapshot is taken and handed-over work may run. */
        void activate();

        /** Parses, checks and prepares a state (merged over the defaults) on
            the calling thread, without the live tree. */
        juce::Result loadStateForMerge (const void* data, int sizeInBytes, juce::ValueTree& merged);

        /** Whether the state that a prepared one leaves is saved in a form
            that the next restore reads, also once every host parameter and
            every text the editor takes holds its longest value. */
        bool savesReadably (const juce::ValueTree& merged);

        /** The values a restored state may later hold longer (GrowingValue):
            the bound host parameters, the preset name and the description. */
        std::vector<GrowingValue> growingValues() const;

        /** Writes the current state, stamped, as getStateInformation hands it
            out; fails, with the reason, when the next restore would not read
            it back. */
        juce::Result writeCurrentState (juce::MemoryBlock& destination);

        /** The preset name or description cut to its limit (ParseGuard.h),
            in the params node of a live or loaded tree, without undo. */
        static void cutTextToItsLimit (juce::ValueTree& params, const juce::Identifier& property);

        /** Merges a prepared state into the live tree (message thread). */
        void mergeIntoLiveTree (juce::ValueTree& merged);

        /** A restore on a host thread: values into the parameters at once, the
            state to the message thread. */
        void handOverState (const void* data, int sizeInBytes);

        /** Merges a state a host thread left, keeping host values set since. */
        void mergeHandedOverState (StateHandover::Pending& pending);

        /** The saved form of the live tree, as getStateInformation writes it
            before the header. Message thread. */
        juce::ValueTree makeSavedForm();

        /** Lays the parameters' newest values over a state, where they differ. */
        void layHostValuesOver (juce::ValueTree& state) const;

        /** Removes the bound host parameters' values from a state: what is
            left is the state that only the plug-in can tell the host of. */
        void removeHostParameterValues (juce::ValueTree& state) const;

        /** Compares the saved form with the one seen before, outside the host
            parameters, and queues news of a difference for the host, unless
            a restore made it. Message thread (the constructing thread on
            activation). */
        void followNonParameterState (const juce::ValueTree& savedForm);

        void refreshSnapshot();
        void markSnapshotStale();

        /** A host's restore has reached the live tree (message thread, or the
            constructing thread): see stateRestored. */
        void markRestored();
        void applyRuntimeProperties();
        void sendQueuedNotifications();
        void tellHost (int index, float normalised);
        void callHostWithValue (int index, float normalised, bool asGesture);
        void holdForHost (int index, float normalised, bool asGesture);
        void dropHeldValue (int index);
        void sendHeldHostCalls();
        void reserveHostParams (int numReservedParams);
        bool postTransferToMessageThread();

        /** How a call into the host is made: through hostCallGate (the
            processor's own initiative, on its message thread), or at once
            (inside a host's own call that orders it with its listeners: the
            constructing or destroying thread). */
        enum class HostCallRoute
        {
            throughGate,
            atOnce
        };

        void endOpenGestures (HostCallRoute route);
        void releaseHostParams();

        template <typename SampleType>
        void processInPieces (juce::AudioBuffer<SampleType>& buffer, juce::MidiBuffer& midi) noexcept;

        /** One block no longer than maxBlockSize: its outer part, or the inner
            part when the outer part of the same block calls. */
        template <typename SampleType>
        void processPiece (juce::AudioBuffer<SampleType>& buffer, juce::MidiBuffer& midi) noexcept;

        template <typename SampleType>
        void processOuterPart (juce::AudioBuffer<SampleType>& buffer, juce::MidiBuffer& midi) noexcept;

        template <typename SampleType>
        void processInnerPart (juce::AudioBuffer<SampleType>& buffer, juce::MidiBuffer& midi) noexcept;

        /** The own bypass parameter's state, or the host's bypass; NaN counts as bypassed. */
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

        StateHandover stateHandover;

        /** The newest state bytes that getStateInformation handed out (or
            the defaults): handed out again should the current state ever not
            read back, so a host never keeps a state that loses the session. */
        juce::MemoryBlock lastReadableState;
        std::mutex lastReadableStateLock;

        std::vector<TreePath> hostParamPaths; ///< where each bound parameter lives; fixed at activation

        std::atomic<float> guiRateSetting { 30.0f };
        std::atomic<bool> snapshotStale { true };

        /** The saved form without the host parameters' values, as the host
            last had it or was told of it: a host has no other way to learn
            that a text or a setting of the state changed. Message thread. */
        juce::ValueTree lastNonParameterState;

        /** A host's restore has been merged since the saved form was last
            compared: the difference is the host's own, not news for it. */
        bool stateRestored = false; ///< message thread

        /** The state outside the host parameters changed: the next tick tells
            the host, so that it offers to save it. Message thread. */
        bool nonParameterStateChanged = false;

        /** Runtime values of the last prepare on a host thread, for the message thread's tree. */
        std::atomic<double> preparedSampleRate { 0.0 };
        std::atomic<int> preparedInputs { 0 };
        std::atomic<int> preparedOutputs { 0 };
        std::atomic<bool> runtimePropertiesPending { false };

        int treeWorkDepth = 0;                                  ///< message thread
        std::vector<std::pair<int, float>> queuedNotifications; ///< message thread

        /** When the processor may call into the host's listeners on its own. */
        HostCallGate hostCallGate;

        /** Calls into the host raised while the gate was shut, newest value per
            parameter; sent by the first tick that finds it open. Message thread. */
        struct HeldValueCall
        {
            int index;
            float normalised;
            bool asGesture;
        };
        std::vector<HeldValueCall> heldValueCalls;
        std::optional<ChangeDetails> heldDisplayChange; ///< message thread

        /** Declared last, so that it is gone before anything it would reach. */
        MessageThreadWork messageThreadWork { *this };

        JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (PluginProcessor)
    };
} // namespace hvk
