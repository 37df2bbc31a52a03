#!/usr/bin/env bash
# Prints the Depends that dpkg-shlibdeps derives from the given binaries.
#   depends.sh DIR ARCH BINARY...   (DIR gets the debian/control it reads;
#                                    ARCH: amd64 or arm64, as dpkg names it)
# The libraries of a foreign ARCH are found where multiarch installs them.
set -euo pipefail
dir=$1
arch=$2
shift 2
mkdir -p "$dir/debian"
printf 'Source: ostrel\n\nPackage: ostrel\nArchitecture: %s\n' "$arch" > "$dir/debian/control"
args=()
for binary in "$@"; do args+=("-e$(realpath "$binary")"); done
(cd "$dir" && dpkg-shlibdeps -O "${args[@]}" 2>/dev/null) | sed -n 's/^shlibs:Depends=//p'
