/*
 * Builds the shared parameter ranges: each builder sets the bounds and, where it has them, a unit,
 * grid points, named values, a reset value or a display hook, and returns the range by value in
 * its own range type. A static initialiser at the end calls get() on each shared range, so all are
 * built while the plug-in loads rather than at a first use. A range added to the builders also
 * needs its own line in that initialiser, or its first use may come later, on whatever thread
 * touches it first.
 */
#include "core/GlobalRanges.h"

#include "core/ValueText.h"

namespace hvk::pr
{
    // Only percent() installs this as a display hook; no other range here sets one.
    juce::String percentDisplayText (float value)
    {
        return formatSignificant (value, 2, true, false);
    }

    namespace
    {
        /** Minus infinity, for the bottom of a decibel range. */
        juce::String minusInfinity()
        {
            return juce::String (juce::CharPointer_UTF8 ("-\xe2\x88\x9e"));
        }

        // Takes the range by value and returns the same type, so a power, integer or symmetric
        // range keeps its own type instead of being cut down to a plain ParameterRange.
        template <typename RangeType>
        RangeType withUnit (RangeType range, const char* unitText)
        {
            range.unit = unitText;
            return range;
        }
    } // namespace

    namespace build
    {
        ParameterRangeOnOff onOff()
        {
            // A default-constructed on/off range: no bounds, grid or unit are set here.
            return {};
        }

        ParameterRange unipolar()
        {
            ParameterRange range (0.0f, 1.0f);
            range.setGridPoints (false, { 0.0f, 0.5f, 1.0f }, { 0.25f, 0.75f }, { 0.125f, 0.375f, 0.625f, 0.875f });
            return range;
        }

        ParameterRange bipolar()
        {
            ParameterRange range (-1.0f, 1.0f);
            // Every range here built with true as the first argument lists only the zero-and-above
            // half of its grid points.
            range.setGridPoints (true, { 0.0f, 1.0f }, { 0.5f }, { 0.25f, 0.75f });
            return range;
        }

        ParameterRange percent()
        {
            auto range = withUnit (ParameterRange (0.0f, 100.0f), "%");
            range.setGridPoints (false, { 0.0f, 50.0f, 100.0f }, { 25.0f, 75.0f }, { 12.5f, 37.5f, 62.5f, 87.5f });
            range.displayTextHook = percentDisplayText;
            return range;
        }

        ParameterRange bipolarPercent()
        {
            auto range = withUnit (ParameterRange (-100.0f, 100.0f), "%");
            // The same points as percent(), but with true as the first argument and without
            // percent's display hook.
            range.setGridPoints (true, { 0.0f, 50.0f, 100.0f }, { 25.0f, 75.0f }, { 12.5f, 37.5f, 62.5f, 87.5f });
            return range;
        }

        ParameterRange percent200()
        {
            auto range = withUnit (ParameterRange (0.0f, 200.0f), "%");
            range.setGridPoints (false, { 0.0f, 100.0f, 200.0f }, { 25.0f, 50.0f, 75.0f, 125.0f, 150.0f, 175.0f }, {});
            range.addValueName (0.0f, "off");
            return range;
        }

        ParameterRange bipolarPercent200()
        {
            auto range = withUnit (ParameterRange (-200.0f, 200.0f), "%");
            range.setGridPoints (true, { 0.0f, 100.0f, 200.0f }, { 50.0f, 150.0f }, { 25.0f, 75.0f, 125.0f, 175.0f });
            range.addValueName (0.0f, "off");
            return range;
        }

        ParameterRange bipolarDecibels40()
        {
            auto range = withUnit (ParameterRange (-40.0f, 40.0f), "dB");
            range.setGridPoints (true, { 0.0f, 12.0f, 24.0f, 36.0f }, { 6.0f, 18.0f, 30.0f }, { 3.0f, 9.0f, 15.0f });
            return range;
        }

        ParameterRange decibels40()
        {
            auto range = withUnit (ParameterRange (-40.0f, 40.0f), "dB");
            range.setGridPoints (false,
                                 { -40.0f, -24.0f, -12.0f, 0.0f, 12.0f, 24.0f, 36.0f },
                                 { -30.0f, -18.0f, -6.0f, 0.0f, 6.0f, 18.0f, 30.0f },
                                 { -9.0f, -3.0f, 3.0f, 9.0f });
            range.addValueName (-40.0f, minusInfinity());
            return range;
        }

