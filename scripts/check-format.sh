#!/usr/bin/env bash
# Checks that every C and C++ file of the project is laid out as the root's
# .clang-format says, with Debian's clang-format 14 (other versions lay some
# constructs out differently). Lists the files that differ and fails when
# there are any. With --fix it rewrites them in place instead.
#
# Usage: scripts/check-format.sh [--fix]
set -euo pipefail

repo=$(cd "$(dirname "$0")/.." && pwd)
cd "$repo"

formatter=${CLANG_FORMAT:-clang-format-14}
if ! command -v "$formatter" > /dev/null; then
    echo "check-format: $formatter not found (Debian package clang-format-14; scripts/install-deps.sh installs it)" >&2
    exit 2
fi

# The project's own files: the build folder and fetched dependencies are not.
if git rev-parse --is-inside-work-tree > /dev/null 2>&1; then
    mapfile -t files < <(git ls-files -- '*.c' '*.cpp' '*.h')
else
    mapfile -t files < <(find framework product tests benchmarks scripts -name '*.c' -o -name '*.cpp' -o -name '*.h' | sort)
fi

if [ "${1:-}" = "--fix" ]; then
    printf '%s\0' "${files[@]}" | xargs -0 -P "$(nproc)" -n 16 "$formatter" -i --style=file
    exit 0
fi

export formatter
mapfile -t differing < <(printf '%s\0' "${files[@]}" \
    | xargs -0 -P "$(nproc)" -n 16 sh -c 'for f; do "$formatter" --style=file "$f" | cmp -s "$f" - || echo "$f"; done' sh \
    | sort)

if [ ${#differing[@]} -gt 0 ]; then
    printf '%s\n' "${differing[@]}"
    echo "check-format: ${#differing[@]} of ${#files[@]} files differ from .clang-format; scripts/check-format.sh --fix rewrites them" >&2
    exit 1
fi

echo "check-format: ${#files[@]} files follow .clang-format"
