#!/usr/bin/env bash
# Ostrel (VST3) in a real DAW: a headless Ardour 7 session puts it on a stereo
# track, sets Drive and Ceiling, sees its latency, saves and reopens the
# session with the values intact. Skipped (77) without Ardour.
set -uo pipefail
bundle=$1
here=$(cd "$(dirname "$0")" && pwd)
scanner=/usr/lib/ardour7/ardour-vst3-scanner
if [ ! -x "$scanner" ] || ! command -v ardour7-lua > /dev/null; then
    echo "SKIPPED: Ardour 7 is not installed (scripts/install-deps installs ardour)"
    exit 77
fi
home=$(mktemp -d)
trap 'rm -rf "$home"' EXIT
export HOME="$home" XDG_CACHE_HOME="$home/.cache" XDG_CONFIG_HOME="$home/.config"
mkdir -p "$home/.vst3"
cp -r "$bundle" "$home/.vst3/Ostrel.vst3"
# Ardour's cache keeps a bundle only when its binary is older than the entry.
find "$home/.vst3" -type f -exec touch -d "2 minutes ago" {} +
LD_LIBRARY_PATH=/usr/lib/ardour7 "$scanner" -q -f "$home/.vst3/Ostrel.vst3"
out=$(cd "$home" && timeout 300 ardour7-lua "$here/ardour_session.lua" "$home/session" 2>&1)
results=$(printf '%s\n' "$out" | grep '^RESULT')
printf '%s\n' "$results"
expect() {
    printf '%s\n' "$results" | grep -qx "RESULT $1" || { echo "expected: RESULT $1"; echo "$out" | tail -20; exit 1; }
}
expect "loaded Ostrel parameters 6"
expect "drive 12.0"
expect "latency 37"
expect "reopened Ostrel drive 12.0 ceiling -1.0"
echo "ardour session: 1 passed, 0 failed"
