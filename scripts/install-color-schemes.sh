#!/usr/bin/env bash
# Copies the shipped colour schemes (resources/ColorSchemes/*.xml) into the
# ColorSchemes folder of the per-user data folder, where the editor's settings
# list them. A scheme already there is never overwritten: it may be the user's
# own edit.
set -euo pipefail

repo=$(cd "$(dirname "$0")/.." && pwd)
# The plug-in's own rule: a relative XDG_CONFIG_HOME is ignored.
config_home=${XDG_CONFIG_HOME:-}
case "$config_home" in
    /?*) ;;
    *) config_home="$HOME/.config" ;;
esac
data_folder="$config_home/Havelund/com.havelund.quorlin"
target="$data_folder/ColorSchemes"

mkdir -p "$target"
for scheme in "$repo"/resources/ColorSchemes/*.xml; do
    destination="$target/$(basename "$scheme")"
    if [ -e "$destination" ]; then
        echo "kept $destination"
    else
        cp "$scheme" "$destination"
        echo "installed $destination"
    fi
done
