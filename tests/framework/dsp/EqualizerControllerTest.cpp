/*
 * Checks EqualizerController, which turns its band gains into a designed dB curve over numBins
 * bins and a linear-phase FIR of firLength taps, then filters audio with it. The helpers measure
 * the realised response by summing the taps directly at one frequency, and read the designed curve
 * at the bin nearest a frequency. BandProcessor gives host parameters bound to properties of an
 * `eq` tree node, so a gain can be changed as a host or an editor would change it. The tests cover
 * the flat design, the fixed roll-off above 18 kHz, the shape of a boosted band, when a redesign
 * happens, filtering without added delay, and holding the tree.
 */
#include "core/ParameterRangePower.h"
#include "core/PluginProcessor.h"
#include "dsp/EqualizerController.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <complex>
#include <vector>

namespace
{
    using hvk::EqualizerController;

    // Read one past the band number: band b's centre is centres[b + 1].
    constexpr auto& centres = EqualizerController::bandCentreFrequencies;
    // The tests expect the FIR to be symmetric about this tap, with its largest tap here and tap 0
    // at zero.
    constexpr int centreTap = EqualizerController::firLength / 2;

    /** The realised response of the designed FIR at one frequency, in dB. */
    double responseDb (const EqualizerController& eq, double frequencyHz)
    {
        const auto* h = eq.getImpulseResponse();
        // Angular frequency in radians per sample; the loop sums h[n]·e^(−jωn), and the 1e-30
        // keeps log10 finite when the sum is exactly zero.
        const auto omega = 2.0 * M_PI * frequencyHz / eq.getSampleRate();
        std::complex<double> sum;

        for (int n = 0; n < EqualizerController::firLength; ++n)
            sum += (double) h[n] * std::polar (1.0, -omega * n);

        return 20.0 * std::log10 (std::abs (sum) + 1.0e-30);
    }

    /** The designed curve (dB) at the bin nearest a frequency. */
    float designedDb (const EqualizerController& eq, double frequencyHz)
    {
        // Bins are fs / firLength apart, so the frequency is scaled to a bin number and rounded;
        // the index must stay below numBins.
        const auto bin = (int) std::lround (frequencyHz / eq.getSampleRate() * EqualizerController::firLength);
        return eq.getDesignedCurve()[(size_t) bin];
    }

    int binOf (const EqualizerController& eq, double frequencyHz)
    {
        return (int) std::lround (frequencyHz / eq.getSampleRate() * EqualizerController::firLength);
    }

    // Rounds up to the first bin at or above the frequency; with lastBinUpTo, which rounds down, a
    // loop covers exactly the bins inside a frequency span.
    int firstBinFrom (const EqualizerController& eq, double frequencyHz)
    {
        return (int) std::ceil (frequencyHz / eq.getSampleRate() * EqualizerController::firLength);
    }

    int lastBinUpTo (const EqualizerController& eq, double frequencyHz)
    {
        return (int) std::floor (frequencyHz / eq.getSampleRate() * EqualizerController::firLength);
    }

    /** A processor with the product's layout: eleven band parameters at indices 4 to 14 on an `eq` node. */
    class BandProcessor : public hvk::PluginProcessor
    {
    public:
        // Fifteen host parameters: the eleven bands take indices 4 to 14, leaving 0 to 3 for
        // others.
        BandProcessor()
            : hvk::PluginProcessor (15)
        {
            // Stops the processor's timer, so no timer callback runs while a test drives the
            // parameters.
            stopTimer();
            eqNode = juce::ValueTree ("eq");
            pluginData.appendChild (eqNode, nullptr);

            for (int band = 0; band < EqualizerController::numBands; ++band)
            {
                const juce::Identifier id ("band" + juce::String (band));
                eqNode.setProperty (id, 0.0, nullptr);
                // Each band property starts at 0 dB on the node and is bound to host index band +
                // 4; the returned parameter is kept so tests can set it and read its value.
                bands[(size_t) band] = bindHostParam (eqNode, id, &gainRange, "Band " + juce::String (band), "", band + 4);
            }
        }

        void releaseResources() override {}
        juce::AudioProcessorEditor* createEditor() override { return nullptr; }
        bool hasEditor() const override { return false; }
        double getTailLengthSeconds() const override { return 0.0; }

