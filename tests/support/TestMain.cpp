// Entry point of every test program: gives the run a private HOME (so nothing
// touches a real user's settings, presets or plug-in folders), starts JUCE's
// message machinery, runs the tests and removes the temporary HOME again.
#include <gtest/gtest.h>

#include <juce_events/juce_events.h>

#include <cstdlib>
#include <string>

int main (int argc, char** argv)
{
    std::string homeTemplate = "/tmp/quorlin-test-home-XXXXXX";
    if (mkdtemp (homeTemplate.data()) == nullptr)
        return 1;

    const std::string configHome = homeTemplate + "/.config";
    setenv ("HOME", homeTemplate.c_str(), 1);
    setenv ("XDG_CONFIG_HOME", configHome.c_str(), 1);

    ::testing::InitGoogleTest (&argc, argv);

    int result = 0;
    {
        juce::ScopedJuceInitialiser_GUI juce;
        result = RUN_ALL_TESTS();
    }

    juce::File (homeTemplate).deleteRecursively();
    return result;
}
