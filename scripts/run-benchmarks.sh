#!/usr/bin/env bash
# Builds the benchmark program (Release) and runs every benchmark in it, or
# only those matching a regular expression. Other arguments are passed on to
# Google Benchmark.
#
# Usage: scripts/run-benchmarks.sh [filter-regex] [more benchmark flags...]
#   scripts/run-benchmarks.sh                                # everything
#   scripts/run-benchmarks.sh 'RealFFT|RawFFTW'
#   scripts/run-benchmarks.sh --benchmark_filter=Codec --benchmark_repetitions=5
# QUORLIN_BUILD_JOBS sets the build's parallel jobs (4 by default).
set -euo pipefail

repo=$(cd "$(dirname "$0")/.." && pwd)
build_dir="$repo/build"

bench_home=$(mktemp -d /tmp/quorlin-bench-home-XXXXXX)
trap 'rm -rf "$bench_home"' EXIT

if [ ! -f "$build_dir/CMakeCache.txt" ]; then
    HOME="$bench_home" XDG_CONFIG_HOME="$bench_home/.config" \
        cmake -S "$repo" -B "$build_dir" -DCMAKE_BUILD_TYPE=Release
fi

HOME="$bench_home" XDG_CONFIG_HOME="$bench_home/.config" \
    cmake --build "$build_dir" --target quorlin_benchmarks -j"${QUORLIN_BUILD_JOBS:-4}"

filter=()
if [ $# -gt 0 ] && [ "${1#-}" = "$1" ]; then
    filter=(--benchmark_filter="$1")
    shift
fi

HOME="$bench_home" XDG_CONFIG_HOME="$bench_home/.config" \
    "$build_dir/benchmarks/quorlin_benchmarks" "${filter[@]}" "$@"
