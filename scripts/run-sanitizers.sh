#!/usr/bin/env bash
# Checking builds. CI runs the first at a short length (.ci/run); the rest,
# and longer stress runs, are run by hand:
#  1. ThreadSanitizer over the plug-in: the built VST3 and LV2 driven by the
#     concurrent host-call stress. Every report with a frame of the project's
#     own code anywhere in its stacks fails the run unless an entry of
#     scripts/tsan-suppressions.txt (each with its reason, JUCE file and line)
#     covers it; the JUCE-only rest is listed by count. Environment:
#     QUORLIN_TSAN_RUNS (runs of each test), QUORLIN_STRESS_SECONDS (length
#     of each), QUORLIN_TSAN_TESTS (a ctest regex), QUORLIN_JOBS.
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

# Reads the ThreadSanitizer logs under <logs> and sorts what TSan printed.
# A report counts as the project's when a frame of the plug-in's own code
# (framework/, product/) is anywhere in one of its access stacks (the stacks
# of the racing accesses or of the locks taken; not where the memory or a
# mutex or thread was created). The test programs stand in for the host: their
# frames (tests/, quorlin::test) do not count. Frames TSan could not name (it
# loses track of the LV2 bundle's module as JUCE's LV2 host loads and unloads
# instances) are named with addr2line, inlined callers included, and the
# entries of <suppressions> are matched against the named frames as TSan
# would (race: any frame, race_top: the top frame of an access stack), so a
# suppression covers a report whether or not TSan could name its frames.
# Prints each uncovered project report on stderr, the covered ones and the
# JUCE-only ones by count, and on stdout "<reports> <project, uncovered>
# <project, covered> <JUCE-only>".
classify_tsan_reports() {
    local logs=$1 dir=$2 suppressions=$3 work
    work=$(mktemp -d)
    find "$logs" -type f -name 'tsan.*' -print0 | sort -z | xargs -0 -r awk '
        FNR == 1 { report = 0; inReport = 0 }
        /^WARNING: ThreadSanitizer/ { ++report; inReport = 1; stack = 0; counted = 0; print FILENAME ":" report "\t@warning " $0; next }
        /^SUMMARY: ThreadSanitizer/ { if (inReport) print FILENAME ":" report "\t@summary " $0; inReport = 0; next }
        inReport && /^  [^ ]/ {
            ++stack
            counted = ! ($0 ~ /^  (Location is|As if synchronized)/ || $0 ~ /created (at|by .*at):$/ || $0 ~ /already destroyed/)
            next
        }
        inReport && counted && /^ +#[0-9]+ / { print FILENAME ":" report "\t" stack "\t" $0 }
    ' > "$work/frames" || true

    # module+address -> what addr2line says of it, on one line
    : > "$work/symbols"
    grep -oE '\([^() ]+\.so\+0x[0-9a-f]+\)' "$work/frames" | sort -u | tr -d '()' > "$work/addresses" || true
    local module file
    for module in $(sed 's/+0x.*//' "$work/addresses" | sort -u); do
        file=$module
        [[ -f "$file" ]] || file=$(find "$dir" -name "$(basename "$module")" -type f | head -1)
        [[ -n "$file" ]] || continue
        grep -F "$module+" "$work/addresses" | sed 's/.*+//' |
            addr2line -a -f -C -i -e "$file" |
            awk -v m="$module" '/^0x/ { if (key != "") print key "\t" text; key = m "+0x" substr($0, 3); sub(/\+0x0+/, "+0x", key); text = ""; next }
                                { text = text " | " $0 }
                                END { if (key != "") print key "\t" text }' >> "$work/symbols"
    done

    grep -E '^(race|race_top|mutex|deadlock|thread|signal|called_from_lib):' "$suppressions" > "$work/suppressions" || true

    awk -F '\t' -v symbolsFile="$work/symbols" -v suppressionsFile="$work/suppressions" '
        BEGIN {
            while ((getline line < symbolsFile) > 0) { split (line, kv, "\t"); named[kv[1]] = kv[2] }
            while ((getline line < suppressionsFile) > 0) {
                kind = line; sub (/:.*/, "", kind)
                pattern = line; sub (/^[^:]*:/, "", pattern)
                regex = pattern; gsub (/[][.+?(){}|\\]/, "\\\\&", regex); gsub (/\*/, ".*", regex)
                ++numSuppressions; suppressionKind[numSuppressions] = kind; suppressionRegex[numSuppressions] = regex; suppressionName[numSuppressions] = line
            }
        }
        function isProject (text,   t) {
            t = text
            gsub (/tests\/(framework|product)\//, "", t)
            gsub (/quorlin::test::/, "", t)
            return t ~ /(^|[ \/])(framework|product)\/(core|dsp|gui|platform|processor|editor)\// \
                || t ~ /(^|[ (&*:<,|])(hvk::|quorlin::|Quorlin[A-Z][A-Za-z]*::)/
        }
        function coveringSuppression (frame, isTop,   i) {
            for (i = 1; i <= numSuppressions; ++i) {
                if (suppressionKind[i] == "race_top" && ! isTop) continue
                if (suppressionKind[i] != "race" && suppressionKind[i] != "race_top") continue
                if (frame ~ suppressionRegex[i]) return i
            }
            return 0
        }
        {
            key = $1
            if (!(key in seen)) { seen[key] = 1; order[++n] = key }
            if ($2 ~ /^@summary /) { summary[key] = substr ($2, 10); next }
            if ($2 ~ /^@warning /) next
            frame = $3
            sub (/[ \t]+$/, "", frame)
            if (match (frame, /\([^() ]+\.so\+0x[0-9a-f]+\)/)) {
                address = substr (frame, RSTART + 1, RLENGTH - 2)
                if (address in named) {
                    # For race_top only the innermost of the inlined functions counts.
                    innermost = named[address]; sub (/^ \| /, "", innermost)
                    split (innermost, parts, / \| /)
                    topFrame = frame " = " parts[1] " " parts[2]
                    frame = frame " =" named[address]
                } else topFrame = frame
            } else topFrame = frame
            isTop = frame ~ /^ +#0 /
            if (!(key in project) && isProject(frame)) project[key] = frame
            if (!(key in covered)) {
                s = coveringSuppression(frame, 0)
                if (! s && isTop) s = coveringSuppression(topFrame, 1)
                if (s) covered[key] = s
            }
        }
        END {
            uncovered = 0; coveredProject = 0; juceOnly = 0
            for (i = 1; i <= n; ++i) {
                key = order[i]
                where = summary[key]; sub (/^SUMMARY: ThreadSanitizer: /, "", where)
                if ((key in project) && (key in covered)) {
                    ++coveredProject; coverCount[suppressionName[covered[key]]]++
                } else if (key in project) {
                    ++uncovered
                    printf "  project frame, no suppression: %s\n      in: %s\n      (%s)\n", where, project[key], key > "/dev/stderr"
                } else {
                    ++juceOnly
                    juceCount[where]++
                }
            }
            for (s in coverCount) printf "  project frame, covered %d x by %s\n", coverCount[s], s > "/dev/stderr"
            for (where in juceCount) printf "  JUCE only, %d x %s\n", juceCount[where], where > "/dev/stderr"
            print n, uncovered, coveredProject, juceOnly
        }' "$work/frames"
    rm -rf "$work"
}

# Sums the "Matched N suppressions" lists TSan prints at exit, per entry.
list_matched_suppressions() {
    find "$1" -type f -name 'tsan.*' -print0 | xargs -0 -r awk '
        /^ThreadSanitizer: Matched [0-9]+ suppressions/ { inList = 1; next }
        inList && /^ *[0-9]+ [a-z_]+:/ { count[$2] += $1; next }
        { inList = 0 }
        END { for (s in count) printf "  suppressed %d x %s\n", count[s], s }' | sort -k2,2nr
}

# One ctest run of a test under TSan, its log in its own folder, stopped by
# CTest after <timeout> seconds. Prints "<seconds> <crashed or hung 0|1>
# <failed 0|1>".
run_one_tsan_test() {
    local dir=$1 name=$2 logdir=$3 suppressions=$4 timeout=$5 out start end status=0 crashed=0
    mkdir -p "$logdir"
    start=$(date +%s)
    # Reports are counted from the logs: the exit status stays the test's own.
    # The test runs in a session of its own, ended afterwards: a child that
    # JUCE forks for a desktop query can deadlock inside TSan's allocator
    # before it execs, and would spin on after the test has passed.
    out=$(cd "$dir" && GTEST_OUTPUT="xml:$logdir/" TSAN_OPTIONS="suppressions=$suppressions log_path=$logdir/tsan exitcode=0 halt_on_error=0 second_deadlock_stack=1 history_size=4 print_suppressions=1" \
        setsid --wait bash -c 'echo $$ > "$1/session"; shift; exec "$@"' - "$logdir" \
        bash "$repo/scripts/virtual-display.sh" ctest -R "^$(printf '%s' "$name" | sed 's/[][\.*^$+?(){}|]/\\&/g')( |\$)" --output-on-failure --timeout "$timeout" 2>&1) || status=$?
    pkill -KILL -s "$(cat "$logdir/session")" 2> /dev/null || true
    grep -q 'No tests were found' <<< "$out" && status=1
    end=$(date +%s)
    printf '%s\n' "$out" > "$logdir/ctest.txt"
    grep -qE 'Exception|Subprocess aborted|Child aborted|SEGV|Timeout' <<< "$out" && crashed=1
    echo "$((end - start)) $crashed $([[ $status != 0 ]] && echo 1 || echo 0)"
}

# How far each stress test came before its deadline, from the properties it
# recorded in its GoogleTest XML output: "<suite>.<test>: <what>=<count> ...".
list_stress_progress() {
    find "$1" -type f -name '*.xml' -print0 | sort -z | xargs -0 -r awk '
        /<testcase / {
            match ($0, / name="[^"]*"/); test = substr ($0, RSTART + 7, RLENGTH - 8)
            match ($0, /classname="[^"]*"/); test = substr ($0, RSTART + 11, RLENGTH - 12) "." test; counts = ""
        }
        /<property / {
            match ($0, /name="[^"]*"/); what = substr ($0, RSTART + 6, RLENGTH - 7)
            match ($0, /value="[^"]*"/); counts = counts " " what "=" substr ($0, RSTART + 7, RLENGTH - 8)
        }
        /<\/testcase>/ { if (counts != "") printf "  %s:%s\n", test, counts }'
}

# The concurrent host-call stress under ThreadSanitizer, through the built
# VST3 and LV2. QUORLIN_TSAN_RUNS runs (default 1) of every stress test,
# QUORLIN_STRESS_SECONDS long each (default: the suite's own short lengths),
# at most $jobs tests at a time. Each test ends at its own deadline; CTest
# stops one that overruns it by more than a small multiple, so a stalled
# run ends as a failure instead of holding CI until its own limit. Fails on a crash, a failed test, and on every
# report with a project frame anywhere in its stacks that no entry of
# scripts/tsan-suppressions.txt covers; lists the JUCE-only ones by count.
run_thread_sanitizer() {
    local dir="$repo/build-tsan" logs="$repo/build-tsan/tsan-logs" runs=${QUORLIN_TSAN_RUNS:-1}
    configure_and_build "$dir" thread quorlin_host_tests
    rm -rf "$logs" && mkdir -p "$logs"
    export QUORLIN_STRESS_SECONDS=${QUORLIN_STRESS_SECONDS:-}

    local suppressions="$repo/scripts/tsan-suppressions.txt"

    # The longest a stress test keeps going: the stretched length, or in the
    # suite's lengths the cap of the one counted in events. On two cores an
    # editor round under TSan takes half a minute and a test ends with the
    # round its deadline falls in, so the timeout leaves room for that.
    local length=${QUORLIN_STRESS_SECONDS:-120} timeout
    timeout=$((4 * ${length%.*} + 60))

    local -a tests
    mapfile -t tests < <(cd "$dir" && ctest -N -R "${QUORLIN_TSAN_TESTS:-ConcurrentHostCalls|ParameterChangesFromAnotherThread}" |
        sed -nE 's/^ *Test +#[0-9]+: ([^ ]+).*/\1/p')

    local run name failures=0
    for run in $(seq 1 "$runs"); do
        for name in "${tests[@]}"; do
            while (( $(jobs -rp | wc -l) >= jobs )); do wait -n || true; done
            (
                result=$(run_one_tsan_test "$dir" "$name" "$logs/run$run/${name//\//_}" "$suppressions" "$timeout")
                echo "run $run  $name  $result" >> "$logs/runs.txt"
            ) &
        done
    done
    wait

    echo "ThreadSanitizer stress: runs (seconds crashed-or-hung failed), each stopped by CTest after $timeout s:"
    sort -k3,3 -k2,2n "$logs/runs.txt" | sed 's/^/  /'
    echo "How far each came before its deadline:"
    list_stress_progress "$logs"
    failures=$(awk '$5 != 0 || $6 != 0' "$logs/runs.txt" | wc -l)

    local counts total project covered juce
    counts=$(classify_tsan_reports "$logs" "$dir" "$suppressions")
    read -r total project covered juce <<< "$counts"
    list_matched_suppressions "$logs"

    echo "ThreadSanitizer: $total report(s) printed: $project with a project frame and no suppression, $covered with a project frame covered by a suppression, $juce JUCE-only (logs: $logs)"
    if [[ "$failures" != 0 || "$project" != 0 ]]; then
        echo "ThreadSanitizer run FAILED ($failures test run(s) crashed or failed, $project report(s) with a project frame)" >&2
        return 1
    fi
}

run_address_sanitizer() {
    local dir="$repo/build-asan"
    configure_and_build "$dir" address

    # JUCE keeps its singletons until exit; leaks are not what this run is for.
    (cd "$dir" && ASAN_OPTIONS="detect_leaks=0:abort_on_error=1" UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1" \
        bash "$repo/scripts/virtual-display.sh" ctest --output-on-failure -j"$jobs" --timeout 1800)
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
