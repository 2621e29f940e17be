#include "framework/core/StateTestSupport.h"

namespace
{
    class GlobalSettingsEcho : public statetest::FreshUser
    {
    };
} // namespace

// The file tells every instance of each change, the writer included. Its echo
// must not rewrite the writer's value as text: the message thread would then
// write into a tree that a host thread may be building or saving.
TEST_F (GlobalSettingsEcho, AValueThatReadsAsTheFilesTextKeepsItsType)
{
    juce::ValueTree node (hvk::id::globalparams);
    hvk::GlobalSettings settings (node);

    node.setProperty (hvk::id::guiscale, 150.0, nullptr);
    node.setProperty (hvk::id::tooltips, false, nullptr);
    settings.changeListenerCallback (hvk::GlobalSettings::getSharedSettingsFile());

    EXPECT_TRUE (node[hvk::id::guiscale].isDouble());
    EXPECT_TRUE (node[hvk::id::tooltips].isBool());

    // A different value from the file still arrives, as text.
    hvk::GlobalSettings::getSharedSettingsFile()->setValue ("guiscale", "175");
    settings.changeListenerCallback (hvk::GlobalSettings::getSharedSettingsFile());
    EXPECT_EQ (node[hvk::id::guiscale].toString(), "175");
}
