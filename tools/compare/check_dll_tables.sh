#!/usr/bin/env bash
# Reads `objdump -p` of a Windows plug-in DLL on stdin: exactly the exports
# given as arguments (sorted), and imports from system DLLs only.
#   objdump -p Ostrel.clap | check_dll_tables.sh clap_entry
#   objdump -p Ostrel.vst3 | check_dll_tables.sh ExitDll GetPluginFactory InitDll
set -euo pipefail
expected=$(printf '%s\n' "$@" | sort | tr '\n' ' ')
dump=$(cat)
exports=$(printf '%s\n' "$dump" | sed -n '/\[Ordinal\/Name Pointer\] Table/,/^$/p' | grep -E '^\s+\[' | awk '{print $NF}' | sort | tr '\n' ' ')
imports=$(printf '%s\n' "$dump" | grep 'DLL Name:' | awk '{print $3}' | sort -u)
echo "exports: $exports"
echo "imports: $(echo $imports)"
[ "$exports" = "$expected" ] || { echo "unexpected exports (want: $expected)"; exit 1; }
allowed='^(KERNEL32|USER32|GDI32|OPENGL32|msvcrt|ADVAPI32|SHELL32|ole32|IMM32|WINMM)\.dll$'
for dll in $imports; do
    echo "$dll" | grep -qiE "$allowed" || { echo "unexpected import $dll"; exit 1; }
done
echo "Windows DLL tables: 1 passed, 0 failed"
