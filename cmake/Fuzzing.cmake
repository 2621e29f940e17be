# Fuzz harnesses (tests/fuzz): clang's libFuzzer with AddressSanitizer and
# UndefinedBehaviorSanitizer. Everything in the build, JUCE's modules
# included, is instrumented for coverage and checked; only the harness
# programs link libFuzzer's own main. Built and run by scripts/run-fuzzers.sh
# in a build folder of its own.
option(QUORLIN_FUZZ "Build the fuzz harnesses (clang only; instruments the whole build)" OFF)

if(QUORLIN_FUZZ)
    if(NOT CMAKE_CXX_COMPILER_ID MATCHES "Clang")
        message(FATAL_ERROR "QUORLIN_FUZZ needs clang (libFuzzer): configure with CMAKE_C_COMPILER=clang CMAKE_CXX_COMPILER=clang++")
    endif()

    set(QUORLIN_FUZZ_FLAGS -fsanitize=fuzzer-no-link,address,undefined -fno-sanitize-recover=undefined
                           -fno-omit-frame-pointer -g)
    add_compile_options(${QUORLIN_FUZZ_FLAGS})
    add_link_options(-fsanitize=address,undefined)
    # JUCE links plug-in modules with --no-undefined, but an instrumented
    # module leaves the runtime's symbols to the program that loads it.
    add_link_options("LINKER:-z,undefs")
endif()
