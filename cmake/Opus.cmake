# libopus with custom modes, built statically by scripts/build-opus.sh from
# Debian's source package. Never fall back to the system library: its hardening
# checks abort custom-mode decoding at 44.1 kHz.
set(QUORLIN_OPUS_PREFIX "${CMAKE_SOURCE_DIR}/.deps/opus" CACHE PATH "Prefix of the custom-mode libopus build")

set(_opus_library "${QUORLIN_OPUS_PREFIX}/lib/libopus.a")
set(_opus_include "${QUORLIN_OPUS_PREFIX}/include/opus")

if(NOT EXISTS "${_opus_library}" OR NOT EXISTS "${_opus_include}/opus_custom.h")
    message(FATAL_ERROR
        "No custom-mode libopus in ${QUORLIN_OPUS_PREFIX}. Run scripts/build-opus.sh first "
        "(scripts/setup.sh does it for you).")
endif()

add_library(quorlin_opus STATIC IMPORTED GLOBAL)
set_target_properties(quorlin_opus PROPERTIES
    IMPORTED_LOCATION "${_opus_library}"
    INTERFACE_INCLUDE_DIRECTORIES "${_opus_include}"
    INTERFACE_COMPILE_DEFINITIONS "CUSTOM_MODES=1")
target_link_libraries(quorlin_opus INTERFACE m)
add_library(Quorlin::opus ALIAS quorlin_opus)
