/*
 * Holds the bounds of one quantity and the default linear mapping to and from the 0..1 scale, and
 * turns values to text and back. Each text path tries a hook first, then a value name, then plain
 * number formatting or parsing, and subclasses override the mapping and text methods to change
 * this. setRange, setGridPoints and addValueName fill the shared state that every other method
 * reads.
 */
#include "core/ParameterRange.h"

#include "core/ValueText.h"

#include <algorithm>
#include <cmath>

namespace hvk
{
    ParameterRange::ParameterRange (float minimum, float maximum)
        : min (minimum), max (maximum)
    {
        // This check runs only in debug builds; a release build keeps non-finite bounds passed
        // here.
        jassert (std::isfinite (minimum) && std::isfinite (maximum));
    }

    ParameterRange::~ParameterRange() = default;

    float ParameterRange::toNormalised (float value) const
    {
        // Linear, so with bounds 0..10 a value of 2.5 gives 0.25; with min above max, min still
        // maps to 0 and max to 1.
        return (value - min) / (max - min);
    }

    float ParameterRange::fromNormalised (float normalised) const
    {
        return min + normalised * (max - min);
    }

    // The hook takes precedence over value names, so a set hook also hides every named value.
    juce::String ParameterRange::valueToText (float value) const
    {
        if (valueToTextHook)
            return valueToTextHook (value);

        if (const auto* name = findValueNameNear (value))
            return name->text;

        return formatSignificant (value, digits, false, true);
    }

    // Unlike valueToText this skips valueToTextHook, so typed entry starts from a value name or a
    // six-digit number.
    juce::String ParameterRange::valueToEditText (float value) const
    {
        if (const auto* name = findValueNameNear (value))
            return name->text;

        return formatSignificant (value, 6, true, false);
    }

    float ParameterRange::textToValue (const juce::String& text) const
    {
        // The comma is turned into a decimal point first, so the hook, the name search and the
        // number reader all see the converted text.
        const auto typed = commaToDecimalPoint (text);

        if (textToValueHook)
            return textToValueHook (typed);

        if (const auto* name = findValueNameText (typed))
            return name->value;

        return readLeadingNumber (typed);
    }

    int ParameterRange::getNumSteps() const
    {
        return 0;
    }

    juce::String ParameterRange::getUnit (float) const
    {
        return unit;
    }

    bool ParameterRange::isFrequency() const
    {
        return false;
    }

    // A refused or unchanged range returns early, so listeners are only told of a real change, and
    // they are told synchronously on the calling thread.
    void ParameterRange::setRange (const std::pair<float, float>& bounds)
    {
        if (! std::isfinite (bounds.first) || ! std::isfinite (bounds.second))
            return;

        if (bounds.first == min && bounds.second == max)
            return;

        // The bounds are stored as given, in either order; getLowerBound and getUpperBound sort
        // them where order matters.
        min = bounds.first;
        max = bounds.second;

        for (auto* listener : listeners)
            listener->rangeChanged();
    }

    bool ParameterRange::isDiscrete() const
    {
        return false;
    }

    juce::String ParameterRange::valueToDisplayText (float value) const
    {
        // When no display hook is set, valueToText decides the text, and that can still go through
        // valueToTextHook.
        if (displayTextHook)
            return displayTextHook (value);

        return valueToText (value);
    }

    //==============================================================================
    void ParameterRange::setGridPoints (bool mirrored,
                                        const std::vector<float>& level0,
                                        const std::vector<float>& level1,
                                        const std::vector<float>& level2)
    {
        // Clearing first makes each call replace all earlier points instead of adding to them.
        gridPoints.clear();

        // The level is the position of the list in the loop below, so level0 points get 0, level1
        // points 1 and level2 points 2.
        int level = 0;

        for (const auto* values : { &level0, &level1, &level2 })
        {
            for (auto value : *values)
                if (std::isfinite (value))
                    gridPoints.push_back ({ value, level });

            ++level;
        }

        if (! mirrored)
            return;

        // The count is taken before the copies are added, so the loop mirrors only the given
        // points, never its own copies; zero is skipped so it is not doubled, e.g. {0, 6} becomes
        // 0, 6, -6.
        const auto unmirroredCount = gridPoints.size();

        for (size_t i = 0; i < unmirroredCount; ++i)
            if (gridPoints[i].value != 0.0f)
                gridPoints.push_back ({ -gridPoints[i].value, gridPoints[i].level });
    }

    void ParameterRange::addValueName (float value, const juce::String& text)
    {
        if (! std::isfinite (value))
            return;

        // Matching is by exact float equality, so a value that differs in its last bit gets a
        // second name.
        for (auto& name : valueNames)
        {
            if (name.value == value)
            {
                name.text = text;
                // The normalised position is cached for findValueNameNear and is only refreshed
                // when a name is added or renamed.
                name.normalised = toNormalised (value);
                return;
            }
        }

        valueNames.push_back ({ value, toNormalised (value), text });
    }

    void ParameterRange::addListener (Listener* listener)
    {
        // A null listener is ignored, and the set holds each listener once however often it is
        // added.
        if (listener != nullptr)
            listeners.insert (listener);
    }

    void ParameterRange::removeListener (Listener* listener)
    {
        // Removing a listener that was never added does nothing.
        listeners.erase (listener);
    }

    float ParameterRange::getLowerBound() const noexcept
    {
        return std::min (min, max);
    }

    float ParameterRange::getUpperBound() const noexcept
    {
        return std::max (min, max);
    }

    float ParameterRange::constrain (float candidate, float previous) const noexcept
    {
        // Example with bounds 0..10: 12 gives 10, -3 gives 0, NaN gives previous.
        if (! std::isfinite (candidate))
            return previous;

        return std::clamp (candidate, getLowerBound(), getUpperBound());
    }

    //==============================================================================
    const ParameterRange::ValueName* ParameterRange::findValueNameNear (float value) const
    {
        // The 0.001 tolerance is on the normalised scale, so it widens with the range: on a linear
        // 0..1000 range any value within 1 unit of a named value matches.
        const auto normalised = toNormalised (value);

        for (const auto& name : valueNames)
            if (std::abs (name.normalised - normalised) < 0.001f)
                return &name;

        return nullptr;
    }

    const ParameterRange::ValueName* ParameterRange::findValueNameText (const juce::String& text) const
    {
        // The first name in insertion order wins when several texts match.
        for (const auto& name : valueNames)
            if (name.text.equalsIgnoreCase (text))
                return &name;

        return nullptr;
    }

    float ParameterRange::span() const noexcept
    {
        return std::abs (max - min);
    }
} // namespace hvk
