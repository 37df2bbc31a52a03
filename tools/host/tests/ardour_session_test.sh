#!/usr/bin/env bash
# Ostrel (VST3 or LV2) in a real DAW: a headless Ardour 7 session puts it on a
# stereo track, sets Drive and Ceiling, sees its latency, saves and reopens
# the session with the values intact; Ardour lists the factory presets (VST3:
# from the user's preset folder; LV2: from the bundle) and loading each sets
# the values the preset's .vstpreset file holds (one table makes both).
# Skipped (77) without Ardour.
#   ardour_session_test.sh VST3|LV2 BUNDLE VSTPRESET_FOLDER
set -uo pipefail
kind=$1
bundle=$2
presets=$3
here=$(cd "$(dirname "$0")" && pwd)
scanner=/usr/lib/ardour7/ardour-vst3-scanner
if [ ! -x "$scanner" ] || ! command -v ardour7-lua > /dev/null; then
    echo "SKIPPED: Ardour 7 is not installed (scripts/install-deps installs ardour)"
    exit 77
fi
home=$(mktemp -d)
trap 'rm -rf "$home"' EXIT
export HOME="$home" XDG_CACHE_HOME="$home/.cache" XDG_CONFIG_HOME="$home/.config"
case "$kind" in
VST3)
    name=Ostrel
    mkdir -p "$home/.vst3/presets/Tarnwick"
    cp -r "$bundle" "$home/.vst3/Ostrel.vst3"
    cp -r "$presets" "$home/.vst3/presets/Tarnwick/Ostrel"
    # Ardour's cache keeps a bundle only when its binary is older than the entry.
    find "$home/.vst3" -type f -exec touch -d "2 minutes ago" {} +
    LD_LIBRARY_PATH=/usr/lib/ardour7 "$scanner" -q -f "$home/.vst3/Ostrel.vst3"
    ;;
LV2)
    name=urn:tarnwick:ostrel
    mkdir -p "$home/.lv2"
    cp -r "$bundle" "$home/.lv2/Ostrel.lv2"
    export LV2_PATH="$home/.lv2"
    ;;
*)
    echo "usage: ardour_session_test.sh VST3|LV2 BUNDLE VSTPRESET_FOLDER"
    exit 2
    ;;
esac
names=()
for f in "$presets"/*.vstpreset; do names+=("$(basename "$f" .vstpreset)"); done
out=$(cd "$home" && timeout 300 ardour7-lua "$here/ardour_session.lua" "$home/session" "$kind" "$name" "${names[@]}" 2>&1)
results=$(printf '%s\n' "$out" | grep '^RESULT')
printf '%s\n' "$results"
expect() {
    printf '%s\n' "$results" | grep -qx "RESULT $1" || { echo "expected: RESULT $1"; echo "$out" | tail -20; exit 1; }
}
expect "loaded Ostrel parameters 6"
expect "drive 12.0"
expect "latency 37"
expect "reopened Ostrel drive 12.0 ceiling -1.0"
if [ "$kind" = LV2 ]; then
    # The session keeps the plug-in's own document through the state
    # extension, and the plug-in holds the values after reopening (its
    # document saved again then, with Ardour restoring its ports as well;
    # Ardour writes a new state folder only when the state changed).
    for state in "$home"/session/plugins/*/state*/state.ttl; do
        grep -qF '"ceiling":{"f32":-1.0},"drive":{"f32":12.0}' "$state" ||
            { echo "$state holds no Ostrel document with Drive 12, Ceiling -1:"; cat "$state"; exit 1; }
    done
    [ "$(ls -d "$home"/session/plugins/*/state* | wc -l)" -ge 1 ] || { echo "no saved plug-in state"; exit 1; }
fi
# What each file holds: the values of the document in its component state.
for f in "$presets"/*.vstpreset; do
    expect "preset $(basename "$f" .vstpreset): $(/usr/bin/python3 "$here/vstpreset_values.py" "$f")"
done
echo "ardour session ($kind): 1 passed, 0 failed"
