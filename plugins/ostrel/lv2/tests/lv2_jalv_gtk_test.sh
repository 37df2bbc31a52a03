#!/usr/bin/env bash
# The editor in a real LV2 host: jalv.gtk3 under Xvfb (JACK's dummy driver)
# embeds Ostrel's X11 UI and it draws: the screenshot (SHOT, for looking at)
# is mostly the editor's dark panels with its many shades of text and knobs,
# not GTK's generic controls. Then jalv quits as on Ctrl+C, after the UI
# library it unloaded, and must end with status 0. Again where the driver
# offers only OpenGL 3.0, 2.1 or 1.4 (the fixed-function renderer): the same
# picture. And on an X server without GLX: the editor refuses in jalv's log,
# jalv shows its own controls and quits with status 0. Skipped (77) without
# jalv.gtk3, jackd, Xvfb or Python's PIL.
#   lv2_jalv_gtk_test.sh Ostrel.lv2 SHOT.png
set -uo pipefail
bundle=$(realpath "$1")
shot=$2
for tool in jalv.gtk3 jackd Xvfb; do
    command -v "$tool" > /dev/null || { echo "SKIPPED: $tool is not installed"; exit 77; }
done
/usr/bin/python3 -c "from PIL import ImageGrab" 2> /dev/null ||
    { echo "SKIPPED: python3-pil is not installed"; exit 77; }
work=$(mktemp -d)
mkdir -p "$(dirname "$shot")"
export JACK_DEFAULT_SERVER="ostrel-gtk-$$" JACK_NO_AUDIO_RESERVATION=1
pids=()
trap 'kill "${pids[@]}" 2>/dev/null; wait 2>/dev/null; rm -rf "$work"' EXIT
# Xvfb picks a free display and writes its number to the file: one with
# GLX, one without. ARGS: the server's extra arguments; prints the display.
start_xvfb() {
    local name=$1
    shift
    Xvfb -displayfd 3 -screen 0 1400x1000x24 -nolisten tcp "$@" 3> "$work/$name" \
        > "$work/$name.log" 2>&1 &
    pids+=($!)
}
start_xvfb display
start_xvfb display-without-glx -extension GLX
jackd --no-realtime -n "$JACK_DEFAULT_SERVER" -d dummy -r 48000 -p 512 > "$work/jackd.log" 2>&1 &
pids+=($!)
mkdir -p "$work/lv2"
ln -s "$bundle" "$work/lv2/Ostrel.lv2"
sleep 2
display=":$(cat "$work/display")"
without_glx=":$(cat "$work/display-without-glx")"
[ "$display" != ":" ] && [ "$without_glx" != ":" ] ||
    { echo "FAIL: Xvfb did not start"; cat "$work"/*.log; exit 1; }
# jalv.gtk3 shows the editor; then it quits as on Ctrl+C and must end with
# status 0. ENV: more of jalv's environment.
run_jalv() {
    local on=$1
    shift
    env DISPLAY="$on" LV2_PATH="$work/lv2" "$@" jalv.gtk3 -c drive=12 urn:tarnwick:ostrel \
        > "$work/jalv.log" 2>&1 < /dev/null &
    jalv=$!
    pids+=($jalv)
    sleep 8
    grep -q "^UI: *urn:tarnwick:ostrel#ui" "$work/jalv.log" ||
        { echo "FAIL: jalv.gtk3 did not choose Ostrel's UI"; cat "$work/jalv.log"; return 1; }
}
quit_jalv() {
    kill -INT "$jalv"
    for _ in $(seq 1 100); do
        kill -0 "$jalv" 2> /dev/null || break
        sleep 0.1
    done
    wait "$jalv"
    local status=$?
    [ "$status" -eq 0 ] ||
        { echo "FAIL: jalv.gtk3 ended with status $status on quitting"; tail "$work/jalv.log"; return 1; }
    echo "jalv.gtk3 quit with status 0"
}
show_and_quit() {
    local picture=$1
    shift
    run_jalv "$display" "$@" || return 1
    /usr/bin/python3 - "$display" "$picture" <<'PY' || return 1
import sys
from collections import Counter
from PIL import ImageGrab
image = ImageGrab.grab(xdisplay=sys.argv[1])
image.save(sys.argv[2])
colours = Counter(image.getdata())
drawn = [(c, n) for c, n in colours.most_common() if c != (0, 0, 0)]
panel, count = drawn[0]
print(f"screenshot {sys.argv[2]}: {len(colours)} colours, most common {panel} x {count}")
if sum(panel) > 100 or count < 100000 or len(colours) < 500:
    sys.exit("FAIL: the window does not show Ostrel's editor drawing")
PY
    quit_jalv
}
show_and_quit "$shot" || exit 1
# Where the driver offers only an older OpenGL: the fixed-function renderer,
# and the picture OpenGL 3.2 gave (the transport plays silence: it stands
# still), at most a few shaded edges apart.
for version in 3.0 2.1 1.4; do
    older="${shot%.png}-gl$version.png"
    show_and_quit "$older" MESA_GL_VERSION_OVERRIDE=$version || exit 1
    /usr/bin/python3 - "$shot" "$older" <<'PY' || exit 1
import sys
from PIL import Image, ImageChops
a, b = (Image.open(p).convert("RGB") for p in sys.argv[1:3])
pixels = list(ImageChops.difference(a, b).getdata())
changed = sum(1 for p in pixels if max(p) > 0)
print(f"{sys.argv[2]}: {changed} of {len(pixels)} pixels differ from OpenGL 3.2's")
if changed > len(pixels) // 1000:
    sys.exit("FAIL: the picture differs from OpenGL 3.2's")
PY
done
# No OpenGL at all: the editor refuses in the host's log, the host goes on
# with its own controls and quits as it should.
run_jalv "$without_glx" || exit 1
grep -q "Ostrel: the editor cannot open" "$work/jalv.log" ||
    { echo "FAIL: no word of the refusal in jalv's log"; cat "$work/jalv.log"; exit 1; }
kill -0 "$jalv" 2> /dev/null || { echo "FAIL: jalv.gtk3 did not go on"; exit 1; }
quit_jalv || exit 1
echo "jalv.gtk3 editor: 5 passed, 0 failed"
