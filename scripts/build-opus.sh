#!/usr/bin/env bash
# Builds libopus as a static library with custom modes, from Debian's own
# source package. The system library is built with hardening checks that
# abort the decoder on custom modes at 44.1 kHz, so the plug-in links this one.
#
# It is built at -O3: configure's default is -O2, and the codec is most of
# the plug-in's cost. OPUS_CFLAGS overrides the flags, e.g. to compare builds;
# OPUS_JOBS limits the parallel compile jobs (default: one per core).
#
# Usage: scripts/build-opus.sh [prefix]   (default: <repo>/.deps/opus)
set -euo pipefail

repo=$(cd "$(dirname "$0")/.." && pwd)
prefix=${1:-"$repo/.deps/opus"}
work="$repo/.deps/opus-src"

if [ -f "$prefix/lib/libopus.a" ] && [ -f "$prefix/include/opus/opus_custom.h" ]; then
    exit 0
fi

rm -rf "$work"
mkdir -p "$work/lists/partial" "$work/parts"

# A deb-src entry derived from the machine's own Debian entry, in a private
# sources list so the machine's apt configuration is left as it is.
if ls /etc/apt/sources.list.d/*.sources >/dev/null 2>&1; then
    sed -e 's/^Types:.*/Types: deb-src/' /etc/apt/sources.list.d/*.sources > "$work/parts/src.sources"
fi
if [ -f /etc/apt/sources.list ]; then
    grep -E '^deb ' /etc/apt/sources.list | sed -e 's/^deb /deb-src /' > "$work/src.list" || true
fi
touch "$work/src.list"

apt_opts=(-o "Dir::Etc::SourceList=$work/src.list"
          -o "Dir::Etc::SourceParts=$work/parts"
          -o "Dir::State::Lists=$work/lists")

apt-get "${apt_opts[@]}" update -q >/dev/null
(cd "$work" && apt-get "${apt_opts[@]}" source --download-only opus >/dev/null 2>&1)

tarball=$(ls "$work"/opus_*.orig.tar.* | head -n 1)
mkdir -p "$work/src"
tar -xf "$tarball" -C "$work/src" --strip-components=1

(cd "$work/src" &&
 CFLAGS="${OPUS_CFLAGS:--O3 -g}" ./configure --prefix="$prefix" --enable-custom-modes --disable-hardening \
             --disable-shared --with-pic --disable-doc --disable-extra-programs >/dev/null &&
 make -j"${OPUS_JOBS:-$(nproc)}" >/dev/null 2>"$work/build.log" &&
 make install >/dev/null 2>>"$work/build.log") || { cat "$work/build.log" >&2; exit 1; }

rm -rf "$work"
echo "libopus with custom modes installed in $prefix"
