#!/usr/bin/env bash
# Checks that the -O3 libopus that build-opus.sh makes codes exactly as one
# built with configure's own -O2: both code the same test signal (mono and
# stereo, several bit-rates and mode rates) and every packet and decoded
# sample must be byte-identical. Builds the -O2 library in a temporary folder.
#
# Usage: scripts/check-opus-build.sh
set -euo pipefail

repo=$(cd "$(dirname "$0")/.." && pwd)
work=$(mktemp -d /tmp/quorlin-opus-check-XXXXXX)
trap 'rm -rf "$work"' EXIT

"$repo/scripts/build-opus.sh"
OPUS_CFLAGS="-O2 -g" "$repo/scripts/build-opus.sh" "$work/o2"

for build in o2 o3; do
    prefix="$work/o2"
    [ "$build" = o3 ] && prefix="$repo/.deps/opus"
    cc -O2 -o "$work/probe-$build" "$repo/scripts/opus-probe.c" \
       -I"$prefix/include/opus" "$prefix/lib/libopus.a" -lm
    "$work/probe-$build" > "$work/coded-$build"
done

if cmp -s "$work/coded-o2" "$work/coded-o3"; then
    echo "libopus -O3 codes bit-identically to -O2 ($(stat -c %s "$work/coded-o3") bytes of packets and decoded audio)"
else
    echo "libopus -O3 and -O2 differ: $(cmp "$work/coded-o2" "$work/coded-o3" | head -n 1)" >&2
    exit 1
fi