        /** What a host does: a normalised value through the parameter, listeners told on this thread. */
        void hostSetsBand (int band, float gainDb)
        {
            // Hosts send values from 0 to 1, so the dB gain goes through the range first; tests
            // then compare against the parameter's value, not the dB value they asked for.
            bands[(size_t) band]->setValueNotifyingHost (gainRange.toNormalised (gainDb));
        }

        // The -140 dB lower end is the floor that the clamping check below expects.
        hvk::ParameterRangePower gainRange { -140.0f, 24.0f, 0.25f };
        juce::ValueTree eqNode;
        std::array<hvk::HostParam*, EqualizerController::numBands> bands {};
    };

    class EqualizerControllerTest : public ::testing::Test
    {
    protected:
        // Members are destroyed in reverse order, so eq goes before the processor whose parameters
        // some tests bind it to.
        BandProcessor processor;
        EqualizerController eq;
    };
} // namespace

TEST_F (EqualizerControllerTest, FlatBandsBelowEighteenKilohertzGiveAUnitTapAtTheCentre)
{
    // At 32 kHz the fixed points above 16 kHz lie beyond the last bin, so all
    // bands at 0 dB are flat over every bin: the FIR is a single unit tap.
    eq.prepare (512, 32000.0);

    const auto* h = eq.getImpulseResponse();
    // The tolerance allows for rounding in the design; every other tap must stay under the same
    // bound.
    EXPECT_NEAR (h[centreTap], 1.0f, 1.0e-5f);

    float largestElsewhere = 0.0f;
    for (int n = 0; n < EqualizerController::firLength; ++n)
        if (n != centreTap)
            largestElsewhere = std::max (largestElsewhere, std::abs (h[n]));

    EXPECT_LT (largestElsewhere, 1.0e-5f);
}

// At 44.1 and 48 kHz the roll-off above 18 kHz lies within the bins, so the flat design is no
// longer one tap but must stay symmetric, with unit gain at 0 Hz.
TEST_F (EqualizerControllerTest, FlatDesignIsLinearPhaseWithUnitGainAtZeroHertz)
{
    for (const auto rate : { 44100.0, 48000.0 })
    {
        SCOPED_TRACE (rate);
        eq.prepare (512, rate);

        const auto* h = eq.getImpulseResponse();
        double sum = 0.0;
        int largestTap = 0;

        for (int n = 0; n < EqualizerController::firLength; ++n)
        {
            sum += h[n];
            if (std::abs (h[n]) > std::abs (h[largestTap]))
                largestTap = n;
        }

        EXPECT_EQ (largestTap, centreTap);
        // Taps 1 to firLength − 1 pair up around the centre, so tap 0 has no partner and must be
        // exactly zero.
        EXPECT_EQ (h[0], 0.0f);
        // The sum of the taps is the gain at 0 Hz, which a flat design keeps at 1.
        EXPECT_NEAR (sum, 1.0, 1.0e-4);

        for (int n = 1; n < centreTap; ++n)
            ASSERT_NEAR (h[centreTap - n], h[centreTap + n], 1.0e-6f) << "tap " << n;
    }
}

TEST_F (EqualizerControllerTest, ResponseHoldsToEighteenKilohertzThenFalls)
{
    for (const auto rate : { 44100.0, 48000.0 })
    {
        SCOPED_TRACE (rate);
        eq.prepare (512, rate);

        for (const auto hz : { 100.0, 1000.0, 10000.0, 16000.0, 17000.0 })
            EXPECT_NEAR (responseDb (eq, hz), 0.0, 0.05) << hz << " Hz";

        EXPECT_NEAR (responseDb (eq, 18000.0), 0.0, 0.5);
        EXPECT_NEAR (responseDb (eq, 20000.0), -80.0, 3.0);
        EXPECT_LT (responseDb (eq, 21000.0), -80.0);
        // Half the rate is the highest frequency the design covers; the realised response must be
        // more than 100 dB down there.
        EXPECT_LT (responseDb (eq, rate * 0.5), -100.0);

        // The designed curve falls monotonically from 18 kHz to half the rate, reaching about -140 dB.
        const auto& curve = eq.getDesignedCurve();
        // From the bin after the one nearest 18 kHz, no bin may rise above the one before it by
        // more than 1e-4 dB.
        for (int k = binOf (eq, 18000.0) + 1; k < EqualizerController::numBins; ++k)
            ASSERT_LE (curve[(size_t) k], curve[(size_t) k - 1] + 1.0e-4f) << "bin " << k;

        // The last bin, near half the rate, reaches the -140 dB floor.
        EXPECT_NEAR (curve.back(), -140.0f, 0.5f);
        EXPECT_NEAR (designedDb (eq, 20000.0), -80.0f, 0.5f);
    }
}

