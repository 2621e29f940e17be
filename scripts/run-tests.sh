#!/usr/bin/env bash
# From a fresh clone: installs the dependencies, builds, and runs every test
# under a virtual X display. Each test program gives itself a temporary HOME.
set -euo pipefail

repo=$(cd "$(dirname "$0")/.." && pwd)
bash "$repo/scripts/setup.sh"
bash "$repo/scripts/build.sh"

test_home=$(mktemp -d /tmp/quorlin-test-home-XXXXXX)
trap 'rm -rf "$test_home"' EXIT

cd "$repo/build"
HOME="$test_home" XDG_CONFIG_HOME="$test_home/.config" \
    bash "$repo/scripts/virtual-display.sh" ctest --output-on-failure -j"$(nproc)" --timeout 600
