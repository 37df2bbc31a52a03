#!/usr/bin/env bash
# A real VST3 host's scanner on the bundle: Debian's Ardour 7 must find
# "Ostrel" by Tarnwick, stereo in and out. Skipped (77) without Ardour.
set -uo pipefail
bundle=$1
scanner=/usr/lib/ardour7/ardour-vst3-scanner
if [ ! -x "$scanner" ]; then
    echo "SKIPPED: Ardour's VST3 scanner is not installed (scripts/install-deps installs ardour)"
    exit 77
fi
cache=$(mktemp -d)
trap 'rm -rf "$cache"' EXIT
out=$(XDG_CACHE_HOME="$cache" LD_LIBRARY_PATH=/usr/lib/ardour7 "$scanner" -f "$bundle" 2>&1)
echo "$out"
echo "$out" | grep -q "Found Plugin: Ostrel" || { echo "the scanner did not find Ostrel"; exit 1; }
info=$(cat "$cache"/ardour7/vst/*.v3i)
echo "$info" | grep -o '<VST3Info[^>]*>'
echo "$info" | grep -q 'name="Ostrel" vendor="Tarnwick"' &&
    echo "$info" | grep -q 'n_inputs="2" n_outputs="2"' || { echo "unexpected scan result"; exit 1; }
