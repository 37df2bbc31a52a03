#!/usr/bin/env bash
# The engine's arithmetic rounds after every multiply and every add, on every
# processor: a fused multiply-add (one rounding for both) would change
# samples. Fails when any given binary holds such an instruction, naming the
# functions that do.
#   check_no_fused_multiply_add.sh OBJDUMP BINARY...
set -euo pipefail
objdump_tool=$1
shift
# x86-64: FMA3/FMA4 (vfmadd..., vfnmsub..., vfmaddsub...); AArch64: scalar,
# NEON and SVE forms (fmadd, fmla, fmlal, fnmla, fmad, bfmla...).
fused='^[[:space:]]*[0-9a-f]+:[[:space:]]+(vfn?m(add|sub)[a-z0-9]*|fn?m(add|sub|la|ls|ad|sb)|fmlal2?|fmlsl2?|bfml[as][a-z]*)[[:space:]]'
failed=0
for binary in "$@"; do
    found=$("$objdump_tool" -d --no-show-raw-insn "$binary" |
        awk -v fused="$fused" '/^[0-9a-f]+ <.*>:$/ { fn = substr($2, 2, length($2) - 3) } $0 ~ fused { print fn }' | sort -u)
    if [ -n "$found" ]; then
        echo "$(basename "$binary") fuses multiply and add in:"
        printf '  %s\n' $found
        failed=1
    fi
done
[ "$failed" -eq 0 ] || exit 1
echo "no fused multiply-add in any of the $# binaries"