TEST_F (EqualizerControllerTest, OuterBandsHoldToZeroHertzAndToEighteenKilohertz)
{
    eq.prepare (512, 48000.0);
    eq.setBandGain (0, -20.0f);
    eq.setBandGain (10, 6.0f);
    // Returns true only when a changed gain caused a new design.
    ASSERT_TRUE (eq.redesignIfDirty());

    const auto& curve = eq.getDesignedCurve();
    // Band 0 holds its gain flat from 0 Hz up to the bin nearest 15.625 Hz.
    for (int k = 0; k <= binOf (eq, 15.625); ++k)
        EXPECT_NEAR (curve[(size_t) k], -20.0f, 1.0e-4f) << "bin " << k;

    // Band 10 holds its gain flat from 16 kHz up to the bin just below 18 kHz, where the fixed
    // roll-off takes over.
    for (int k = binOf (eq, 16000.0); k <= binOf (eq, 18000.0) - 1; ++k)
        EXPECT_NEAR (curve[(size_t) k], 6.0f, 1.0e-3f) << "bin " << k;
}

TEST_F (EqualizerControllerTest, BoostedBandPeaksAtItsCentreWithoutOvershoot)
{
    eq.prepare (512, 48000.0);

    for (const auto band : { 4, 6, 8 }) // 250 Hz, 1 kHz, 4 kHz
    {
        const auto centre = (double) centres[(size_t) band + 1];
        SCOPED_TRACE (centre);

        // Every band is set, so the previous round's boost goes back to 0 dB.
        for (int b = 0; b < EqualizerController::numBands; ++b)
            eq.setBandGain (b, b == band ? 12.0f : 0.0f);

        ASSERT_TRUE (eq.redesignIfDirty());

        EXPECT_NEAR (designedDb (eq, centre), 12.0f, 0.05f); // the nearest bin lies a little off the centre
        EXPECT_NEAR (responseDb (eq, centre), 12.0, 0.1);

        // Rising over the octave below, falling over the octave above.
        const auto& curve = eq.getDesignedCurve();
        // From centre/2 to centre each bin must be at least the one before it, less 1e-5: the
        // curve never dips on its way up.
        for (int k = firstBinFrom (eq, centre / 2) + 1; k <= lastBinUpTo (eq, centre); ++k)
            ASSERT_GE (curve[(size_t) k], curve[(size_t) k - 1] - 1.0e-5f) << "bin " << k;
        for (int k = firstBinFrom (eq, centre) + 1; k <= lastBinUpTo (eq, centre * 2); ++k)
            ASSERT_LE (curve[(size_t) k], curve[(size_t) k - 1] + 1.0e-5f) << "bin " << k;

        // Between two neighbours of equal gain the curve stays on that gain: no ringing of the spline.
        for (int k = firstBinFrom (eq, centre * 2); k <= lastBinUpTo (eq, centre * 4); ++k)
            ASSERT_NEAR (curve[(size_t) k], 0.0f, 1.0e-4f) << "bin " << k;
        // The octave from centre/4 to centre/2 lies between two bands at 0 dB and must stay at 0
        // dB.
        for (int k = firstBinFrom (eq, centre / 4); k <= lastBinUpTo (eq, centre / 2); ++k)
            ASSERT_NEAR (curve[(size_t) k], 0.0f, 1.0e-4f) << "bin " << k;

        // Three times the centre lies in the flat region above, so the filter must pass it at 0
        // dB.
        EXPECT_NEAR (responseDb (eq, centre * 3), 0.0, 0.1);
    }
}

