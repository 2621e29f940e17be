# Warnings for the project's own sources; JUCE's module sources are compiled
# into the same targets, so the flags go on our files only.
set(QUORLIN_WARNING_FLAGS -Wall -Wextra -Wshadow -Wnon-virtual-dtor -Wno-unused-parameter)

function(quorlin_enable_warnings)
    foreach(source IN LISTS ARGN)
        set_property(SOURCE "${source}" APPEND PROPERTY COMPILE_OPTIONS ${QUORLIN_WARNING_FLAGS})
    endforeach()
endfunction()
