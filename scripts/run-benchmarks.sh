#!/usr/bin/env bash
# Builds the benchmark programs (Release) and runs every benchmark in them: the
# one linked with the plug-in's library, then the one that loads the built
# bundles through JUCE's hosting classes. A
# first argument that is not a flag is a regular expression choosing the
# benchmarks to run; any other argument is passed on to Google Benchmark,
# e.g. --benchmark_filter=Codec or --benchmark_repetitions=5.
#
# Usage: scripts/run-benchmarks.sh [REGEX] [--benchmark_filter=REGEX] [more benchmark flags]
#   scripts/run-benchmarks.sh                      # everything
#   scripts/run-benchmarks.sh 'RealFFT|RawFFTW'    # the FFT comparison only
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
    cmake --build "$build_dir" --target quorlin_benchmarks quorlin_host_benchmarks -j"$(nproc)"

args=("$@")
if [ $# -gt 0 ] && [[ "$1" != -* ]]; then
    args=(--benchmark_filter="$1" "${@:2}")
fi

# The editor benchmarks need an X display, as any JUCE GUI code does; without
# one they run on a virtual display.
display=()
if [ -z "${DISPLAY:-}" ] && command -v xvfb-run >/dev/null; then
    display=(bash "$repo/scripts/virtual-display.sh")
fi

host_program=$(find "$build_dir/benchmarks" -type f -name quorlin_host_benchmarks -perm -u+x | head -n 1)

for program in "$build_dir/benchmarks/quorlin_benchmarks" "$host_program"; do
    HOME="$bench_home" XDG_CONFIG_HOME="$bench_home/.config" \
        "${display[@]}" "$program" "${args[@]}"
done
