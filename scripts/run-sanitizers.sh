#!/usr/bin/env bash
# Checking builds, run by hand (they take long; CI does not run them):
#  1. ThreadSanitizer over the plug-in: the built VST3 and LV2 driven by the
#     concurrent host-call test. A race whose innermost frame is the project's
#     own code fails the run; known reports inside JUCE's wrappers and hosting
#     classes are suppressed by scripts/tsan-suppressions.txt, each with its reason.
#  2. AddressSanitizer with UndefinedBehaviorSanitizer over the whole suite.
#  3. scripts/run-fuzzers.sh, when present.
#
# Usage: scripts/run-sanitizers.sh [thread|address|all]   (default: all)
# Build folders: build-tsan/ and build-asan/ beside build/.
set -euo pipefail

repo=$(cd "$(dirname "$0")/.." && pwd)
which=${1:-all}
jobs=${QUORLIN_JOBS:-4}

work_home=$(mktemp -d /tmp/quorlin-sanitizer-home-XXXXXX)
trap 'rm -rf "$work_home"' EXIT
export HOME="$work_home" XDG_CONFIG_HOME="$work_home/.config"

# configure_and_build <dir> <sanitizer> [target...]
configure_and_build() {
    local dir=$1 sanitizer=$2; shift 2
    cmake -S "$repo" -B "$dir" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DQUORLIN_SANITIZER="$sanitizer" \
        -DQUORLIN_BUILD_BENCHMARKS=OFF
    if [[ $# -gt 0 ]]; then
        for target in "$@"; do cmake --build "$dir" -j"$jobs" --target "$target"; done
    else
        cmake --build "$dir" -j"$jobs"
    fi
}

# The innermost frame of each report's first stack, past the sanitizer's own
# interceptors (operator delete, memcpy and their kin report for their caller).
# Frames of the LV2 module come unsymbolized from TSan; addr2line names them.
# Prints how many of those frames are the project's own code.
count_project_races() {
    local logs=$1 dir=$2 count=0 lv2_module
    lv2_module=$(find "$dir" -path '*Quorlin.lv2/libQuorlin.so' | head -1)
    while read -r frame; do
        local where=$frame
        if [[ -n "$lv2_module" && "$frame" =~ libQuorlin\.so\+(0x[0-9a-f]+) ]]; then
            where=$(addr2line -f -C -i -e "$lv2_module" "${BASH_REMATCH[1]}" | head -2 | tr '\n' ' ')
        fi
        # Frames without a source line still name the project's classes.
        [[ "$where" =~ (^|[#0-9 ]|thunk\ to\ )(hvk::|Quorlin[A-Z]|quorlin::) ]] && where="$repo/framework/ $where"
        if [[ "$where" == *"$repo/framework/"* || "$where" == *"$repo/product/"* || "$where" == *" ../framework/"* || "$where" == *" ../product/"* || "$where" == "../framework/"* || "$where" == "../product/"* ]]; then
            count=$((count + 1))
            echo "project frame on top: $frame -> $where" >&2
        fi
    done < <(cat "$logs"/tsan.* 2>/dev/null | awk '
        /^WARNING: ThreadSanitizer/ { inReport = 1; next }
        inReport && /^ +#[0-9]+ / {
            if ($0 ~ /libsanitizer|libtsan/) next
            print; inReport = 0
        }')
    echo "$count"
}

run_thread_sanitizer() {
    local dir="$repo/build-tsan" logs="$repo/build-tsan/tsan-logs"
    configure_and_build "$dir" thread quorlin_host_tests
    rm -rf "$logs" && mkdir -p "$logs"

    # The plug-in runs inside the host test's process, so its reports land in
    # that process's log. second_deadlock_stack shows both sides of a lock
    # order report; nothing halts, so every report of a run is seen.
    (cd "$dir" && TSAN_OPTIONS="suppressions=$repo/scripts/tsan-suppressions.txt log_path=$logs/tsan halt_on_error=0 second_deadlock_stack=1 history_size=4" \
        xvfb-run -a ctest -R 'ConcurrentHostCalls|ParameterChangesFromAnotherThread' --output-on-failure --timeout 1800) || status=$?

    local reports project_reports
    reports=$(cat "$logs"/tsan.* 2>/dev/null | grep -c '^WARNING: ThreadSanitizer' || true)
    project_reports=$(count_project_races "$logs" "$dir")

    echo "ThreadSanitizer: $reports unsuppressed report(s), $project_reports with a project frame on top (logs: $logs)"
    if [[ "${status:-0}" != 0 || "$project_reports" != 0 ]]; then
        echo "ThreadSanitizer run FAILED" >&2
        return 1
    fi
}

run_address_sanitizer() {
    local dir="$repo/build-asan"
    configure_and_build "$dir" address

    # JUCE keeps its singletons until exit; leaks are not what this run is for.
    (cd "$dir" && ASAN_OPTIONS="detect_leaks=0:abort_on_error=1" UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1" \
        xvfb-run -a ctest --output-on-failure -j"$jobs" --timeout 1800)
}

case "$which" in
    thread) run_thread_sanitizer ;;
    address) run_address_sanitizer ;;
    all)
        run_thread_sanitizer
        run_address_sanitizer
        if [[ -x "$repo/scripts/run-fuzzers.sh" || -f "$repo/scripts/run-fuzzers.sh" ]]; then
            bash "$repo/scripts/run-fuzzers.sh"
        fi
        ;;
    *) echo "usage: $0 [thread|address|all]" >&2; exit 2 ;;
esac