TEST_F (EqualizerControllerTest, HostChangesReachTheDesignOnceAtTheNextBlock)
{
    eq.bindBandParameters (processor.bands);
    eq.prepare (512, 48000.0);
    ASSERT_FALSE (eq.isDirty());

    // Two host changes before a block leave one pending design, which is made from the last value.
    processor.hostSetsBand (6, 12.0f);
    processor.hostSetsBand (6, 9.0f);
    EXPECT_TRUE (eq.isDirty());
    EXPECT_FLOAT_EQ (eq.getBandGain (6), processor.bands[6]->value);

    EXPECT_TRUE (eq.redesignIfDirty());
    // The first call designs and clears the flag, so the second finds nothing to do.
    EXPECT_FALSE (eq.redesignIfDirty());
    EXPECT_NEAR (responseDb (eq, 1000.0), processor.bands[6]->value, 0.1);

    // An editor's edit of the tree reaches the design the same way.
    processor.eqNode.setProperty ("band4", -12.0, &processor.undoManager);
    // The tree change reaches the band gain at once, even though it goes through an undo manager.
    EXPECT_FLOAT_EQ (eq.getBandGain (4), -12.0f);
    EXPECT_TRUE (eq.redesignIfDirty());
    EXPECT_NEAR (responseDb (eq, 250.0), -12.0, 0.1);

    // Gains below the floor are raised to it; indices outside the bands change nothing.
    processor.bands[0]->value = -500.0f;
    // Index 4 is band 0; its gain ends at the -140 dB floor.
    eq.parameterValueChanged (4, 0.0f);
    EXPECT_FLOAT_EQ (eq.getBandGain (0), -140.0f);
    // Clears the pending design, so the dirty check below sees only what indices 3 and 15 do.
    eq.redesignIfDirty();
    eq.parameterValueChanged (3, 0.5f);
    // Index 3 lies below the band indices 4 to 14 and 15 lies above them.
    eq.parameterValueChanged (15, 0.5f);
    EXPECT_FALSE (eq.isDirty());
}

TEST_F (EqualizerControllerTest, UnderAutomationDesignsAtMostEveryFiveMillisecondsAndAlwaysTheLastChange)
{
    struct Case
    {
        double rate;
        int blockSize;
        int designInterval;
    };

    for (const auto& c : { Case { 48000.0, 64, 240 }, Case { 48000.0, 16, 240 }, Case { 44100.0, 512, 220 } })
    {
        SCOPED_TRACE (std::to_string ((int) c.rate) + " Hz, blocks of " + std::to_string (c.blockSize));
        eq.prepare (c.blockSize, c.rate);
        // The interval is 5 ms in samples: 0.005 × 48000 = 240, and 0.005 × 44100 = 220.5,
        // truncated to 220.
        ASSERT_EQ (eq.designInterval(), c.designInterval);

        // A gain that changes before every block: the first change is designed at
        // once, later ones no sooner than the interval after the last design.
        const auto blocksPerDesign = (c.designInterval + c.blockSize - 1) / c.blockSize;
        int designs = 0;
        for (int block = 0; block < 200; ++block)
        {
            eq.setBandGain (6, (float) (block % 24));
            const auto designed = eq.redesignIfDue (c.blockSize);
            // A design falls on block 0 and on every blocksPerDesign-th block after it, e.g.
            // blocks 0, 4, 8 for blocks of 64 at 48 kHz.
            EXPECT_EQ (designed, block % blocksPerDesign == 0) << "block " << block;
            designs += designed ? 1 : 0;
        }

        // Designs over 200 blocks: 50 for a step of 4, 14 for a step of 15 and 200 for a step of
        // 1.
        EXPECT_EQ (designs, (200 + blocksPerDesign - 1) / blocksPerDesign);

        // The automation stops on a value: it is designed within the interval.
        eq.setBandGain (6, 9.0f);
        int waited = 0;
        // Counts the samples until a design; the bound stops the loop if none comes, and the check
        // below then fails.
        while (! eq.redesignIfDue (c.blockSize) && waited <= c.designInterval)
            waited += c.blockSize;

        EXPECT_LE (waited, c.designInterval);
        EXPECT_NEAR (responseDb (eq, 1000.0), 9.0, 0.1);
        EXPECT_FALSE (eq.isDirty());
    }
}