        ParameterRangePower bandwidthOctaves8()
        {
            auto range = withUnit (ParameterRangePower (0.01f, 8.0f, 2.0f), "oct");
            range.setGridPoints (false, { 0.01f, 1.0f, 8.0f }, { 0.1f, 0.25f, 0.5f, 2.0f, 4.0f }, { 0.02f, 0.05f, 0.2f, 0.5f });
            // Reset at 1 octave, inside 0.01 to 8 and one of the major grid points.
            range.resetValue = 1.0f;
            return range;
        }

        ParameterRange powerDecibels48()
        {
            // Multiples of 3.0103 dB, the decibel value of a factor of 2 in power.
            auto range = withUnit (ParameterRange (-6.0206f, 48.1648f), "dB");
            // For example 12.0412 is 4 steps of 3.0103 (a factor of 16 in power), the top 48.1648
            // is 16 steps (65536) and the bottom -6.0206 is -2 steps (a quarter).
            range.setGridPoints (false,
                                 { -6.0206f, 0.0f, 12.0412f, 24.0824f, 48.1648f },
                                 { 36.1236f },
                                 { -3.0103f, 3.0103f, 6.0206f, 18.0618f, 30.103f, 42.1442f });
            return range;
        }

        ParameterRangeInt count16()
        {
            ParameterRangeInt range (1.0f, 16.0f);
            range.setGridPoints (false, { 2.0f, 4.0f, 8.0f, 16.0f }, { 6.0f, 10.0f, 12.0f, 14.0f }, {});
            // Reset at 2, not at the bottom value of 1.
            range.resetValue = 2.0f;
            return range;
        }

        ParameterRangeEvenInt evenCount16()
        {
            // An even-integer range over 1 to 16, reset at 2, whose grid lists only even values.
            ParameterRangeEvenInt range (1.0f, 16.0f);
            range.setGridPoints (false, { 2.0f, 16.0f }, { 4.0f, 8.0f }, {});
            range.resetValue = 2.0f;
            return range;
        }

        ParameterRangeInt count16Unlimited()
        {
            ParameterRangeInt range (1.0f, 17.0f);
            range.setGridPoints (false, { 2.0f, 16.0f }, { 4.0f, 8.0f }, {});
            // The range ends at 17, one past the 16 of count16, and that extra top value alone
            // gets a name.
            range.addValueName (17.0f, "++");
            range.resetValue = 2.0f;
            return range;
        }

        ParameterRangeEvenInt evenCount18Unlimited()
        {
            ParameterRangeEvenInt range (2.0f, 18.0f);
            range.setGridPoints (false, { 2.0f, 16.0f }, { 4.0f, 8.0f }, {});
            range.addValueName (17.0f, "++");
            range.addValueName (18.0f, "++");
            range.resetValue = 2.0f;
            return range;
        }

        ParameterRangePower ratio150()
        {
            // Reset at a ratio of 2, a major grid point between the bounds 0.1 and 150.
            ParameterRangePower range (0.1f, 150.0f, 3.0f);
            range.setGridPoints (false, { 1.0f, 2.0f, 4.0f, 8.0f, 32.0f, 150.0f }, { 0.25f, 0.5f, 3.0f, 16.0f }, {});
            range.resetValue = 2.0f;
            return range;
        }

        ParameterRange powerDecibels24()
        {
            auto range = withUnit (ParameterRange (-24.0824f, 24.0824f), "dB");
            range.setGridPoints (true, { 0.0f, 12.0412f, 24.0824f }, { 36.1236f }, { 3.0103f, 6.0206f, 9.0309f, 18.0618f });
            return range;
        }

        ParameterRangePower bandwidthOctaves4()
        {
            auto range = withUnit (ParameterRangePower (0.01f, 4.0f, 2.0f), "oct");
            range.setGridPoints (false, { 0.01f, 1.0f, 4.0f }, { 0.1f, 0.25f, 0.5f, 2.0f }, {});
            range.resetValue = 1.0f;
            return range;
        }

