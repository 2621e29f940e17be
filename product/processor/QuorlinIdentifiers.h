#pragma once

#include "core/StaticIdentifier.h"

#include <array>

/** Quorlin's own data-tree keys, beside the framework's vocabulary. Safe to
    read from any unit's static initialiser (see hvk::StaticIdentifier). */
struct QuorlinIdentifiers
{
    // Colour keys of the editor's scheme (not tree properties)
    static inline const hvk::StaticIdentifier spectrum { "spectrum" };
    static inline const hvk::StaticIdentifier eqline { "eqline" };
    static inline const hvk::StaticIdentifier eqglow { "eqglow" };

    static inline const hvk::StaticIdentifier resolution { "resolution" };
    static inline const hvk::StaticIdentifier listenmasked { "listenmasked" };

    static inline const hvk::StaticIdentifier gain15 { "gain15" };
    static inline const hvk::StaticIdentifier gain31 { "gain31" };
    static inline const hvk::StaticIdentifier gain62 { "gain62" };
    static inline const hvk::StaticIdentifier gain125 { "gain125" };
    static inline const hvk::StaticIdentifier gain250 { "gain250" };
    static inline const hvk::StaticIdentifier gain500 { "gain500" };
    static inline const hvk::StaticIdentifier gain1k { "gain1k" };
    static inline const hvk::StaticIdentifier gain2k { "gain2k" };
    static inline const hvk::StaticIdentifier gain4k { "gain4k" };
    static inline const hvk::StaticIdentifier gain8k { "gain8k" };
    static inline const hvk::StaticIdentifier gain16k { "gain16k" };

    static inline const hvk::StaticIdentifier analyzerresult { "analyzerresult" };
    static inline const hvk::StaticIdentifier analyzer { "analyzer" };

    /** The eleven band-gain keys, lowest band first. */
    static inline const std::array<const hvk::StaticIdentifier*, 11> bandGainIds {
        &gain15, &gain31, &gain62, &gain125, &gain250, &gain500,
        &gain1k, &gain2k, &gain4k, &gain8k, &gain16k
    };
};
