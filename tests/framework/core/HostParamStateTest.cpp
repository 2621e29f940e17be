// How saved states and presets meet the host parameters.
#include "framework/core/StateTestSupport.h"

using statetest::applyText;
using statetest::presetXml;
using statetest::StateTestProcessor;

namespace
{
    class HostParamState : public statetest::FreshUser
    {
    };

    double savedGain (StateTestProcessor& processor)
    {
        const auto state = juce::ValueTree::fromXml (processor.stateText());
        return static_cast<double> (state.getChildWithName (hvk::id::params)[hvk::id::gain]);
    }
} // namespace

// Mend: saving first moves queued host values into the tree.
TEST_F (HostParamState, AHostValueSetJustBeforeSavingIsSaved)
{
    StateTestProcessor processor;
    auto& gain = processor.param (3);

    gain.setValue (gain.range->toNormalised (12.0f)); // queued, not yet in the tree
    EXPECT_DOUBLE_EQ (static_cast<double> (processor.paramsTree[hvk::id::gain]), -6.0);

    EXPECT_NEAR (savedGain (processor), 12.0, 1e-4);
    EXPECT_NEAR (static_cast<double> (processor.paramsTree[hvk::id::gain]), 12.0, 1e-4);
}

// Mend: parameter values read from a state are brought into their ranges.
TEST_F (HostParamState, ParameterValuesAreClampedOrDroppedWhenRead)
{
    struct Case
    {
        const char* text;
        double expected;
    };

    const Case cases[] = {
        { "500", 24.0 },    // above the range
        { "-1e6", -140.0 }, // below it
        { "-3.5", -3.5 },   // inside: as it is
        { "nan", -6.0 },    // no number: the default stays
        { "1e999", -6.0 },
        { "loud", -6.0 },
    };

    StateTestProcessor processor;

    for (const auto& c : cases)
    {
        applyText (processor, presetXml ("gain=\"" + juce::String (c.text) + "\" bypass=\"7\"",
                                         "  <eq gain1k=\"" + juce::String (c.text) + "\"/>\r\n"));

        EXPECT_DOUBLE_EQ (static_cast<double> (processor.paramsTree[hvk::id::gain]), c.expected) << c.text;
        EXPECT_DOUBLE_EQ (static_cast<double> (processor.eqTree[statetest::gain1k]), c.expected == -6.0 ? 0.0 : c.expected) << c.text;
        EXPECT_TRUE (std::isfinite (processor.param (3).value)) << c.text;
        EXPECT_DOUBLE_EQ (static_cast<double> (processor.paramsTree[hvk::id::bypass]), 1.0) << c.text;
    }
}

TEST_F (HostParamState, TheHostsDefaultsAreTheInitPresetsValues)
{
    {
        StateTestProcessor first;
        EXPECT_FLOAT_EQ (first.param (3).defaultValue, -6.0f);

        first.paramsTree.setProperty (hvk::id::gain, 6.0, nullptr);
        first.eqTree.setProperty (statetest::gain2k, -3.0, nullptr);
        ASSERT_TRUE (first.exportPresetFile (initFile()).wasOk());
    }

    StateTestProcessor second;
    EXPECT_FLOAT_EQ (second.param (3).defaultValue, 6.0f);
    EXPECT_FLOAT_EQ (second.param (5).defaultValue, -3.0f);
    EXPECT_FLOAT_EQ (second.param (4).defaultValue, 0.0f);
}

// Mend: with a bypass parameter, a preset load still never writes bypass.
TEST_F (HostParamState, APresetLoadKeepsTheHostsBypass)
{
    StateTestProcessor processor;
    auto& bypass = processor.param (0);
    processor.paramsTree.setProperty (hvk::id::bypass, true, nullptr);
    ASSERT_FLOAT_EQ (bypass.getValue(), 1.0f);

    const auto preset = presetsFolder().getChildFile ("Open.qrlnpreset");
    ASSERT_TRUE (preset.replaceWithText (presetXml ("bypass=\"0\" gain=\"2\"")));

    struct Counter : juce::AudioProcessorParameter::Listener
    {
        void parameterValueChanged (int, float) override { ++changes; }
        void parameterGestureChanged (int, bool) override {}
        int changes = 0;
    } counter;
    bypass.addListener (&counter);

    ASSERT_TRUE (processor.loadPresetFile (preset).wasOk());
    bypass.removeListener (&counter);

    EXPECT_EQ (counter.changes, 0);
    EXPECT_FLOAT_EQ (bypass.getValue(), 1.0f);
    EXPECT_DOUBLE_EQ (static_cast<double> (processor.paramsTree[hvk::id::gain]), 2.0);

    // A host restore applies the saved bypass.
    applyText (processor, presetXml ("bypass=\"0\""));
    EXPECT_FLOAT_EQ (bypass.getValue(), 0.0f);
}
