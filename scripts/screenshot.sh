#!/usr/bin/env bash
# Makes docs/main-window.png: the main window with the demo data, on a 1920x1080 virtual display.
set -euo pipefail
cd "$(dirname "$0")/.."
. scripts/common.sh
build_program
start_virtual_display
folder=$(mktemp -d)
build/tools/ordevo-demo --folder "$folder" --quit-after 14 &
demo=$!
sleep 10
mkdir -p docs
import -window root docs/main-window.png
wait $demo || true
rm -rf "$folder"
echo "docs/main-window.png written."
