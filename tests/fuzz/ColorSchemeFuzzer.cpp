// Arbitrary bytes as a colour-scheme file, loaded by name as the editor does,
// within the reading time limit. Schemes are only ever read, never written.

#include "fuzz/FuzzSupport.h"

#include "gui/look/ColorScheme.h"

extern "C" int LLVMFuzzerTestOneInput (const uint8_t* data, size_t size)
{
    static const auto schemeFolder = fuzz::initialise().getChildFile ("FuzzSchemes");
    static const auto created = schemeFolder.createDirectory();
    juce::ignoreUnused (created);

    fuzz::writeBytes (schemeFolder.getChildFile ("fuzzed.xml"), data, size);

    hvk::ColorScheme scheme (schemeFolder);
    const fuzz::TimeLimit limit ("loading the scheme", fuzz::readingLimit);
    scheme.loadScheme ("fuzzed");
    return 0;
}
