#!/usr/bin/env bash
# The host's context menu on a knob, through a built plug-in (CLAP file or
# VST3 bundle) in ostrel-host gui: a right-click on the Drive knob asks the
# host for its menu for Drive at the pointer (a CLAP plug-in adds "Reset to
# default" to it); a right-click beside the knobs asks for none; with a host
# that offers no menu a right-click changes nothing (no request, no edit).
#   host_menu_test.sh OSTREL-HOST PLUGIN OSTREL-EDITOR-LAYOUT
# (a Windows build's programs run under the program OSTREL_HOST_RUNNER names)
set -euo pipefail
# The runner is one program, whose path may hold spaces.
runner=()
[ -n "${OSTREL_HOST_RUNNER:-}" ] && runner=("$OSTREL_HOST_RUNNER")
host=$1
plugin=$2
drive=95852938
drive_knob=$("${runner[@]}" "$3" --centre Drive | tr -d '\r')
scope=$("${runner[@]}" "$3" --centre scope | tr -d '\r')
run() { "${runner[@]}" "$host" gui "$plugin" --frames 14 "$@" | tr -d '\r'; }
failed=0
check() {
    if [ "$1" = 0 ]; then echo "PASS: $2"; else echo "FAIL: $2"; failed=1; fi
}

out=$(run --right-click "$drive_knob")
printf '%s\n' "$out" | grep "^host menu" || true
printf '%s\n' "$out" | grep -q "^host menu: parameter $drive at $drive_knob\b"
check $? "a right-click on Drive asks for the host's menu for Drive at the pointer"
case "$plugin" in
*.clap)
    printf '%s\n' "$out" | grep -q "^host menu: .*(the plug-in adds: Reset to default)$"
    check $? "the plug-in adds Reset to default to the host's menu"
    ;;
esac
[ "$(printf '%s\n' "$out" | grep -c "^host menu")" = 1 ]
check $? "one request for one right-click"

out=$(run --right-click "$scope")
! printf '%s\n' "$out" | grep -q "^host menu"
check $? "a right-click beside the knobs asks for no menu"

out=$(run --right-click "$drive_knob" --no-host-menu)
! printf '%s\n' "$out" | grep -q "^host menu\|^edit:"
check $? "with a host that offers no menu a right-click changes nothing"
exit $failed
