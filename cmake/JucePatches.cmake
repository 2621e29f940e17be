# Mends to JUCE's own plug-in wrappers, which are compiled into the plug-in
# from the module's sources. At configure time the juce_audio_plugin_client
# module is copied into the build folder, every cmake/juce-patches/*.patch is
# applied to the copy in name order, and the wrapper targets are pointed at
# the copy. The system's module files are never changed. A patch that does
# not apply stops the configure step: it was made for another JUCE version.
find_program(QUORLIN_PATCH_PROGRAM patch REQUIRED)

get_target_property(_quorlin_juce_modules juce::juce_audio_plugin_client INTERFACE_JUCE_MODULE_PATH)
set(_quorlin_module_source "${_quorlin_juce_modules}/juce_audio_plugin_client")
set(_quorlin_patched_root "${CMAKE_BINARY_DIR}/juce-patched")
set(_quorlin_module_copy "${_quorlin_patched_root}/juce_audio_plugin_client")

file(GLOB QUORLIN_JUCE_PATCHES CONFIGURE_DEPENDS "${CMAKE_SOURCE_DIR}/cmake/juce-patches/*.patch")
list(SORT QUORLIN_JUCE_PATCHES)

# The copy is made anew whenever a patch or the module changes.
set(_quorlin_patch_stamp "${JUCE_VERSION}")
foreach(_patch IN LISTS QUORLIN_JUCE_PATCHES)
    file(SHA256 "${_patch}" _hash)
    string(APPEND _quorlin_patch_stamp ";${_patch}=${_hash}")
endforeach()

set(_quorlin_stamp_file "${_quorlin_patched_root}/applied.txt")
set(_quorlin_applied "")
if(EXISTS "${_quorlin_stamp_file}")
    file(READ "${_quorlin_stamp_file}" _quorlin_applied)
endif()

if(NOT _quorlin_applied STREQUAL _quorlin_patch_stamp)
    file(REMOVE_RECURSE "${_quorlin_patched_root}")
    file(MAKE_DIRECTORY "${_quorlin_patched_root}")
    file(COPY "${_quorlin_module_source}" DESTINATION "${_quorlin_patched_root}")

    foreach(_patch IN LISTS QUORLIN_JUCE_PATCHES)
        execute_process(COMMAND "${QUORLIN_PATCH_PROGRAM}" --forward --batch -p1 -i "${_patch}"
                        WORKING_DIRECTORY "${_quorlin_module_copy}"
                        RESULT_VARIABLE _result OUTPUT_VARIABLE _output ERROR_VARIABLE _output)
        if(NOT _result EQUAL 0)
            file(REMOVE_RECURSE "${_quorlin_patched_root}")
            message(FATAL_ERROR "The JUCE patch ${_patch} does not apply to ${_quorlin_module_source}:\n${_output}")
        endif()
        message(STATUS "JUCE patch applied to a copy of juce_audio_plugin_client: ${_patch}")
    endforeach()

    file(WRITE "${_quorlin_stamp_file}" "${_quorlin_patch_stamp}")
endif()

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
