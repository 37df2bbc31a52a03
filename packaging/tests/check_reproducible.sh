#!/usr/bin/env bash
# Two runs of scripts/package from the same commit, in different folders (the
# second one's path with spaces and letters beyond ASCII) and at different
# times, give the same bytes for every package; SHA256SUMS holds.
#   check_reproducible.sh [OTHER]   (after scripts/package has run in this checkout)
# OTHER: the packages of a build made elsewhere (scripts/fresh-system's, on a
# fresh system); without it, a second build is made here.
set -euo pipefail
cd "$(dirname "$0")/../.."
first=$(pwd)/out/release
( cd "$first" && sha256sum -c SHA256SUMS )
if [ $# -ge 1 ]; then
    second=$(cd "$1" && pwd)
else
    temp=$(mktemp -d /tmp/ostrel-second-build.XXXXXX)
    trap 'rm -rf "$temp"' EXIT
    other="$temp/zweiter Ordner für Ström"
    mkdir -p "$other"
    git clone -q "$(pwd)" "$other/Ostrel"
    git -C "$other/Ostrel" checkout -q "$(git rev-parse HEAD)"
    mkdir -p "$other/Ostrel/build"
    cp -r build/deps "$other/Ostrel/build/deps"  # Dear ImGui's sources, as install-deps left them
    ( cd "$other/Ostrel" && bash scripts/package > "$temp/package.log" 2>&1 ) ||
        { tail -30 "$temp/package.log"; exit 1; }
    second="$other/Ostrel/out/release"
fi
failed=0
for f in "$first"/*; do
    name=$(basename "$f")
    if cmp -s "$f" "$second/$name"; then
        echo "identical: $name"
    else
        echo "DIFFERS:   $name"
        failed=$((failed + 1))
    fi
done
echo "reproducible packages: $((failed == 0 ? 1 : 0)) passed, $failed failed"
[ "$failed" -eq 0 ]
