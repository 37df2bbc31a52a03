#!/usr/bin/env bash
# What users install is built with assertions off: an assert must never end
# the user's DAW. Fails when any static library the plug-ins are linked from
# (our code and Dear ImGui) calls the C library's assertion handler.
#   check_no_assertions.sh NM LIBRARY.a...
# The toolchain's own static C++ runtime keeps the invariant checks of its
# float formatting (libstdc++'s floating_to_chars); those are not ours to build.
set -euo pipefail
nm_tool=$1
shift
failed=0
for library in "$@"; do
    symbols=$("$nm_tool" --undefined-only "$library" 2>/dev/null)
    if printf '%s\n' "$symbols" | grep -qE '(^|[[:space:]])(__assert_fail|__assert_perror_fail|_assert|__imp__assert|_wassert|__imp__wassert)$'; then
        echo "$(basename "$library") calls the assertion handler: build it with NDEBUG"
        failed=1
    fi
done
[ "$failed" -eq 0 ] || exit 1
echo "assertions off in all $# libraries"
