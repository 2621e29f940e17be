# Mends to JUCE's own code that is compiled into the plug-in from a module's
# sources. At configure time the module is copied into the build folder,
# every patch meant for it is applied to the copy in name order, and the
# targets that compile the module are pointed at the copy. The system's module
# files are never changed. A patch that does not apply stops the configure
# step: it was made for another JUCE version.
#   cmake/juce-patches/*.patch         the plug-in wrappers (juce_audio_plugin_client)
#   cmake/juce-patches/events/*.patch  the message loop (juce_events); only
#                                      its .cpp files change, so every other
#                                      file keeps reading the system's headers
find_program(QUORLIN_PATCH_PROGRAM patch REQUIRED)

get_target_property(_quorlin_juce_modules juce::juce_audio_plugin_client INTERFACE_JUCE_MODULE_PATH)

# Copies <module> to <root>/<module> and applies the patches matching <glob>;
# the copy is made anew whenever a patch or the module changes.
function(quorlin_patch_juce_module module root glob)
    set(_source "${_quorlin_juce_modules}/${module}")
    set(_copy "${root}/${module}")

    file(GLOB _patches CONFIGURE_DEPENDS "${glob}")
    list(SORT _patches)

    set(_stamp "${JUCE_VERSION}")
    foreach(_patch IN LISTS _patches)
        file(SHA256 "${_patch}" _hash)
        string(APPEND _stamp ";${_patch}=${_hash}")
    endforeach()

    set(_stamp_file "${root}/applied.txt")
    set(_applied "")
    if(EXISTS "${_stamp_file}")
        file(READ "${_stamp_file}" _applied)
    endif()

    if(_applied STREQUAL _stamp)
        return()
    endif()

    file(REMOVE_RECURSE "${root}")
    file(MAKE_DIRECTORY "${root}")
    file(COPY "${_source}" DESTINATION "${root}")

    foreach(_patch IN LISTS _patches)
        execute_process(COMMAND "${QUORLIN_PATCH_PROGRAM}" --forward --batch -p1 -i "${_patch}"
                        WORKING_DIRECTORY "${_copy}"
                        RESULT_VARIABLE _result OUTPUT_VARIABLE _output ERROR_VARIABLE _output)
        if(NOT _result EQUAL 0)
            file(REMOVE_RECURSE "${root}")
            message(FATAL_ERROR "The JUCE patch ${_patch} does not apply to ${_source}:\n${_output}")
        endif()
        message(STATUS "JUCE patch applied to a copy of ${module}: ${_patch}")
    endforeach()

    file(WRITE "${_stamp_file}" "${_stamp}")
endfunction()

set(_quorlin_module_source "${_quorlin_juce_modules}/juce_audio_plugin_client")
set(_quorlin_patched_root "${CMAKE_BINARY_DIR}/juce-patched")
set(_quorlin_module_copy "${_quorlin_patched_root}/juce_audio_plugin_client")
quorlin_patch_juce_module(juce_audio_plugin_client "${_quorlin_patched_root}"
                          "${CMAKE_SOURCE_DIR}/cmake/juce-patches/*.patch")

# Every target that links juce_events compiles its sources: swap in the copy's.
set(_quorlin_events_root "${CMAKE_BINARY_DIR}/juce-patched-events")
quorlin_patch_juce_module(juce_events "${_quorlin_events_root}"
                          "${CMAKE_SOURCE_DIR}/cmake/juce-patches/events/*.patch")
get_target_property(_quorlin_events_sources juce_events INTERFACE_SOURCES)
list(TRANSFORM _quorlin_events_sources REPLACE "^${_quorlin_juce_modules}/juce_events/"
                                               "${_quorlin_events_root}/juce_events/")
set_target_properties(juce_events PROPERTIES INTERFACE_SOURCES "${_quorlin_events_sources}")

# The wrapper targets list the module's sources: swap in the copy's, and put
# the copy first on the plug-in formats' include path, so that the module's
# own header is the copy's too (clang, unlike gcc, takes two identical
# headers at two paths for two). Included after the plug-in is defined.
foreach(_format IN ITEMS VST3 LV2 Standalone)
    set(_wrapper juce_audio_plugin_client_${_format})
    if(NOT TARGET ${_wrapper})
        continue()
    endif()

    get_target_property(_sources ${_wrapper} INTERFACE_SOURCES)
    list(TRANSFORM _sources REPLACE "^${_quorlin_module_source}/" "${_quorlin_module_copy}/")
    set_target_properties(${_wrapper} PROPERTIES INTERFACE_SOURCES "${_sources}")

    if(TARGET Quorlin_${_format})
        target_include_directories(Quorlin_${_format} BEFORE PRIVATE "${_quorlin_patched_root}")
    endif()
endforeach()
