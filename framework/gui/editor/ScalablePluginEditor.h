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
        the request is smaller; an LV2 host's GTK window never shrinks for a
        request; a user drags the window; jalv.qt5 shows only part of the
        window it resizes for a request). The wrapper then takes that size,
        and the inner editor keeps its aspect inside the part of it that
        shows, centred: at the scale of the setting where that fits, smaller
        where it does not, never cropped. The bands around it are black. A
        size the host gives never changes the setting.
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

        /** The bands around the inner editor. */
        void paint (juce::Graphics&) override;

        /** Places the inner editor; see the class. */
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

        /** The part of the wrapper that showed when the inner editor was
            last placed, in the wrapper's coordinates. */
        juce::Rectangle<int> shownArea;

        /** The windows around the plug-in's own may change size later than
            it (a host follows a request in its own time) or not at all, and
            the plug-in hears of neither: the part that shows is looked at
            again a few times a second while the wrapper shows. */
        struct ShownAreaWatch : public juce::Timer
        {
            explicit ShownAreaWatch (ScalablePluginEditor& wrapperToWatch)
                : wrapper (wrapperToWatch) {}
            void timerCallback() override;
            ScalablePluginEditor& wrapper;
        };
        ShownAreaWatch shownAreaWatch { *this };

        /** Scales and centres the inner editor in the part of the wrapper
            that shows (see the class). */
        void placeInnerEditor();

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
