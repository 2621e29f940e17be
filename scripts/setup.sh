#!/usr/bin/env bash
# Prepares a fresh Debian machine: the packages, then the custom-mode libopus.
# Arguments name optional package groups for scripts/install-deps.sh.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
bash "$here/install-deps.sh" "$@"
bash "$here/build-opus.sh"
