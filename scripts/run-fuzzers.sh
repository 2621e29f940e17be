#!/usr/bin/env bash
# Builds the fuzz harnesses (tests/fuzz) with clang, libFuzzer,
# AddressSanitizer and UndefinedBehaviorSanitizer, then runs each of them for
# the given time, a few at once (one core each; QUORLIN_FUZZ_PARALLEL, default
# 3, as the machine is shared). Each harness starts from its
# committed seeds (tests/fuzz/corpus/<harness>: real files and the inputs of
# faults found before) and grows a working corpus in the build folder.
# Inputs reach a few hundred KB from the start, as outside files that take
# time growing faster than their size show only at such sizes.
#
# An input that crashes, overflows, trips a check (a harness's limit on the
# processor time of one read, or its written form not reading back), or runs
# longer than 30 s of wall-clock time (a hang: slowness is the harnesses'
# own check, which a busy machine does not stretch) is a finding. libFuzzer
# keeps it as <build>/findings/<harness>/crash-* (or timeout-*, oom-*) and
# stops; the harness is then started again for the time that is left, so
# one finding does not end the run. At the end the script lists this run's
# findings and fails when there are any. A harness whose run fails without
# keeping an input (it could not start), or whose seeds fail again on the
# same input, stops early and fails too.
#
# Sets up what it needs first, as scripts/run-tests.sh does: the packages
# (with Debian's clang and libclang-rt-14-dev, which hold libFuzzer and the
# sanitizers: scripts/install-deps.sh installs them only when asked, as the
# regular build does not need them) and the custom-mode libopus.
#
# Usage: scripts/run-fuzzers.sh [seconds per harness, default 60] [build dir]
#        QUORLIN_FUZZ_HARNESSES="state preset" picks some of the seven;
#        QUORLIN_FUZZ_NO_BUILD=1 runs the harnesses as they are built already
#        (while another build of the same folder is under way), without the
#        set-up and the build.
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
    bash "$repo/scripts/setup.sh" fuzz
    HOME="$build_home" XDG_CONFIG_HOME="$build_home/.config" \
        cmake -S "$repo" -B "$build_dir" -DCMAKE_BUILD_TYPE=Release \
              -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ \
              -DQUORLIN_FUZZ=ON -DQUORLIN_BUILD_TESTS=OFF -DQUORLIN_BUILD_BENCHMARKS=OFF
    HOME="$build_home" XDG_CONFIG_HOME="$build_home/.config" \
        cmake --build "$build_dir" -j"${QUORLIN_BUILD_JOBS:-$(nproc)}" \
              --target "${harnesses[@]/#/quorlin_fuzz_}"
fi

# Wall-clock seconds after which libFuzzer takes a run of one input for a hang.
hang_seconds=30

run_harness() {
    local harness=$1
    local corpus="$build_dir/corpus/$harness"
    local findings="$build_dir/findings/$harness"
    local log="$build_dir/fuzz-$harness.log"
    local started="$build_dir/fuzz-$harness.started"
    local marker="$build_dir/fuzz-$harness.marker"
    mkdir -p "$corpus" "$findings"
    : > "$log"
    touch "$started"

    # Memory leaks at exit are JUCE's singletons, not findings. The wrapper
    # harnesses host the bundles, whose JUCE code may open the X display.
    # Slow units are reported at the hang limit, where they time out anyway.
    local start=$SECONDS status=0 left runs=0 stopped=""
    while left=$((seconds - (SECONDS - start))); [ "$left" -gt 0 ]; do
        local earlier
        earlier=$(find "$findings" -maxdepth 1 -type f -newer "$started" -printf '%f\n')
        touch "$marker"
        status=0
        runs=$((runs + 1))
        echo "=== run $runs: $left s left" >> "$log"
        ASAN_OPTIONS=detect_leaks=0 UBSAN_OPTIONS=print_stacktrace=1 \
            bash "$repo/scripts/virtual-display.sh" "$build_dir/tests/fuzz/quorlin_fuzz_$harness" \
            -max_total_time="$left" -timeout="$hang_seconds" -report_slow_units="$hang_seconds" \
            -rss_limit_mb=2048 -max_len=400000 -len_control=0 \
            -print_final_stats=1 -artifact_prefix="$findings/" \
            "$corpus" "$repo/tests/fuzz/corpus/$harness" \
            >> "$log" 2>&1 || status=$?
        if [ "$status" -eq 0 ]; then
            break
        fi

        # A finding: libFuzzer kept the input and stopped. Go on with the
        # time left, unless nothing was kept (the harness did not get going)
        # or only inputs already kept in this run failed again (a seed that
        # fails on every start).
        local new repeated=1 name
        new=$(find "$findings" -maxdepth 1 -type f -newer "$marker" -printf '%f\n')
        if [ -z "$new" ]; then
            stopped="it failed (status $status) without keeping an input"
            break
        fi
        while read -r name; do
            grep -qxF "$name" <<< "$earlier" || repeated=0
        done <<< "$new"
        if [ "$repeated" -eq 1 ]; then
            stopped="the same input failed again: $new"
            break
        fi
    done
    rm -f "$marker"
    echo "$((SECONDS - start)) $runs $status ${stopped:-}" > "$build_dir/fuzz-$harness.result"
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
    read -r ran runs status stopped < "$build_dir/fuzz-$harness.result" || { ran="?"; runs="?"; status=1; stopped="no result"; }

    log="$build_dir/fuzz-$harness.log"
    execs=$(grep -E '^stat::number_of_executed_units' "$log" | awk '{ sum += $2 } END { if (NR > 0) print sum }' || true)
    coverage=$(grep -E '^#[0-9]+.*(DONE|pulse|NEW|REDUCE).*cov:' "$log" | tail -n 1 | sed -E 's/.*cov: ([0-9]+) ft: ([0-9]+) corp: ([0-9]+).*/edges \1, features \2, corpus \3/' || true)
    found=$(find "$build_dir/findings/$harness" -maxdepth 1 -type f -newer "$build_dir/fuzz-$harness.started" | sort)
    count=$(grep -c . <<< "$found" || true)
    echo "$harness: ${execs:-?} inputs in ${ran} s (of ${seconds} s, ${runs} start(s)), ${coverage:-no coverage line}, findings: $count (log: $log)"

    if [ -n "$stopped" ]; then
        echo "  stopped early: $stopped"
        failed=1
    fi
    if [ "$count" -gt 0 ]; then
        failed=1
        while read -r finding; do
            echo "  $finding"
        done <<< "$found"
        # What each run that stopped said: the sanitizer's summary or the
        # harness's own message before libFuzzer's report.
        grep -E '^SUMMARY: |took [0-9]+ ms of processor time' "$log" | sort | uniq -c | sed 's/^ */  /' || true
    fi
    rm -f "$build_dir/fuzz-$harness.started"
done

exit $failed
