#!/usr/bin/env bash
# The editor of a built plug-in (CLAP file or VST3 bundle) in ostrel-host gui
# on the X server its runner started: it opens and draws with music playing,
# a drag on the Drive knob reaches the host as one gesture (begin, values up
# to half the range, end), and the screenshot is written.
#   editor_gestures_test.sh OSTREL-HOST PLUGIN SCREENSHOT.png OSTREL-EDITOR-LAYOUT
# (a Windows build's programs run under the program OSTREL_HOST_RUNNER names)
set -euo pipefail
# The runner is one program, whose path may hold spaces.
runner=()
[ -n "${OSTREL_HOST_RUNNER:-}" ] && runner=("$OSTREL_HOST_RUNNER")
drive_knob=$("${runner[@]}" "$4" --centre Drive | tr -d '\r')
out=$("${runner[@]}" "$1" gui "$2" --play --frames 30 --drag "$drive_knob,-90" \
    --screenshot "$3" | tr -d '\r')
printf '%s\n' "$out" | grep -v "^edit: perform"
drive=95852938
printf '%s\n' "$out" | head -n 40 | grep -q "^edit: begin $drive" || { echo "no gesture begin"; exit 1; }
printf '%s\n' "$out" | grep -q "^edit: perform $drive 0.5$" || { echo "the drag did not reach 0.5"; exit 1; }
printf '%s\n' "$out" | grep -q "^edit: end $drive" || { echo "no gesture end"; exit 1; }
printf '%s\n' "$out" | grep -q "^screenshot 980x640 written" || { echo "no screenshot"; exit 1; }
echo "editor gestures: 1 passed, 0 failed"
