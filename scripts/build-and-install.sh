#!/usr/bin/env bash
# From a fresh clone: installs the dependencies, builds, and installs the
# plug-in for the current user (LV2 into ~/.lv2, VST3 into ~/.vst3, the
# Standalone application into ~/.local/bin).
set -euo pipefail

repo=$(cd "$(dirname "$0")/.." && pwd)
bash "$repo/scripts/setup.sh"
bash "$repo/scripts/build.sh"

artefacts="$repo/build/Quorlin_artefacts/Release"

install_bundle() {
    local source=$1 target_dir=$2
    mkdir -p "$target_dir"
    rm -rf "$target_dir/$(basename "$source")"
    cp -R "$source" "$target_dir/"
    echo "installed $target_dir/$(basename "$source")"
}

install_bundle "$artefacts/LV2/Quorlin.lv2" "$HOME/.lv2"
install_bundle "$artefacts/VST3/Quorlin.vst3" "$HOME/.vst3"
install_bundle "$artefacts/Standalone/Quorlin" "$HOME/.local/bin"
bash "$repo/scripts/install-color-schemes.sh"
