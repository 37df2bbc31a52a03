#!/usr/bin/env bash
# The Debian package as a user meets it: lintian finds no error, dpkg installs
# it, its Depends is what its binaries need and they need no glibc newer than
# 2.35 (Ubuntu 22.04), Debian's qtractor finds the CLAP in /usr/lib/clap and
# Ardour's scanner the VST3 in /usr/lib/vst3, lv2info both LV2 plug-ins in
# /usr/lib/lv2, each factory preset file in
# /usr/share/vst3/presets loads in the installed VST3 and sets what the CLAP's
# own preset of that name sets, dpkg removes every file again.
# The arm64 package installs here through multiarch; its binaries run under
# qemu-user (OSTREL-HOST is then the AArch64 host tool), and the scanners,
# which are this machine's own, are left out.
# Run as root:  check_deb.sh PACKAGE.deb OSTREL-HOST
set -euo pipefail
# It installs into the system: one such check at a time on a machine (another
# clone's test run beside this one waits here instead of removing the package
# this one checks).
exec 9> /tmp/ostrel-system-package-check.lock
flock -w 3600 9 || { echo "check_deb: another package check held the lock for an hour"; exit 1; }
deb=$(realpath "$1")
host=$(realpath "$2")
here=$(cd "$(dirname "$0")" && pwd)
arch=$(dpkg-deb -f "$deb" Architecture)
case "$arch" in
    amd64) contents=x86_64-linux objdump_tool=objdump run=() ;;
    arm64) contents=aarch64-linux objdump_tool=aarch64-linux-gnu-objdump run=(qemu-aarch64-static) ;;
    *) echo "no check for Architecture: $arch"; exit 1 ;;
esac
native=$([ "$arch" = "$(dpkg --print-architecture)" ] && echo 1 || echo 0)
ostrel_host() { "${run[@]}" "$host" "$@"; }
# What the package provides, not what the user has: a HOME of our own keeps a
# user's ~/.clap, ~/.vst3 and ~/.lv2 (the demo's copies among them) out of
# sight and untouched, and LV2 hosts look in the system folder alone.
user_home=$(mktemp -d)
notes=$(mktemp -d)
trap 'rm -rf "$user_home" "$notes"' EXIT
export HOME=$user_home LV2_PATH=/usr/lib/lv2
unset CLAP_PATH VST3_PATH
binaries=(/usr/lib/clap/Ostrel.clap /usr/lib/vst3/Ostrel.vst3/Contents/$contents/Ostrel.so
          /usr/lib/lv2/Ostrel.lv2/ostrel_dsp.so /usr/lib/lv2/Ostrel.lv2/ostrel_ui.so)
echo "== $arch"
echo "== lintian"
lintian --tag-display-limit 0 "$deb" 2>&1 | grep -v "root privileges" | tee "$notes/lintian.txt" || true
if grep -q '^E:' "$notes/lintian.txt"; then echo "lintian reports errors"; exit 1; fi
echo "== dpkg -i"
dpkg -i "$deb" >/dev/null
files=("${binaries[@]}" /usr/lib/lv2/Ostrel.lv2/manifest.ttl /usr/lib/lv2/Ostrel.lv2/ostrel.ttl
       /usr/lib/lv2/Ostrel.lv2/presets.ttl /usr/share/doc/ostrel/copyright /usr/share/doc/ostrel/changelog.gz
       /usr/share/doc/ostrel/THIRD-PARTY-NOTICES)
for f in "${files[@]}"; do [ -f "$f" ] || { echo "missing $f"; exit 1; }; done
echo "== the factory presets, as a VST3 host finds them, against the CLAP's"
presets=/usr/share/vst3/presets/Tarnwick/Ostrel
ostrel_host presets /usr/lib/vst3/Ostrel.vst3 | tee "$notes/presets.txt"
ostrel_host presets /usr/lib/clap/Ostrel.clap > "$notes/clap-presets.txt"
work=$(mktemp -d)
/usr/bin/python3 "$here/../../tools/demo/make_mix.py" "$work/mix.wav" >/dev/null
if [ "${#run[@]}" -gt 0 ]; then  # emulated: the mix's first 2 s are enough
    PYTHONPATH="$here/../../tools/demo" /usr/bin/python3 -c 'import sys, wavio
rate, x = wavio.read_wav(sys.argv[1])
wavio.write_float_wav(sys.argv[1], rate, x[:, :2 * rate])' "$work/mix.wav"
fi
checked=0
while IFS= read -r file; do
    name=$(basename "$file" .vstpreset)
    grep -qF "$name" "$notes/clap-presets.txt" || { echo "the CLAP has no preset $name"; exit 1; }
    ostrel_host render /usr/lib/vst3/Ostrel.vst3 "$work/mix.wav" "$work/vst3.wav" --preset "$name" \
        --state-out "$work/vst3.state" >/dev/null
    ostrel_host render /usr/lib/clap/Ostrel.clap "$work/mix.wav" "$work/clap.wav" --preset "$name" \
        --state-out "$work/clap.state" >/dev/null
    cmp -s "$work/vst3.state" "$work/clap.state" || { echo "$name: the values differ"; exit 1; }
    cmp -s "$work/vst3.wav" "$work/clap.wav" || { echo "$name: the audio differs"; exit 1; }
    checked=$((checked + 1))
