#!/usr/bin/env bash
# Runs our validator on Debian's ZaMaximX2 and reports its verdict; a failure
# there is the other plug-in's, so this never fails the build.
set -uo pipefail
host="$1"
theirs=/usr/lib/clap/ZaMaximX2.clap
if [ ! -f "$theirs" ]; then
    echo "$theirs is not installed; nothing to compare"
    exit 0
fi
report=$(mktemp)
trap 'rm -f "$report"' EXIT
"$(dirname "$0")/../../xserver/with-xvfb" -s "-screen 0 1920x1200x24" "$host" validate "$theirs" > "$report" 2>/dev/null
status=$?
grep -E "^(FAIL|WARN)|passed" "$report"
if ! grep -q "passed" "$report"; then
    last=$(grep -E "^(PASS|FAIL|WARN|SKIP)" "$report" | tail -n 1 | awk '{print $2}')
    echo "the validator stopped after ${last:-its start} (exit status $status): the plug-in took the host down"
fi
echo "(the validator's verdict on ZaMaximX2, for comparison; not required to pass)"
exit 0
