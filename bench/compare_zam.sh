#!/usr/bin/env bash
# Ostrel and Debian's ZaMaximX2 (what a user would otherwise put on the master)
# through the same host, in the same run: ns per stereo frame at 48 kHz in
# 512-frame blocks, and Ostrel's cost as a fraction of ZaMaximX2's.
# bench/compare_zam.sh [SECONDS] (default 10 each).
set -euo pipefail
cd "$(dirname "$0")/.."
seconds="${1:-10}"
host=build/linux/ostrel-host
ours=build/linux/Ostrel.clap
theirs=/usr/lib/clap/ZaMaximX2.clap
[ -x "$host" ] || { echo "build first: cmake --preset linux && cmake --build --preset linux"; exit 1; }
[ -f "$theirs" ] || { echo "$theirs is missing: apt-get install zam-plugins"; exit 1; }
ns() { "$host" bench "$1" --seconds "$seconds" --block 512 --set "$2" | sed -n 's/.*: \([0-9.]*\) ns per frame.*/\1/p'; }
a=$(ns "$ours" drive=24)
b=$(ns "$theirs" "Release=25")
python3 - "$a" "$b" <<'PY'
import sys
ours, theirs = float(sys.argv[1]), float(sys.argv[2])
print(f"Ostrel (Drive 24 dB):  {ours:8.1f} ns per stereo frame")
print(f"ZaMaximX2:             {theirs:8.1f} ns per stereo frame")
print(f"Ostrel costs {ours / theirs:.2f} of ZaMaximX2")
PY
