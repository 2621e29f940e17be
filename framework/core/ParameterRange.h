#pragma once

#include <juce_core/juce_core.h>

#include <functional>
#include <set>
#include <utility>
#include <vector>

namespace hvk
{
    /** The values of one quantity: bounds, the mapping to and from the
        normalised 0..1 scale that hosts and widgets use, step count, unit,
        named values, grid points for ticks and snapping, a reset value, and
        the text forms of values.

        One range serves a host parameter, a knob, a display axis and typed
        entry at once; users hold plain pointers and never own or copy it.
        Built once (at load time or in a constructor) and then only read, from
        any thread: the mappings allocate nothing and take no lock. The
        operations that change it (setRange, setGridPoints, addValueName)
        belong to construction and must not run while other threads read it.

        Arithmetic is single-precision. A value that is not finite never
        enters a range: bounds, grid points and named values that are NaN or
        infinite are refused. */
    class ParameterRange
    {
    public:
        /** A tick or snap point. */
        struct GridPoint
        {
            float value; ///< in range units
            int level;   ///< 0 major, 1 medium, 2 minor
        };

        /** A value shown and accepted as a word ("off", "-∞"). */
        struct ValueName
        {
            float value;
            float normalised; ///< toNormalised (value) at the time the name was added
            juce::String text;
        };

        /** Told when setRange changes the bounds (on the thread that calls setRange). */
        class Listener
        {
        public:
            virtual ~Listener() = default;
            virtual void rangeChanged() = 0;
        };

        /** A linear range from `minimum` (normalised 0) to `maximum` (normalised 1). */
        explicit ParameterRange (float minimum = 0.0f, float maximum = 1.0f);
        virtual ~ParameterRange();

        ParameterRange (ParameterRange&&) = default;
        ParameterRange& operator= (ParameterRange&&) = default;
        ParameterRange (const ParameterRange&) = delete;
        ParameterRange& operator= (const ParameterRange&) = delete;

        /** Value in range units to 0..1; not clamped. */
        virtual float toNormalised (float value) const;

        /** 0..1 to a value in range units; not clamped. */
        virtual float fromNormalised (float normalised) const;

        /** The text a host or a widget shows for a value, without unit. */
        virtual juce::String valueToText (float value) const;

        /** The text offered when the user starts typing a value (6 digits). */
        virtual juce::String valueToEditText (float value) const;

        /** Typed text to a value: value names, a decimal comma and the leading
            number are accepted. Not clamped, and not always finite ("inf",
            "1e99"): callers pass the result through constrain(). */
        virtual float textToValue (const juce::String& text) const;

        /** Number of discrete steps; 0 for a continuous range. */
        virtual int getNumSteps() const;

        /** The unit text for a value ("dB", "%", "Hz"…). */
        virtual juce::String getUnit (float value) const;

        virtual bool isFrequency() const;

        /** Replaces the bounds {minimum, maximum}; listeners hear of it only
            when a bound changed. Non-finite bounds are refused. */
        virtual void setRange (const std::pair<float, float>& bounds);

        virtual bool isDiscrete() const;

        /** The short text for labels and read-outs; by default the value text. */
        virtual juce::String valueToDisplayText (float value) const;

        //==============================================================================
        /** Replaces the grid points: level 0, then 1, then 2, each in the order
            given (not sorted, duplicates kept); when `mirrored`, every non-zero
            point is then repeated negated at the same level. */
        void setGridPoints (bool mirrored,
                            const std::vector<float>& level0,
                            const std::vector<float>& level1,
                            const std::vector<float>& level2);

        /** Names a value, or renames it when it already has a name. */
        void addValueName (float value, const juce::String& text);

        void addListener (Listener* listener);
        void removeListener (Listener* listener);

        /** The lower and the upper bound, whichever way round min and max are. */
        float getLowerBound() const noexcept;
        float getUpperBound() const noexcept;

        /** A candidate value made safe to store: NaN or infinity gives
            `previous` unchanged, anything else is clamped to the bounds. */
        float constrain (float candidate, float previous) const noexcept;

        //==============================================================================
        std::function<juce::String (float)> valueToTextHook;        ///< replaces valueToText when set
        std::function<float (const juce::String&)> textToValueHook; ///< replaces text parsing when set
        std::function<juce::String (float)> displayTextHook;        ///< replaces valueToDisplayText when set
        std::vector<GridPoint> gridPoints;
        int digits = 3; ///< significant digits of the value text
        std::set<Listener*> listeners;
        juce::String unit;
        float min = 0.0f;
        float max = 1.0f;
        float resetValue = 0.0f; ///< where a knob returns on reset (the knob clamps it)
        std::vector<ValueName> valueNames;

    protected:
        /** The first value name within 0.001 of the value's normalised position. */
        const ValueName* findValueNameNear (float value) const;

        /** The first value name whose text equals the given one, ignoring case. */
        const ValueName* findValueNameText (const juce::String& text) const;

        /** |max - min| */
        float span() const noexcept;
    };
} // namespace hvk
