#!/usr/bin/env bash
# ostrel-host on a third-party CLAP plug-in and on ours: info and a render;
# its errors for bad input, in both of our formats.
#   third_party_test.sh OSTREL-HOST Ostrel.clap Ostrel.vst3
set -euo pipefail
host="$1"
ours="$2"
ours_vst3="$3"
theirs=/usr/lib/clap/ZamAutoSat.clap
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

python3 - "$work/in.wav" <<'PY'
import math, struct, sys, wave
with wave.open(sys.argv[1], "wb") as w:
    w.setnchannels(2); w.setsampwidth(2); w.setframerate(48000)
    frames = b"".join(struct.pack("<hh", int(12000*math.sin(2*math.pi*50*n/48000)),
                                  int(12000*math.sin(2*math.pi*3000*n/48000))) for n in range(24000))
    w.writeframes(frames)
PY

for plugin in "$ours" "$theirs"; do
    "$host" info "$plugin" > "$work/info.txt"
    grep -q "extensions:" "$work/info.txt"
    "$host" render "$plugin" "$work/in.wav" "$work/out.wav" --block 333
    test -s "$work/out.wav"
done
grep -q "latency at 48000 Hz:     37" <("$host" info "$ours")

# Clear errors and a non-zero exit for bad input.
! "$host" render "$ours" "$work/missing.wav" "$work/x.wav" 2> "$work/err.txt"
grep -q "cannot read" "$work/err.txt"
! "$host" render "$ours" "$work/in.wav" "$work/x.wav" --set nosuch=1 2> "$work/err.txt"
grep -q "unknown parameter nosuch" "$work/err.txt"
! "$host" render "$ours" "$work/in.wav" "$work/x.wav" --set drive=abc 2> "$work/err.txt"
grep -q "refused the value" "$work/err.txt"
! "$host" info "$work/in.wav" 2> "$work/err.txt"
grep -q "cannot load" "$work/err.txt"

# A switch takes On/Off, true/false or 1/0; anything else is refused, never
# read as Off.
for plugin in "$ours" "$ours_vst3"; do
    "$host" render "$plugin" "$work/in.wav" "$work/on.wav" --set drive=12 --set bypass=On > /dev/null
    "$host" render "$plugin" "$work/in.wav" "$work/off.wav" --set drive=12 --set bypass=Off > /dev/null
    if cmp -s "$work/on.wav" "$work/off.wav"; then echo "bypass changed nothing"; exit 1; fi
    for text in 1 " TRUE " on; do
        "$host" render "$plugin" "$work/in.wav" "$work/x.wav" --set drive=12 --set "bypass=$text" > /dev/null
        cmp "$work/on.wav" "$work/x.wav"
    done
    for text in 0 false OFF; do
        "$host" render "$plugin" "$work/in.wav" "$work/x.wav" --set drive=12 --set "bypass=$text" > /dev/null
        cmp "$work/off.wav" "$work/x.wav"
    done
    for text in 2 yes banana ""; do
        ! "$host" render "$plugin" "$work/in.wav" "$work/x.wav" --set "bypass=$text" 2> "$work/err.txt"
        grep -q "bypass is a switch: give On or Off (or 1 or 0), not \"$text\"" "$work/err.txt"
    done
done
echo "host tool: all checks passed"
