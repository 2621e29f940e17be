#pragma once

#include "core/ParameterRange.h"
#include "core/ParameterRangeEvenInt.h"
#include "core/ParameterRangeInt.h"
#include "core/ParameterRangeMidiNote.h"
#include "core/ParameterRangeOnOff.h"
#include "core/ParameterRangePower.h"
#include "core/ParameterRangePowerSym.h"
#include "core/StaticRange.h"

/** The framework's shared ranges, each with 3 significant digits.

    Every range is built on its first use (see StaticRange), so any unit may
    use them from its own load-time code; the framework also builds all of
    them at load time, so the audio thread never pays for the first use.
    Use them as ranges (`hvk::pr::percent.get()`, `hvk::pr::onOff->toNormalised (v)`)
    or pass them where a range pointer is expected. */
namespace hvk::pr
{
    /** The display text of `percent`: 2 significant digits, no trailing
        zeros, no unit ("75", "7.5", "12"). Any thread. */
    juce::String percentDisplayText (float value);

    namespace build
    {
        ParameterRangeOnOff onOff();
        ParameterRange unipolar();
        ParameterRange bipolar();
        ParameterRange percent();
        ParameterRange bipolarPercent();
        ParameterRange percent200();
        ParameterRange bipolarPercent200();
        ParameterRange bipolarDecibels40();
        ParameterRange decibels40();
        ParameterRangePower bandwidthOctaves8();
        ParameterRange powerDecibels48();
        ParameterRangeInt count16();
        ParameterRangeEvenInt evenCount16();
        ParameterRangeInt count16Unlimited();
        ParameterRangeEvenInt evenCount18Unlimited();
        ParameterRangePower ratio150();
        ParameterRange powerDecibels24();
        ParameterRangePower bandwidthOctaves4();
        ParameterRangeInt count16Default8();
        ParameterRange oneTo100();
        ParameterRange levelDecibels();
        ParameterRangeInt countOrAll16();
        ParameterRange cents50();
        ParameterRangePowerSym factor4();
        ParameterRange zeroTo10();
        ParameterRangeMidiNote midiNote();
    } // namespace build

    inline const StaticRange<ParameterRangeOnOff> onOff { build::onOff };                                 ///< off / on
    inline const StaticRange<ParameterRange> unipolar { build::unipolar };                                ///< 0..1
    inline const StaticRange<ParameterRange> bipolar { build::bipolar };                                  ///< -1..1
    inline const StaticRange<ParameterRange> percent { build::percent };                                  ///< 0..100 %
    inline const StaticRange<ParameterRange> bipolarPercent { build::bipolarPercent };                    ///< -100..100 %
    inline const StaticRange<ParameterRange> percent200 { build::percent200 };                            ///< 0..200 %, 0 is "off"
    inline const StaticRange<ParameterRange> bipolarPercent200 { build::bipolarPercent200 };              ///< -200..200 %, 0 is "off"
    inline const StaticRange<ParameterRange> bipolarDecibels40 { build::bipolarDecibels40 };              ///< -40..40 dB, grid mirrored
    inline const StaticRange<ParameterRange> decibels40 { build::decibels40 };                            ///< -40..40 dB, -40 is "-∞"
    inline const StaticRange<ParameterRangePower> bandwidthOctaves8 { build::bandwidthOctaves8 };         ///< 0.01..8 oct
    inline const StaticRange<ParameterRange> powerDecibels48 { build::powerDecibels48 };                  ///< -6.02..48.16 dB
    inline const StaticRange<ParameterRangeInt> count16 { build::count16 };                               ///< 1..16
    inline const StaticRange<ParameterRangeEvenInt> evenCount16 { build::evenCount16 };                   ///< 2..16, even
    inline const StaticRange<ParameterRangeInt> count16Unlimited { build::count16Unlimited };             ///< 1..16, 17 is "++"
    inline const StaticRange<ParameterRangeEvenInt> evenCount18Unlimited { build::evenCount18Unlimited }; ///< 2..16 even, 17 and 18 are "++"
    inline const StaticRange<ParameterRangePower> ratio150 { build::ratio150 };                           ///< 0.1..150
    inline const StaticRange<ParameterRange> powerDecibels24 { build::powerDecibels24 };                  ///< -24.08..24.08 dB
    inline const StaticRange<ParameterRangePower> bandwidthOctaves4 { build::bandwidthOctaves4 };         ///< 0.01..4 oct
    inline const StaticRange<ParameterRangeInt> count16Default8 { build::count16Default8 };               ///< 1..16, resets to 8
    inline const StaticRange<ParameterRange> oneTo100 { build::oneTo100 };                                ///< 1..100
    inline const StaticRange<ParameterRange> levelDecibels { build::levelDecibels };                      ///< -120..30 dB
    inline const StaticRange<ParameterRangeInt> countOrAll16 { build::countOrAll16 };                     ///< 0..16, 0 is "all"
    inline const StaticRange<ParameterRange> cents50 { build::cents50 };                                  ///< -50..50 cnt
    inline const StaticRange<ParameterRangePowerSym> factor4 { build::factor4 };                          ///< -4..4 x, 1 in the middle
    inline const StaticRange<ParameterRange> zeroTo10 { build::zeroTo10 };                                ///< 0..10
    inline const StaticRange<ParameterRangeMidiNote> midiNote { build::midiNote };                        ///< MIDI note 0..127
} // namespace hvk::pr
