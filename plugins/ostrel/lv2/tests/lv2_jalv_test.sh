#!/usr/bin/env bash
# Both LV2 plug-ins in jalv, headless, on JACK's dummy driver: they load and
# run, report 37 samples of latency, take control values, list the factory
# presets and apply one, and load a saved state (ports and document).
# Skipped (77) without jalv and jackd.
#   lv2_jalv_test.sh Ostrel.lv2
set -uo pipefail
bundle=$(realpath "$1")
for tool in jalv jackd; do
    command -v "$tool" > /dev/null || { echo "SKIPPED: $tool is not installed"; exit 77; }
done
work=$(mktemp -d)
export JACK_DEFAULT_SERVER="ostrel-test-$$" JACK_NO_AUDIO_RESERVATION=1
jackd --no-realtime -n "$JACK_DEFAULT_SERVER" -d dummy -r 48000 -p 512 > "$work/jackd.log" 2>&1 &
jack=$!
trap 'kill $jack 2>/dev/null; wait $jack 2>/dev/null; rm -rf "$work"' EXIT
mkdir -p "$work/lv2"
ln -s "$bundle" "$work/lv2/Ostrel.lv2"
export LV2_PATH="$work/lv2"
sleep 2
failed=0
expect() {  # expect OUTPUT LINE
    printf '%s\n' "$1" | grep -qxF "$2" || { echo "FAIL: expected \"$2\""; failed=$((failed + 1)); }
}
# jalv reads commands from its standard input, a pause apart.
session() {  # session URI [jalv options] -- commands...
    local uri=$1
    shift
    local options=()
    while [ "$1" != "--" ]; do options+=("$1"); shift; done
    shift
    { sleep 1; for c in "$@"; do printf '%s\n' "$c"; sleep 0.5; done; sleep 0.5; } |
        timeout 30 jalv "${options[@]}" "$uri" 2>&1 | tr -d '>' | sed 's/^ *//'
}

for uri in urn:tarnwick:ostrel urn:tarnwick:ostrel-mono; do
    echo "== jalv $uri"
    out=$(session "$uri" -c ceiling=-1 -- monitors "drive = 12" controls presets \
        "preset urn:tarnwick:ostrel:preset:bass-bus" controls)
    printf '%s\n' "$out" | grep -E "^(latency|drive|ceiling|urn:)" | head -12
    expect "$out" "latency = 37.000000"
    expect "$out" "drive = 12.000000"
    expect "$out" "ceiling = -1.000000"
    [ "$(printf '%s\n' "$out" | grep -c '^urn:tarnwick:ostrel:preset:')" -eq 8 ] ||
        { echo "FAIL: not 8 presets"; failed=$((failed + 1)); }
    expect "$out" "drive = 7.000000"   # Bass Bus
    expect "$out" "soft = 20.000000"
done

echo "== jalv -l: a saved state (control values and the document)"
mkdir -p "$work/state"
document='{"version":"0.1.0","params":{"bypass":{"bool":false},"ceiling":{"f32":-2.5},"drive":{"f32":9.5},"hold":{"f32":150.0},"soft":{"f32":35.0},"split":{"f32":90.0}},"fields":{}}'
escaped=${document//\"/\\\"}
cat > "$work/state/manifest.ttl" <<TTL
@prefix lv2: <http://lv2plug.in/ns/lv2core#> .
@prefix pset: <http://lv2plug.in/ns/ext/presets#> .
@prefix rdfs: <http://www.w3.org/2000/01/rdf-schema#> .
<state.ttl> a pset:Preset ; lv2:appliesTo <urn:tarnwick:ostrel> ; rdfs:seeAlso <state.ttl> .
TTL
cat > "$work/state/state.ttl" <<TTL
@prefix lv2: <http://lv2plug.in/ns/lv2core#> .
@prefix pset: <http://lv2plug.in/ns/ext/presets#> .
@prefix state: <http://lv2plug.in/ns/ext/state#> .
<> a pset:Preset ;
    lv2:appliesTo <urn:tarnwick:ostrel> ;
    lv2:port [ lv2:symbol "drive" ; pset:value 9.5 ] , [ lv2:symbol "ceiling" ; pset:value -2.5 ] ,
        [ lv2:symbol "split" ; pset:value 90.0 ] , [ lv2:symbol "hold" ; pset:value 150.0 ] ,
        [ lv2:symbol "soft" ; pset:value 35.0 ] , [ lv2:symbol "bypass" ; pset:value 0.0 ] ;
    state:state [ <urn:tarnwick:ostrel#document> "$escaped" ] .
TTL
out=$(session urn:tarnwick:ostrel -l "$work/state" -- controls monitors)
printf '%s\n' "$out" | grep -E "^(drive|ceiling|hold|latency) ="
expect "$out" "drive = 9.500000"
expect "$out" "ceiling = -2.500000"
expect "$out" "hold = 150.000000"
expect "$out" "latency = 37.000000"

[ "$failed" -eq 0 ] || { echo "jalv: $failed failed"; exit 1; }
echo "jalv: 1 passed, 0 failed"
