#!/usr/bin/env bash
# Debian's qtractor scans the plug-in as a DAW would: it must find the editor.
set -euo pipefail
scanner=/usr/lib/x86_64-linux-gnu/qtractor/qtractor_plugin_scan
line=$(echo "CLAP:$1" | QT_QPA_PLATFORM=offscreen timeout 60 "$scanner")
echo "$line"
flags=$(echo "$line" | cut -d'|' -f6)
case ",$flags," in
    *,GUI,*) echo "qtractor scan: 1 passed, 0 failed" ;;
    *) echo "qtractor scan: no GUI flag in '$flags'"; exit 1 ;;
esac