done < <(find "$presets" -name '*.vstpreset' | sort)
rm -rf "$work"
[ "$checked" -ge 6 ] || { echo "only $checked preset files in $presets"; exit 1; }
echo "$checked installed preset files: the same values and audio as the CLAP's presets"
echo "== Depends, against what dpkg-shlibdeps reads from the installed binaries"
work=$(mktemp -d)
want=$(bash "$here/../debian/depends.sh" "$work" "$arch" "${binaries[@]}")
rm -rf "$work"
got=$(dpkg-query -W -f='${Depends}' ostrel)
echo "Depends: $got"
[ "$got" = "$want" ] || { echo "dpkg-shlibdeps says: $want"; exit 1; }
# Debian's LV2 plug-in packages say so, for hosts and meta-packages.
provides=$(dpkg-query -W -f='${Provides}' ostrel)
echo "Provides: $provides"
[ "$provides" = "lv2-plugin" ] || { echo "the package does not provide lv2-plugin"; exit 1; }
echo "== the newest glibc symbol each binary needs (at most GLIBC_2.35)"
for f in "${binaries[@]}"; do
    newest=$("$objdump_tool" -T "$f" | grep -o 'GLIBC_[0-9][0-9.]*' | sort -uV | tail -1)
    echo "$newest $f"
    [ "$(printf '%s\nGLIBC_2.35\n' "$newest" | sort -V | tail -1)" = GLIBC_2.35 ] ||
        { echo "$f needs $newest: glibc 2.35 systems (Ubuntu 22.04) could not load it"; exit 1; }
done
echo "== qtractor's CLAP scanner on /usr/lib/clap/Ostrel.clap"
scanner=/usr/lib/x86_64-linux-gnu/qtractor/qtractor_plugin_scan
if [ "$native" -eq 0 ]; then
    echo "SKIPPED: this machine's qtractor cannot load $arch binaries"
elif [ -x "$scanner" ]; then
    line=$(echo "CLAP:/usr/lib/clap/Ostrel.clap" | QT_QPA_PLATFORM=offscreen timeout 60 "$scanner")
    echo "$line"
    echo "$line" | grep -q "Ostrel" || { echo "qtractor did not find Ostrel"; exit 1; }
else
    echo "SKIPPED: qtractor is not installed"
fi
echo "== Ardour's VST3 scanner on /usr/lib/vst3/Ostrel.vst3"
if [ "$native" -eq 0 ]; then
    echo "SKIPPED: this machine's Ardour cannot load $arch binaries"
elif [ -x /usr/lib/ardour7/ardour-vst3-scanner ]; then
    cache=$(mktemp -d)
    XDG_CACHE_HOME="$cache" LD_LIBRARY_PATH=/usr/lib/ardour7 /usr/lib/ardour7/ardour-vst3-scanner \
        -f /usr/lib/vst3/Ostrel.vst3 | grep "Found Plugin: Ostrel"
    rm -rf "$cache"
else
    echo "SKIPPED: Ardour is not installed"
fi
echo "== lv2info on the installed bundle (LV2 hosts read /usr/lib/lv2)"
if command -v lv2info > /dev/null; then
    for uri in urn:tarnwick:ostrel urn:tarnwick:ostrel-mono; do
        info=$(lv2info "$uri")
        echo "$info" | grep -q "Bundle: *file:///usr/lib/lv2/Ostrel.lv2/" ||
            { echo "lv2info does not find $uri in /usr/lib/lv2"; echo "$info" | head; exit 1; }
        count=$(echo "$info" | awk '/Presets:/ { p = 1; next } p && NF == 0 { exit } p { n++ } END { print n + 0 }')
        echo "$uri: $count presets, $(echo "$info" | grep -c 'Port [0-9]*:') ports"
        [ "$count" -eq "$checked" ] || { echo "$uri lists $count presets, not $checked"; exit 1; }
    done
else
    echo "SKIPPED: lv2info is not installed"
fi
echo "== dpkg -r"
dpkg -r ostrel >/dev/null
for f in "${files[@]}"; do [ ! -e "$f" ] || { echo "left behind: $f"; exit 1; }; done
for d in /usr/lib/vst3/Ostrel.vst3 /usr/lib/lv2/Ostrel.lv2 /usr/share/vst3/presets/Tarnwick; do
    [ ! -e "$d" ] || { echo "left behind: $d"; exit 1; }
done
echo "debian package ($arch): 1 passed, 0 failed"
