#!/usr/bin/env bash
# Configures and builds everything (plug-in formats, tests, benchmarks) in
# build/. JUCE's LV2 step runs the plug-in's constructor once; it runs with a
# throw-away HOME so nothing lands in the real user's settings.
#
# Usage: scripts/build.sh [build-dir]
set -euo pipefail

repo=$(cd "$(dirname "$0")/.." && pwd)
build_dir=${1:-"$repo/build"}

build_home=$(mktemp -d /tmp/quorlin-build-home-XXXXXX)
trap 'rm -rf "$build_home"' EXIT

HOME="$build_home" XDG_CONFIG_HOME="$build_home/.config" \
    cmake -S "$repo" -B "$build_dir" -DCMAKE_BUILD_TYPE=Release
HOME="$build_home" XDG_CONFIG_HOME="$build_home/.config" \
    cmake --build "$build_dir" -j"$(nproc)"