TEST_F (EqualizerControllerTest, PrepareAtANewRateDesignsFromTheBandParameters)
{
    eq.bindBandParameters (processor.bands);
    eq.prepare (512, 44100.0);
    processor.hostSetsBand (6, 12.0f);
    eq.redesignIfDirty();

    // The new rate needs a new design, which is made at once from the bound band parameters,
    // leaving nothing pending.
    eq.prepare (256, 48000.0);

    EXPECT_FALSE (eq.isDirty());
    EXPECT_NEAR (responseDb (eq, 1000.0), processor.bands[6]->value, 0.1);

    // A change that arrives between blocks and is followed by a prepare is not lost either.
    processor.hostSetsBand (8, -6.0f);
    // The band 8 change is still pending when prepare runs; the design at 96 kHz must include it
    // as well as the earlier band 6 change.
    eq.prepare (256, 96000.0);
    EXPECT_NEAR (responseDb (eq, 4000.0), processor.bands[8]->value, 0.1);
    EXPECT_NEAR (responseDb (eq, 1000.0), processor.bands[6]->value, 0.1);
}

TEST_F (EqualizerControllerTest, BothChannelsFilterWithTheDesignWithoutAddedDelay)
{
    for (const auto blockSize : { 1, 64, 512 })
    {
        SCOPED_TRACE (blockSize);
        eq.prepare (blockSize, 48000.0);
        eq.setBandGain (5, 6.0f);
        eq.redesignIfDirty();
        // Marks the design dirty without redesigning, so the filtering below still uses the 6 dB
        // design read back from getImpulseResponse.
        eq.setBandGain (5, 0.0f);

        // Each channel keeps its own history: channel 1, fed its own impulse after channel 0, must
        // give the same taps.
        for (int channel = 0; channel < 2; ++channel)
        {
            std::vector<float> signal (EqualizerController::firLength + 100, 0.0f);
            signal[0] = 1.0f;

            for (size_t start = 0; start < signal.size(); start += 100)
                eq.process (channel, signal.data() + start, (int) std::min<size_t> (100, signal.size() - start));

            const auto* h = eq.getImpulseResponse();
            for (int n = 0; n < EqualizerController::firLength; ++n)
                ASSERT_NEAR (signal[(size_t) n], h[n], 1.0e-5f) << "channel " << channel << " sample " << n;
        }

        // Designs the pending 0 dB change, so the next round's 6 dB gain starts a new pending
        // change.
        eq.redesignIfDirty();
    }
}

TEST_F (EqualizerControllerTest, LowRatesWithBandsAboveHalfTheRateStillGiveAFiniteDesign)
{
    for (int band = 0; band < EqualizerController::numBands; ++band)
        eq.setBandGain (band, band % 2 == 0 ? 24.0f : -140.0f);

    for (const auto rate : { 8000.0, 22050.0, 32000.0, 44100.0, 50000.0 })
    {
        SCOPED_TRACE (rate);
        eq.prepare (512, rate);
        // Designs unconditionally at each rate; at 8 kHz most band centres lie above half the
        // rate.
        eq.redesign();

        for (const auto gain : eq.getDesignedCurve())
            ASSERT_TRUE (std::isfinite (gain) && gain >= -140.5f && gain <= 24.5f) << gain;

        for (int n = 0; n < EqualizerController::firLength; ++n)
            ASSERT_TRUE (std::isfinite (eq.getImpulseResponse()[n])) << n;
    }
}

TEST_F (EqualizerControllerTest, HoldsTheEqNodeWithoutUndoUntilItGoes)
{
    const auto referencesBefore = processor.eqNode.getReferenceCount();
    {
        EqualizerController attached;
        EXPECT_FALSE (attached.getTree().tree.isValid());

        // The controller keeps a reference to the node without an undo manager, raising its
        // reference count until the controller is destroyed.
        attached.attachTree (processor.eqNode);
        EXPECT_EQ (attached.getTree().tree, processor.eqNode);
        EXPECT_EQ (attached.getTree().undoManager, nullptr);
        EXPECT_GT (processor.eqNode.getReferenceCount(), referencesBefore);
    }

    EXPECT_EQ (processor.eqNode.getReferenceCount(), referencesBefore);
}
