#!/usr/bin/env bash
# Reads `objdump -p` of the Windows plug-in on stdin: exactly one export,
# clap_entry, and imports from system DLLs only.
set -euo pipefail
dump=$(cat)
exports=$(printf '%s\n' "$dump" | sed -n '/\[Ordinal\/Name Pointer\] Table/,/^$/p' | grep -E '^\s+\[' | awk '{print $NF}')
imports=$(printf '%s\n' "$dump" | grep 'DLL Name:' | awk '{print $3}' | sort -u)
echo "exports: $(echo $exports)"
echo "imports: $(echo $imports)"
[ "$exports" = "clap_entry" ] || { echo "unexpected exports"; exit 1; }
allowed='^(KERNEL32|USER32|GDI32|OPENGL32|msvcrt|ADVAPI32|SHELL32|ole32|IMM32|WINMM)\.dll$'
for dll in $imports; do
    echo "$dll" | grep -qiE "$allowed" || { echo "unexpected import $dll"; exit 1; }
done
echo "Windows DLL tables: 1 passed, 0 failed"
