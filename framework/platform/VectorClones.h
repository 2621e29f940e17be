#pragma once

/** Marks a hot loop's function to be built twice, for the baseline
    instruction set and for AVX2, with the loader picking the one the
    processor runs (x86-64 Linux with GCC or Clang; elsewhere a no-op).
    Without fused multiply-add both builds compute every element with the
    same operations in the same order, so their results are the same to the
    bit. The function must not be inline. HVK_NO_VECTOR_CLONES turns it off
    (the thread-checking build, whose runtime is not ready when the loader
    runs the resolvers). */
#if defined(__GNUC__) && defined(__x86_64__) && defined(__linux__) && ! defined(HVK_NO_VECTOR_CLONES)
    #define HVK_VECTOR_CLONES __attribute__ ((target_clones ("avx2", "default")))
#else
    #define HVK_VECTOR_CLONES
#endif
