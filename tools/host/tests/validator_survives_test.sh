#!/usr/bin/env bash
# The validator on a plug-in that hangs at 44.1 kHz and crashes on blocks of
# an odd length: each such test fails with the signal or the time limit, the
# other tests still run, and the run ends with its summary and status 1.
set -uo pipefail
host="$1"
plugin="$2"
report=$("$host" validate "$plugin" --time-limit 5 2>/dev/null)
status=$?
echo "$report"
fail() {
    echo "FAILED: $1"
    exit 1
}
[ "$status" -eq 1 ] || fail "exit status $status, not 1"
grep -q '^FAIL process-sample-rates .*did not finish within 5 s' <<<"$report" || fail "no hang reported"
grep -q '^FAIL process-block-sizes .*crashed the host: signal [0-9]* (' <<<"$report" || fail "no crash reported"
grep -q '^PASS ' <<<"$report" || fail "no test passed after the faults"
grep -q '^validate: [0-9]* passed, [0-9]* failed, [0-9]* skipped' <<<"$report" || fail "no summary"
echo "the validator survived the faulty plug-in"
