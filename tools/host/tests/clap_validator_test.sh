#!/usr/bin/env bash
# Runs the CLAP community's validator on the plug-in: VALIDATOR PLUGIN.clap.
# The validator is a development tool beside the clone (../shared/tools); a
# user's clone has none, and then this test says so and is skipped (77).
# Left out: process-varying-sample-rates (Ostrel refuses to activate above
# 384 kHz, and the test counts the refused 768 kHz as a failure). The preset
# discovery tests run (this build of the validator no longer deadlocks on a
# location that declares several presets).
set -uo pipefail
validator=$1
plugin=$2
if [ ! -x "$validator" ]; then
    echo "SKIPPED: clap-validator is not at $validator (a development tool, not in a user's clone)"
    exit 77
fi
log=$(mktemp)
trap 'rm -f "$log"' EXIT
NO_COLOR=1 timeout 600 "$validator" validate --only-failed \
    -x '^process-varying-sample-rates$' \
    "$plugin" > "$log" 2>&1
status=$?
summary=$(sed 's/\x1b\[[0-9;]*m//g' "$log" | grep -E "^[0-9]+ tests run" | tail -1)
sed 's/\x1b\[[0-9;]*m//g' "$log" | grep -E "FAILED|ERROR" | head -20
echo "$summary"
[ "$status" -eq 0 ] && printf '%s\n' "$summary" | grep -q " 0 failed"