        ParameterRangeInt count16Default8()
        {
            ParameterRangeInt range (1.0f, 16.0f);
            range.setGridPoints (false, { 2.0f, 4.0f, 8.0f, 16.0f }, { 6.0f, 10.0f, 12.0f, 14.0f }, {});
            // The same as count16 except for the reset value of 8.
            range.resetValue = 8.0f;
            return range;
        }

        ParameterRange oneTo100()
        {
            ParameterRange range (1.0f, 100.0f);
            range.setGridPoints (false, { 0.1f, 1.0f, 10.0f, 100.0f }, { 0.2f, 0.5f, 2.0f, 5.0f, 20.0f, 50.0f }, {});
            return range;
        }

        ParameterRange levelDecibels()
        {
            // Only bounds and unit: this range sets no grid points, value names or reset value.
            return withUnit (ParameterRange (-120.0f, 30.0f), "dB");
        }

        ParameterRangeInt countOrAll16()
        {
            ParameterRangeInt range (0.0f, 16.0f);
            range.setGridPoints (false, { 0.0f, 16.0f }, {}, {});
            // 0, the bottom of the range, is the one named value; 1 to 16 stay plain numbers.
            range.addValueName (0.0f, "all");
            return range;
        }

        ParameterRange cents50()
        {
            auto range = withUnit (ParameterRange (-50.0f, 50.0f), "cnt");
            range.setGridPoints (true, { 0.0f, 50.0f }, { 25.0f }, {});
            return range;
        }

        ParameterRangePowerSym factor4()
        {
            auto range = withUnit (ParameterRangePowerSym (-4.0f, 4.0f, 1.0f, 2.0f), "x");
            // Unlike the bipolar ranges, this one passes false and lists its negative grid points
            // explicitly, down to -4.
            range.setGridPoints (false, { 1.0f, 2.0f, 4.0f, 0.0f, -1.0f, -4.0f }, { 1.5f, 3.0f, 0.5f, -2.0f }, {});
            return range;
        }

        ParameterRange zeroTo10()
        {
            ParameterRange range (0.0f, 10.0f);
            range.setGridPoints (false, { 0.0f, 5.0f, 10.0f }, { 1.0f, 2.0f, 3.0f, 4.0f, 6.0f, 7.0f, 8.0f, 9.0f }, {});
            // Reset at the midpoint 5 of 0 to 10.
            range.resetValue = 5.0f;
            return range;
        }

        ParameterRangeMidiNote midiNote()
        {
            ParameterRangeMidiNote range (0.0f, 127.0f);
            std::vector<float> octaves;

            // Every twelfth note from 0 to 120 gives 11 points; the next one, 132, would pass the
            // top of 127.
            for (int note = 0; note <= 120; note += 12)
                octaves.push_back (static_cast<float> (note));

            range.setGridPoints (false, { 0.0f, 127.0f }, octaves, {});
            return range;
        }
    } // namespace build

    namespace
    {
        /** Builds every shared range while the plug-in loads, in table order, so
            that no first use lands on the audio thread. Ranges another unit used
            earlier are already built and stay as they are. */
        [[maybe_unused]] const bool allBuiltAtLoad = [] {
            onOff.get();
            unipolar.get();
            bipolar.get();
            percent.get();
            bipolarPercent.get();
            percent200.get();
            bipolarPercent200.get();
            bipolarDecibels40.get();
            decibels40.get();
            bandwidthOctaves8.get();
            powerDecibels48.get();
            count16.get();
            evenCount16.get();
            count16Unlimited.get();
            evenCount18Unlimited.get();
            ratio150.get();
            powerDecibels24.get();
            bandwidthOctaves4.get();
            count16Default8.get();
            oneTo100.get();
            levelDecibels.get();
            countOrAll16.get();
            cents50.get();
            factor4.get();
            zeroTo10.get();
            midiNote.get();
            // The returned value is never used; it exists only so the lambda runs during static
            // initialisation of this file, whose order against other files is not fixed.
            return true;
        }();
    } // namespace
} // namespace hvk::pr
