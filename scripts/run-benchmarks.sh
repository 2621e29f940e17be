#!/usr/bin/env bash
# Builds the benchmark program in Release and runs every benchmark in it, or
# only those matching a regular expression.
#
# Usage: scripts/run-benchmarks.sh [filter-regex] [extra Google Benchmark flags...]
#   scripts/run-benchmarks.sh                 # everything
#   scripts/run-benchmarks.sh 'RealFFT|RawFFTW'
set -euo pipefail

repo=$(cd "$(dirname "$0")/.." && pwd)
build_dir="$repo/build"

build_home=$(mktemp -d /tmp/quorlin-build-home-XXXXXX)
trap 'rm -rf "$build_home"' EXIT

if [ ! -f "$build_dir/CMakeCache.txt" ]; then
    HOME="$build_home" XDG_CONFIG_HOME="$build_home/.config" \
        cmake -S "$repo" -B "$build_dir" -DCMAKE_BUILD_TYPE=Release
fi

HOME="$build_home" XDG_CONFIG_HOME="$build_home/.config" \
    cmake --build "$build_dir" --target quorlin_benchmarks -j"${QUORLIN_BUILD_JOBS:-4}"

filter=()
if [ $# -gt 0 ]; then
    filter=(--benchmark_filter="$1")
    shift
fi

HOME="$build_home" XDG_CONFIG_HOME="$build_home/.config" \
    "$build_dir/benchmarks/quorlin_benchmarks" "${filter[@]}" "$@"
