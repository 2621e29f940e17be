#include "gui/editor/ScalablePluginEditor.h"

#include "core/Identifiers.h"
#include "platform/WindowVisibleArea.h"

#include <algorithm>
#include <cmath>

namespace hvk
{
    ScalablePluginEditor::ScalablePluginEditor (PluginProcessor& processorToEdit,
                                                std::unique_ptr<juce::AudioProcessorEditor> editor,
                                                bool perInstance)
        : juce::AudioProcessorEditor (processorToEdit)
        , innerEditor (std::move (editor))
    {
        if (innerEditor != nullptr)
        {
            baseWidth = innerEditor->getWidth();
            baseHeight = innerEditor->getHeight();
        }

        const auto& node = perInstance ? id::params : id::globalparams;
        const auto& setting = perInstance ? id::guiscaleinst : id::guiscale;
        scaleTree = DataTree (processorToEdit.pluginData.getChildWithName (node), nullptr);
        scaleTree.watchProperty (setting, [this] (const juce::var& value) { scaleSettingChanged (value); });

        if (innerEditor != nullptr)
            addAndMakeVisible (*innerEditor);

        startTimer (100);
        shownAreaWatch.startTimer (250);
    }

    ScalablePluginEditor::~ScalablePluginEditor()
    {
        shownAreaWatch.stopTimer();
        stopTimer();
        innerEditor.reset();
    }

    float ScalablePluginEditor::scaleForSetting (const juce::var& percent) noexcept
    {
        const auto value = PluginProcessor::settingAsNumber (percent);
        const auto factor = value * 0.01f;

        // Infinity and absurd values land outside the range too.
        if (value == 0.0f || ! (factor >= 0.25f && factor <= 8.0f))
            return 1.0f;

        return factor;
    }

    void ScalablePluginEditor::scaleSettingChanged (const juce::var& percent)
    {
        const auto newScale = scaleForSetting (percent);
        if (newScale == scale)
            return;

        scale = newScale;
        applyScale();
    }

    juce::Point<int> ScalablePluginEditor::scaledSize() const noexcept
    {
        return { static_cast<int> (static_cast<float> (baseWidth) * scale + 0.5f),
                 static_cast<int> (static_cast<float> (baseHeight) * scale + 0.5f) };
    }

    void ScalablePluginEditor::applyScale()
    {
        const auto size = scaledSize();

        // A host that kept its own size may already hold this one: no
        // resize follows, and the inner editor takes the new scale here.
        if (getLocalBounds().getBottomRight() == size)
            placeInnerEditor();
        else
            setSize (size.x, size.y);
    }

    void ScalablePluginEditor::timerCallback()
    {
        stopTimer();

        // Taking the scaled size again would undo the host's choice, and a
        // host that does not follow (an LV2 host whose window keeps its size)
        // would show the editor in a corner of its window.
        if (! sizedByHost)
            applyScale();
    }

    void ScalablePluginEditor::paint (juce::Graphics& g)
    {
        g.fillAll (juce::Colours::black);
    }

    void ScalablePluginEditor::resized()
    {
        if (getLocalBounds().getBottomRight() != scaledSize())
            sizedByHost = true;

        placeInnerEditor();
    }

    void ScalablePluginEditor::placeInnerEditor()
    {
        auto area = platform::windowVisibleArea (*this);
        if (area.isEmpty())
            area = getLocalBounds();
        shownArea = area;

        if (innerEditor == nullptr || baseWidth <= 0 || baseHeight <= 0 || area.isEmpty())
            return;

        // Evenly, so that the design keeps its shape; never beyond the
        // setting, so that a larger window than asked for shows the scale
        // the user chose.
        const auto horizontal = static_cast<float> (area.getWidth()) / static_cast<float> (baseWidth);
        const auto vertical = static_cast<float> (area.getHeight()) / static_cast<float> (baseHeight);
        auto factor = std::min (horizontal, vertical);
        if (scale > 0.0f)
            factor = std::min (factor, scale);

        innerEditor->setScaleFactor (factor);

        // The position is in the inner editor's own units, before its
        // scaling: rounded down, so that no pixel lies beyond the area.
        const auto left = static_cast<float> (area.getX()) + (static_cast<float> (area.getWidth()) - static_cast<float> (baseWidth) * factor) * 0.5f;
        const auto top = static_cast<float> (area.getY()) + (static_cast<float> (area.getHeight()) - static_cast<float> (baseHeight) * factor) * 0.5f;
        innerEditor->setTopLeftPosition (static_cast<int> (std::floor (left / factor)), static_cast<int> (std::floor (top / factor)));
    }

    void ScalablePluginEditor::ShownAreaWatch::timerCallback()
    {
        if (! wrapper.isShowing())
            return;

        auto area = platform::windowVisibleArea (wrapper);
        if (area.isEmpty())
            area = wrapper.getLocalBounds();

        if (area != wrapper.shownArea)
            wrapper.placeInnerEditor();
    }

    void ScalablePluginEditor::paintOverChildren (juce::Graphics&)
    {
        if (drawnOnce)
            return;

        drawnOnce = true;

        if (processor.wrapperType == juce::AudioProcessor::wrapperType_LV2)
            juce::MessageManager::callAsync ([safeThis = juce::Component::SafePointer<ScalablePluginEditor> (this)] {
                if (safeThis != nullptr)
                    safeThis->askHostForSizeAgain();
            });
    }

    void ScalablePluginEditor::askHostForSizeAgain()
    {
        if (sizedByHost || getWidth() <= 1)
            return;

        // The size it has already is no change to pass on: the request goes
        // out by way of a pixel less, and the host hears the right size last.
        const auto size = getLocalBounds().getBottomRight();
        setSize (size.x - 1, size.y);
        setSize (size.x, size.y);
    }

    int ScalablePluginEditor::getControlParameterIndex (juce::Component& component)
    {
        return innerEditor != nullptr ? innerEditor->getControlParameterIndex (component) : -1;
    }
} // namespace hvk
