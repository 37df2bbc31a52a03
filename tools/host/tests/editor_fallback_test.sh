#!/usr/bin/env bash
# The editor on every OpenGL a machine offers. Mesa made to offer only a 3.0,
# 2.1 or 1.4 compatibility context (as older graphics, virtual machines and
# remote sessions do): the CLAP and the VST3 editor open on the fixed-function
# renderer and show the picture the OpenGL 3.2 renderer shows. An X server
# without GLX: the editor refuses to open, says why, and the host goes on.
# A Windows build's host runs under the program OSTREL_HOST_RUNNER names (wine)
# on the X server the run already has (Wine's desktop lives there), and its
# WGL reaches the same Mesa; an X server without GLX is Linux's case only.
#   editor_fallback_test.sh OSTREL-HOST Ostrel.clap Ostrel.vst3 ARTEFACT-DIR
set -uo pipefail
host=$1
clap=$2
vst3=$3
artefacts=$4
here=$(cd "$(dirname "$0")" && pwd)
runner=${OSTREL_HOST_RUNNER:-}
on_screen() {
    local server_args=$1
    shift
    if [ -n "$runner" ]; then
        "$runner" "$@"
    else
        "$here/../../xserver/with-xvfb" -s "$server_args" "$@"
    fi
}
/usr/bin/python3 -c "import PIL" 2> /dev/null || { echo "SKIPPED: python3-pil is not installed"; exit 77; }
mkdir -p "$artefacts"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
failed=0
passed=0
fail() {
    echo "FAIL: $*"
    failed=$((failed + 1))
}

for plugin in "$clap" "$vst3"; do
    format=${plugin##*.}
    for version in 3.2 3.0 2.1 1.4; do
        shot="$artefacts/editor-$format-gl$version.png"
        if ! (
            [ "$version" = 3.2 ] || export MESA_GL_VERSION_OVERRIDE=$version
            on_screen "-screen 0 1280x1024x24" "$host" gui "$plugin" --frames 10 \
                --screenshot "$shot"
        ) > "$work/out.txt" 2>&1; then
            fail "$format on OpenGL $version: the editor did not open"
            cat "$work/out.txt"
            continue
        fi
        if [ "$format" = clap ]; then
            want="OpenGL 3.2 core renderer"
            [ "$version" = 3.2 ] || want="fixed-function OpenGL renderer"
            grep -q "Ostrel editor: .*$want" "$work/out.txt" ||
                { fail "$format on OpenGL $version: not the $want"; cat "$work/out.txt"; continue; }
        fi
        [ "$version" = 3.2 ] && continue
        # The same picture: at most a few pixels a shade apart (edges the two
        # pipelines round differently), nothing anyone would see.
        if ! /usr/bin/python3 - "$artefacts/editor-$format-gl3.2.png" "$shot" <<'PY'; then
import sys
from PIL import Image, ImageChops
a, b = (Image.open(p).convert("RGB") for p in sys.argv[1:3])
if a.size != b.size:
    sys.exit(f"sizes differ: {a.size} and {b.size}")
diff = ImageChops.difference(a, b)
pixels = list(diff.getdata())
changed = sum(1 for p in pixels if max(p) > 0)
worst = max(max(p) for p in pixels)
print(f"{sys.argv[2]}: {changed} of {len(pixels)} pixels differ, by at most {worst}")
if changed > len(pixels) // 1000 or worst > 24:
    sys.exit("the pictures differ")
PY
            fail "$format on OpenGL $version: the picture differs from OpenGL 3.2's"
            continue
        fi
        passed=$((passed + 1))
    done
    [ -n "$runner" ] && continue
    # No OpenGL at all: a clear refusal, no crash.
    on_screen "-screen 0 1280x1024x24 -extension GLX" "$host" gui "$plugin" --frames 5 \
        > "$work/out.txt" 2>&1
    status=$?
    if [ "$status" -ne 1 ]; then
        fail "$format without GLX: exit status $status, not 1"
        cat "$work/out.txt"
    elif ! grep -q "could not open its editor" "$work/out.txt"; then
        fail "$format without GLX: no word of the refusal"
        cat "$work/out.txt"
    else
        passed=$((passed + 1))
    fi
done
echo "editor fallback: $passed passed, $failed failed"
[ "$failed" -eq 0 ]
