#!/usr/bin/env bash
# ostrel-host gui takes --set values as render does, in both formats: a
# switch by the switch rule (1 and On open the editor with BYPASS lit, Off
# without), anything else refused with a non-zero exit status.
#   gui_values_test.sh OSTREL-HOST Ostrel.clap Ostrel.vst3   (on an X server)
set -uo pipefail
host=$1
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
failed=0
fail() {
    echo "FAIL: $*"
    failed=$((failed + 1))
}
for plugin in "$2" "$3"; do
    format=${plugin##*.}
    for text in 1 On Off; do
        "$host" gui "$plugin" --frames 10 --set "bypass=$text" --screenshot "$work/$format-$text.png" \
            > "$work/out.txt" 2>&1 || { fail "$format: bypass=$text"; cat "$work/out.txt"; }
    done
    cmp -s "$work/$format-1.png" "$work/$format-On.png" || fail "$format: bypass=1 is not On"
    cmp -s "$work/$format-On.png" "$work/$format-Off.png" && fail "$format: bypass=On shows as Off"
    for text in yes garbage 2; do
        if "$host" gui "$plugin" --frames 2 --set "bypass=$text" > "$work/out.txt" 2>&1; then
            fail "$format: bypass=$text was accepted"
        elif ! grep -q "bypass is a switch: give On or Off (or 1 or 0), not \"$text\"" "$work/out.txt"; then
            fail "$format: bypass=$text refused without the reason"
            cat "$work/out.txt"
        fi
    done
done
echo "gui values: $((failed == 0 ? 1 : 0)) passed, $failed failed"
[ "$failed" -eq 0 ]
