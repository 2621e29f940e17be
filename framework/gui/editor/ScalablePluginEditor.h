#pragma once

#include "core/DataTree.h"
#include "core/PluginProcessor.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <memory>

namespace hvk
{
    /** The editor the host receives: it owns the product editor (designed at a
        fixed size) as its only child and shows it scaled by the GUI-scale
        setting, a percentage of the design size from 25 to 800 (anything else
        gives 100). The global form follows `guiscale` of globalparams, the
        per-instance form `guiscaleinst` of params.

        A host's own display scale reaches this wrapper through JUCE's
        setScaleFactor and multiplies with the GUI scale.

        The wrapper asks for its size by taking it; JUCE's plug-in wrappers
        pass that on to the host. A host may still give the window a size of
        its own (Ardour restores an LV2 window's saved size and keeps it when
        the request is smaller): the wrapper then fills what it is given.
        Message thread only. */
    class ScalablePluginEditor : public juce::AudioProcessorEditor,
                                 public juce::Timer
    {
    public:
        /** @param editor the product editor, owned from here on; may be null.
            @param perInstance follow `guiscaleinst` of params instead of `guiscale`. */
        ScalablePluginEditor (PluginProcessor& processorToEdit,
                              std::unique_ptr<juce::AudioProcessorEditor> editor,
                              bool perInstance);
        ~ScalablePluginEditor() override;

        /** Nothing: the inner editor covers the wrapper. */
        void paint (juce::Graphics&) override {}

        /** Scales the inner editor to fill the wrapper. */
        void resized() override;

        /** The first time the wrapper is drawn, an LV2 editor asks its host
            for its size once more; see askHostForSizeAgain. */
        void paintOverChildren (juce::Graphics&) override;

        /** The inner editor's answer; -1 without one. */
        int getControlParameterIndex (juce::Component& component) override;

        /** Sets the size once more, 100 ms after construction, then stops;
            unless the host has given the wrapper a size of its own by then,
            which stays. */
        void timerCallback() override;

        /** The scale factor for a GUI-scale setting (a percentage, as number or
            text): 1 for 0, values outside 25..800, and anything that is no
            finite number. */
        static float scaleForSetting (const juce::var& percent) noexcept;

        DataTree scaleTree { nullptr };
        std::unique_ptr<juce::AudioProcessorEditor> innerEditor;

        /** The inner editor's size when the wrapper was built, in pixels. */
        int baseWidth = 0;
        int baseHeight = 0;

        /** The factor last taken from the setting; 0 until the first. */
        float scale = 0.0f;

    private:
        /** Whether resized() has seen a size other than that of the scale
            since the wrapper was built: a host's resize sets it, and so does
            the wrapper's own request in askHostForSizeAgain, whose first
            step is one pixel narrower. Once set, neither the timer nor
            askHostForSizeAgain sets the scaled size again; a change of the
            scale setting still does. */
        bool sizedByHost = false;

        bool drawnOnce = false;

        /** JUCE's LV2 wrapper passes the editor's size to the host only when
            it changes. An LV2 host embedding through suil (Ardour) may have
            laid out its window before that window could take the editor's,
            and then never resizes the editor to it: asked again once the
            editor shows, it does. */
        void askHostForSizeAgain();

        void scaleSettingChanged (const juce::var& percent);
        void applyScale();

        /** The design size times `scale`, rounded. */
        juce::Point<int> scaledSize() const noexcept;

        JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ScalablePluginEditor)
    };
} // namespace hvk
