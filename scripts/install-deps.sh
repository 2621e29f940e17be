#!/usr/bin/env bash
# Installs everything the build, the tests and the benchmarks need, from
# Debian's own packages. Safe to run again: apt skips what is already there.
#
# Usage: scripts/install-deps.sh [fuzz]
#   fuzz: also clang and the runtime that holds libFuzzer and the sanitizers,
#   for scripts/run-fuzzers.sh; the regular build and tests do without them.
set -euo pipefail

packages=(
    build-essential cmake pkg-config dpkg-dev
    juce-modules-source
    libasound2-dev libjack-jackd2-dev libfreetype-dev libfontconfig1-dev
    libx11-dev libxrandr-dev libxinerama-dev libxcursor-dev libxext-dev
    libxcomposite-dev libxtst-dev libgl-dev libcurl4-openssl-dev
    libflac-dev libvorbis-dev libogg-dev
    lv2-dev liblilv-dev libsuil-dev
    libspeexdsp-dev libboost-dev libfftw3-dev libcairo2-dev libexpat1-dev
    googletest libgtest-dev libgmock-dev libbenchmark-dev
    xvfb xauth poppler-utils valgrind
    # A small CJK font (1.6 MB): the tests of the editor's fallback to
    # installed fonts draw an ideograph with it, and skip where none is.
    fonts-wqy-microhei
    python3 jalv libqt5x11extras5 ardour jackd2 openbox xdotool x11-utils x11-apps
    clang-format-14
)

for group in "$@"; do
    case "$group" in
        fuzz) packages+=(clang libclang-rt-14-dev) ;;
        *) echo "install-deps: unknown package group '$group' (known: fuzz)" >&2; exit 2 ;;
    esac
done

missing=()
for p in "${packages[@]}"; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done

if [ ${#missing[@]} -gt 0 ]; then
    sudo_cmd=""
    [ "$(id -u)" -eq 0 ] || sudo_cmd="sudo"
    $sudo_cmd apt-get update -q
    DEBIAN_FRONTEND=noninteractive $sudo_cmd apt-get install -y -q --no-install-recommends "${missing[@]}"
fi
