#!/usr/bin/env bash
# The Windows installer as a studio deploys it, under Wine in a fresh prefix:
# setup.exe /S installs the plug-ins to the 64-bit Common Files folders and
# registers an uninstaller; the host tool loads both installed plug-ins; the
# uninstaller (/S) removes every file it installed and its registry entry,
# and nothing else.   check_windows_installer.sh SETUP.exe OSTREL-HOST.exe
set -euo pipefail
setup=$(realpath "$1")
host=$(realpath "$2")
export WINEPREFIX=$(mktemp -d) WINEDEBUG=-all
trap 'wineserver -k 2>/dev/null || true; rm -rf "$WINEPREFIX"' EXIT
wineboot -i >/dev/null 2>&1
wineserver -w
drive="$WINEPREFIX/drive_c"
before=$(cd "$drive" && find . | sort)
key='HKLM\Software\Microsoft\Windows\CurrentVersion\Uninstall\Ostrel'

echo "== setup.exe /S"
wine "$setup" /S
wineserver -w
common="$drive/Program Files/Common Files"
installed=("$common/CLAP/Ostrel.clap" "$common/VST3/Ostrel.vst3/Contents/x86_64-win/Ostrel.vst3"
           "$drive/Program Files/Tarnwick/Ostrel/Uninstall.exe"
           "$drive/Program Files/Tarnwick/Ostrel/LICENSE.txt"
           "$drive/Program Files/Tarnwick/Ostrel/THIRD-PARTY-NOTICES.txt")
for f in "${installed[@]}"; do [ -f "$f" ] || { echo "not installed: $f"; exit 1; }; done
wine reg query "$key" /v DisplayName | tr -d '\r' | grep "Ostrel"

echo "== the host tool loads what was installed"
wine "$host" info 'C:\Program Files\Common Files\CLAP\Ostrel.clap' | tr -d '\r' | head -2
wine "$host" info 'C:\Program Files\Common Files\VST3\Ostrel.vst3' | tr -d '\r' | head -2

echo "== Uninstall.exe /S"
wine "$drive/Program Files/Tarnwick/Ostrel/Uninstall.exe" /S
wineserver -w
sleep 2  # the uninstaller runs from a copy of itself that finishes after it
wineserver -w
for f in "${installed[@]}"; do [ ! -e "$f" ] || { echo "left behind: $f"; exit 1; }; done
if wine reg query "$key" >/dev/null 2>&1; then echo "the uninstall entry is still there"; exit 1; fi
after=$(cd "$drive" && find . | sort)
# Nothing else went away (the folders CLAP and VST3 hosts share may stay).
missing=$(comm -23 <(printf '%s\n' "$before") <(printf '%s\n' "$after") | grep -v '/temp/' || true)
[ -z "$missing" ] || { echo "the uninstaller removed more than it installed:"; echo "$missing"; exit 1; }
echo "windows installer: 1 passed, 0 failed"
