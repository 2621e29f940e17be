# Programs that load the built bundles through JUCE's own hosting classes, as a
# host does: the host tests, the wrapper fuzzer and the host benchmarks. They
# share one set of hosting settings, so that what the tests load is loaded the
# same way everywhere.
#
#   quorlin_make_plugin_host(<target> FORMATS VST3 [LV2] [LINK_LIBRARIES ...])
#
# The target gets QUORLIN_<FORMAT>_BUNDLE for each format it hosts, and
# QUORLIN_LV2_URI when it hosts the LV2.
function(quorlin_make_plugin_host target)
    cmake_parse_arguments(ARG "" "" "FORMATS;LINK_LIBRARIES" ${ARGN})

    set(hosts_vst3 0)
    set(hosts_lv2 0)
    foreach(format IN LISTS ARG_FORMATS)
        get_target_property(bundle Quorlin_${format} JUCE_PLUGIN_ARTEFACT_FILE)
        target_compile_definitions(${target} PRIVATE QUORLIN_${format}_BUNDLE="${bundle}")
        add_dependencies(${target} Quorlin_${format})
        if(format STREQUAL "VST3")
            set(hosts_vst3 1)
        elseif(format STREQUAL "LV2")
            set(hosts_lv2 1)
            target_compile_definitions(${target} PRIVATE QUORLIN_LV2_URI="${QUORLIN_LV2_URI}")
        else()
            message(FATAL_ERROR "quorlin_make_plugin_host: no format ${format}")
        endif()
    endforeach()

    target_compile_definitions(${target} PRIVATE
        JUCE_PLUGINHOST_VST3=${hosts_vst3}
        JUCE_PLUGINHOST_LV2=${hosts_lv2}
        JUCE_PLUGINHOST_LADSPA=0
        JUCE_PLUGINHOST_VST=0
        JUCE_WEB_BROWSER=0
        JUCE_USE_CURL=0
        JUCE_USE_FLAC=0
        JUCE_USE_OGGVORBIS=0
        JUCE_MODAL_LOOPS_PERMITTED=1)
    target_link_libraries(${target} PRIVATE
        juce::juce_audio_processors
        juce::juce_recommended_config_flags
        ${ARG_LINK_LIBRARIES})
endfunction()
