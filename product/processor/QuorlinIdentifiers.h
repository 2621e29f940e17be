#pragma once

#include "core/StaticIdentifier.h"

#include <array>

/** Quorlin's own data-tree keys, beside the framework's vocabulary. Safe to
    read from any unit's static initialiser (see hvk::StaticIdentifier). */
namespace quorlin::id
{
    // Colour keys of the editor's scheme (not tree properties)
    inline const hvk::StaticIdentifier spectrum { "spectrum" };
    inline const hvk::StaticIdentifier eqline { "eqline" };
    inline const hvk::StaticIdentifier eqglow { "eqglow" };

    inline const hvk::StaticIdentifier resolution { "resolution" };
    inline const hvk::StaticIdentifier listenmasked { "listenmasked" };

    inline const hvk::StaticIdentifier gain15 { "gain15" };
    inline const hvk::StaticIdentifier gain31 { "gain31" };
    inline const hvk::StaticIdentifier gain62 { "gain62" };
    inline const hvk::StaticIdentifier gain125 { "gain125" };
    inline const hvk::StaticIdentifier gain250 { "gain250" };
    inline const hvk::StaticIdentifier gain500 { "gain500" };
    inline const hvk::StaticIdentifier gain1k { "gain1k" };
    inline const hvk::StaticIdentifier gain2k { "gain2k" };
    inline const hvk::StaticIdentifier gain4k { "gain4k" };
    inline const hvk::StaticIdentifier gain8k { "gain8k" };
    inline const hvk::StaticIdentifier gain16k { "gain16k" };

    inline const hvk::StaticIdentifier analyzerresult { "analyzerresult" };
    inline const hvk::StaticIdentifier analyzer { "analyzer" };

    /** The eleven band-gain keys, lowest band first. */
    inline const std::array<const hvk::StaticIdentifier*, 11> bandGainIds {
        &gain15, &gain31, &gain62, &gain125, &gain250, &gain500,
        &gain1k, &gain2k, &gain4k, &gain8k, &gain16k
    };
} // namespace quorlin::id
