#!/usr/bin/env bash
# Runs Steinberg's VST3 validator on the bundle: VALIDATOR BUNDLE [-e].
# The validator is a development tool beside the clone (../shared/tools); a
# user's clone has none, and then this test says so and is skipped (77).
# The Windows validator runs under Wine.
set -uo pipefail
validator=$1
bundle=$2
shift 2
if [ ! -f "$validator" ]; then
    echo "SKIPPED: Steinberg's validator is not at $validator (a development tool, not in a user's clone)"
    exit 77
fi
log=$(mktemp)
case "$validator" in
    *.exe) WINEDEBUG=-all wine "$validator" "$@" "Z:$(realpath "$bundle" | tr / '\\')" > "$log" 2>&1 ;;
    *) "$validator" "$@" "$bundle" > "$log" 2>&1 ;;
esac
status=$?
grep -E "^ERROR|Failed\]|^Result" "$log"
result=$(grep -E "^Result: [0-9]+ tests passed, [0-9]+ tests failed" "$log" | tail -1)
rm -f "$log"
[ "$status" -eq 0 ] && [ -n "$result" ] && printf '%s\n' "$result" | grep -q ", 0 tests failed"
