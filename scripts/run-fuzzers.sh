#!/usr/bin/env bash
# Builds the fuzz harnesses (tests/fuzz) with clang, libFuzzer,
# AddressSanitizer and UndefinedBehaviorSanitizer, then runs each of them for
# the given time, a few at once (one core each; QUORLIN_FUZZ_PARALLEL, default
# 3, as the machine is shared). Each harness starts from its
# committed seeds (tests/fuzz/corpus/<harness>: real files and the inputs of
# faults found before) and grows a working corpus in the build folder.
# Inputs reach a few hundred KB from the start, as outside files that take
# time growing faster than their size show only at such sizes. An input that
# crashes, overflows, trips a check (a harness's time limit on one read, or
# its written form not reading back), or runs longer than 10 s is a finding:
# it is kept as <build>/findings/<harness>/crash-* (or timeout-*), and the
# script fails.
#
# Needs Debian's clang (clang-14 and libclang-rt-14-dev hold libFuzzer and
# the sanitizers); scripts/install-deps.sh does not install them, as the
# regular build and tests do not need them.
#
# Usage: scripts/run-fuzzers.sh [seconds per harness, default 60] [build dir]
#        QUORLIN_FUZZ_HARNESSES="state preset" picks some of the seven;
#        QUORLIN_FUZZ_NO_BUILD=1 runs the harnesses as they are built already
#        (while another build of the same folder is under way).
set -euo pipefail

repo=$(cd "$(dirname "$0")/.." && pwd)
seconds=${1:-60}
build_dir=${2:-"$repo/build-fuzz"}
read -r -a harnesses <<< "${QUORLIN_FUZZ_HARNESSES:-state preset settings colorscheme folderscan vst3 lv2}"
parallel=${QUORLIN_FUZZ_PARALLEL:-3}

# JUCE's LV2 step runs the plug-in's constructor to write the bundle's
# files: keep it out of the real user's folders.
build_home=$(mktemp -d /tmp/quorlin-fuzz-build-home-XXXXXX)
trap 'rm -rf "$build_home"' EXIT

if [ -z "${QUORLIN_FUZZ_NO_BUILD:-}" ]; then
    HOME="$build_home" XDG_CONFIG_HOME="$build_home/.config" \
        cmake -S "$repo" -B "$build_dir" -DCMAKE_BUILD_TYPE=Release \
              -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ \
              -DQUORLIN_FUZZ=ON -DQUORLIN_BUILD_TESTS=OFF -DQUORLIN_BUILD_BENCHMARKS=OFF
    HOME="$build_home" XDG_CONFIG_HOME="$build_home/.config" \
        cmake --build "$build_dir" -j"${QUORLIN_BUILD_JOBS:-$(nproc)}" \
              --target "${harnesses[@]/#/quorlin_fuzz_}"
fi

run_harness() {
    local harness=$1
    local corpus="$build_dir/corpus/$harness"
    local findings="$build_dir/findings/$harness"
    mkdir -p "$corpus" "$findings"

    # Memory leaks at exit are JUCE's singletons, not findings. The wrapper
    # harnesses host the bundles, whose JUCE code may open the X display.
    local start=$SECONDS status=0
    ASAN_OPTIONS=detect_leaks=0 UBSAN_OPTIONS=print_stacktrace=1 \
        xvfb-run -a "$build_dir/tests/fuzz/quorlin_fuzz_$harness" \
        -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 -max_len=400000 -len_control=0 \
        -print_final_stats=1 -artifact_prefix="$findings/" \
        "$corpus" "$repo/tests/fuzz/corpus/$harness" \
        > "$build_dir/fuzz-$harness.log" 2>&1 || status=$?
    echo "$((SECONDS - start)) $status" > "$build_dir/fuzz-$harness.result"
}

for harness in "${harnesses[@]}"; do
    rm -f "$build_dir/fuzz-$harness.result"
done

for harness in "${harnesses[@]}"; do
    while [ "$(jobs -rp | wc -l)" -ge "$parallel" ]; do
        wait -n || true
    done
    run_harness "$harness" &
done
wait

failed=0
for harness in "${harnesses[@]}"; do
    read -r ran status < "$build_dir/fuzz-$harness.result" || { ran="?"; status=1; }
    if [ "$status" -ne 0 ]; then
        failed=1
    fi

    log="$build_dir/fuzz-$harness.log"
    execs=$(grep -E '^stat::number_of_executed_units' "$log" | awk '{ print $2 }' || true)
    coverage=$(grep -E '^#[0-9]+.*(DONE|pulse|NEW|REDUCE).*cov:' "$log" | tail -n 1 | sed -E 's/.*cov: ([0-9]+) ft: ([0-9]+) corp: ([0-9]+).*/edges \1, features \2, corpus \3/' || true)
    found=$(find "$build_dir/findings/$harness" -type f | wc -l)
    echo "$harness: ${execs:-?} runs in ${ran} s (of up to ${seconds} s), ${coverage:-no coverage line}, findings: $found (log: $log)"

    if [ "$found" -gt 0 ]; then
        failed=1
    fi
done

exit $failed
