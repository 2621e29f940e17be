# The plug-in. juce_add_plugin makes the shared-code static library "Quorlin"
# (framework, product and JUCE modules) and one wrapper target per format.
set(QUORLIN_FORMATS LV2 VST3 Standalone)
if(APPLE)
    list(APPEND QUORLIN_FORMATS AU)
endif()

set(QUORLIN_LV2_URI "https://havelund.com/plugins/quorlin")

juce_add_plugin(Quorlin
    COMPANY_NAME "Havelund"
    COMPANY_WEBSITE "https://havelund.com"
    PRODUCT_NAME "Quorlin"
    VERSION ${PROJECT_VERSION}
    BUNDLE_ID "com.havelund.quorlin"
    PLUGIN_MANUFACTURER_CODE Hvlu
    PLUGIN_CODE Qrln
    FORMATS ${QUORLIN_FORMATS}
    IS_SYNTH FALSE
    NEEDS_MIDI_INPUT FALSE
    NEEDS_MIDI_OUTPUT FALSE
    IS_MIDI_EFFECT FALSE
    EDITOR_WANTS_KEYBOARD_FOCUS TRUE
    COPY_PLUGIN_AFTER_BUILD FALSE
    # JUCE's Audio Unit wrapper exports JuceAUFactory and <prefix>Factory.
    AU_EXPORT_PREFIX QuorlinAU
    AU_MAIN_TYPE kAudioUnitType_Effect
    VST3_CATEGORIES Fx EQ
    LV2URI "${QUORLIN_LV2_URI}")

file(GLOB_RECURSE QUORLIN_SOURCES CONFIGURE_DEPENDS
    "${CMAKE_SOURCE_DIR}/framework/*.cpp"
    "${CMAKE_SOURCE_DIR}/framework/*.h"
    "${CMAKE_SOURCE_DIR}/product/*.cpp"
    "${CMAKE_SOURCE_DIR}/product/*.h")

target_sources(Quorlin PRIVATE ${QUORLIN_SOURCES})

# The editor's two typefaces live inside the library as constant byte blocks;
# only framework/gui/look/EmbeddedTypefaces.cpp includes the generated header.
juce_add_binary_data(QuorlinFontData
    HEADER_NAME MevolaFontData.h
    NAMESPACE MevolaFontData
    SOURCES
        "${CMAKE_SOURCE_DIR}/resources/fonts/MevolaBook.ttf"
        "${CMAKE_SOURCE_DIR}/resources/fonts/MevolaBold.ttf")

# The shipped colour schemes, written into the user's scheme folder when
# missing; only framework/gui/look/ColorScheme.cpp includes the header.
juce_add_binary_data(QuorlinSchemeData
    HEADER_NAME ShippedSchemeData.h
    NAMESPACE ShippedSchemeData
    SOURCES
        "${CMAKE_SOURCE_DIR}/resources/ColorSchemes/bright.xml"
        "${CMAKE_SOURCE_DIR}/resources/ColorSchemes/dark.xml")
quorlin_enable_warnings(${QUORLIN_SOURCES})

target_include_directories(Quorlin PUBLIC
    "${CMAKE_SOURCE_DIR}"
    "${CMAKE_SOURCE_DIR}/framework"
    "${CMAKE_SOURCE_DIR}/product")

target_compile_definitions(Quorlin
    PUBLIC
        # Debian's JUCE falls back to the product name unless the URI is given here.
        JucePlugin_LV2URI="${QUORLIN_LV2_URI}"
        JUCE_WEB_BROWSER=0
        JUCE_USE_CURL=0
        JUCE_USE_FLAC=0
        JUCE_USE_OGGVORBIS=0
        JUCE_VST3_CAN_REPLACE_VST2=0
        JUCE_DISPLAY_SPLASH_SCREEN=0
        JUCE_REPORT_APP_USAGE=0
        JUCE_MODAL_LOOPS_PERMITTED=1
        JUCE_STRICT_REFCOUNTEDPOINTER=1)

target_link_libraries(Quorlin
    PRIVATE
        juce::juce_audio_utils
        juce::juce_dsp
        QuorlinFontData
        QuorlinSchemeData
        PkgConfig::CAIRO
        PkgConfig::EXPAT
    PUBLIC
        Quorlin::opus
        PkgConfig::SPEEXDSP
        ${FFTW3F_THREADS_LIBRARY}
        PkgConfig::FFTW3F
        Boost::headers
        juce::juce_recommended_config_flags)

if(TARGET PkgConfig::FONTCONFIG)
    target_link_libraries(Quorlin PRIVATE PkgConfig::FONTCONFIG)
endif()
