#!/usr/bin/env bash
# The LV2 bundle as Debian's LV2 tools meet it: serdi parses every file,
# sord_validate finds no error or warning against lv2-dev's schema data,
# lv2info shows the ports, the latency port and the presets, and lv2file
# renders bit for bit what ostrel-host renders through the CLAP (stereo and
# mono, defaults, several settings, every preset). Skipped (77) without the
# tools (scripts/install-deps installs them).
#   lv2_tools_test.sh Ostrel.lv2 OSTREL-HOST Ostrel.clap
set -uo pipefail
bundle=$(realpath "$1")
host=$2
clap=$3
for tool in serdi sord_validate lv2info lv2file; do
    command -v "$tool" > /dev/null || { echo "SKIPPED: $tool is not installed"; exit 77; }
done
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir -p "$work/lv2"
ln -s "$bundle" "$work/lv2/Ostrel.lv2"
export LV2_PATH="$work/lv2"
failed=0
fail() { echo "FAIL: $*"; failed=$((failed + 1)); }

echo "== serdi"
for f in "$bundle"/*.ttl; do
    serdi -i turtle -o ntriples "$f" > /dev/null || fail "serdi cannot parse $f"
done

echo "== sord_validate against lv2-dev's schema data"
schemas=()
for b in schemas core atom buf-size options state ui units urid presets port-props \
         instance-access parameters port-groups; do
    schemas+=(/usr/lib/lv2/$b.lv2/*.ttl)
done
report=$(sord_validate "${schemas[@]}" "$bundle"/*.ttl 2>&1)
echo "$report" | tail -1
echo "$report" | grep -qiE "^(error|warning)" && { echo "$report" | head -20; fail "sord_validate"; }

echo "== lv2info"
for uri in urn:tarnwick:ostrel urn:tarnwick:ostrel-mono; do
    info=$(lv2info "$uri" 2>/dev/null)
    echo "$info" | grep -q "Has latency: *yes, reported by port 6" || fail "$uri: no latency port"
    for symbol in drive ceiling split hold soft bypass latency; do
        echo "$info" | grep -q "Symbol: *$symbol\$" || fail "$uri: no port $symbol"
    done
    presets=$(echo "$info" | sed -n '/Presets:/,/^$/p' | tail -n +2 | grep -c '[A-Za-z0-9]')
    [ "$presets" -eq 8 ] || fail "$uri: $presets presets"
done
lv2info urn:tarnwick:ostrel 2>/dev/null | sed -n '/Has latency/p;/Presets:/,/^$/p'

echo "== lv2file against ostrel-host through the CLAP, bit for bit"
/usr/bin/python3 "$(dirname "$0")/../../../../tools/demo/make_mix.py" "$work/mix.wav"
/usr/bin/python3 -c "
import sys; sys.path.insert(0, '$(dirname "$0")/../../../../tools/demo')
from wavio import read_wav, write_float_wav
rate, x = read_wav('$work/mix.wav'); write_float_wav('$work/mono.wav', rate, [x[0]])"
# same FILE_A FILE_B: the same samples (the headers may differ)
same() {
    /usr/bin/python3 -c "
import sys; sys.path.insert(0, '$(dirname "$0")/../../../../tools/demo')
import numpy as np; from wavio import read_wav
_, a = read_wav('$1'); _, b = read_wav('$2')
sys.exit(0 if a.shape == b.shape and np.array_equal(a, b) else 1)"
}
render_case() {  # render_case NAME URI INPUT "LV2 OPTIONS" "HOST OPTIONS"
    local name=$1 uri=$2 input=$3 lv2opts=$4 hostopts=$5
    eval "lv2file -i '$input' -o '$work/lv2.wav' $lv2opts '$uri'" > /dev/null 2>&1 ||
        { fail "$name: lv2file failed"; return; }
    eval "'$host' render '$clap' '$input' '$work/clap.wav' --no-latency-compensation $hostopts" \
        > /dev/null || { fail "$name: ostrel-host failed"; return; }
    if same "$work/lv2.wav" "$work/clap.wav"; then echo "same bits: $name"; else fail "$name differs"; fi
}
render_case "stereo, defaults" urn:tarnwick:ostrel "$work/mix.wav" "" ""
render_case "stereo, drive 12, ceiling -1" urn:tarnwick:ostrel "$work/mix.wav" \
    "-p drive:12 -p ceiling:-1" "--set drive=12 --set 'ceiling=-1 dB'"
render_case "stereo, drive 18, soft 40, split 150" urn:tarnwick:ostrel "$work/mix.wav" \
    "-p drive:18 -p soft:40 -p split:150" "--set drive=18 --set soft=40 --set split=150"
render_case "stereo, bypass" urn:tarnwick:ostrel "$work/mix.wav" "-p drive:12 -p bypass:1" \
    "--set drive=12 --set bypass=on"
render_case "mono, defaults" urn:tarnwick:ostrel-mono "$work/mono.wav" "" ""
render_case "mono, drive 9, split 150" urn:tarnwick:ostrel-mono "$work/mono.wav" \
    "-p drive:9 -p split:150" "--set drive=9 --set split=150"
while IFS= read -r preset; do
    render_case "preset $preset" urn:tarnwick:ostrel "$work/mix.wav" "-P '$preset'" \
        "--preset '$preset'"
done < <(lv2file -L urn:tarnwick:ostrel 2>/dev/null | sed -n 's/^Preset: //p')

[ "$failed" -eq 0 ] || { echo "lv2 tools: $failed failed"; exit 1; }
echo "lv2 tools: 1 passed, 0 failed"
