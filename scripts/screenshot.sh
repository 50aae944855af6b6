#!/usr/bin/env bash
# Makes docs/main-window.png: the main window with the demo data, on a 1920x1080 virtual display.
set -euo pipefail
cd "$(dirname "$0")/.."
"scripts/install-deps.sh"
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build build -j"$(nproc)" --target Ordevo ordevo-demo
display=":$(( 90 + RANDOM % 100 ))"
Xvfb "$display" -screen 0 1920x1080x24 -nolisten tcp >/dev/null 2>&1 &
xvfb=$!
trap 'kill $xvfb 2>/dev/null || true' EXIT
export DISPLAY="$display"
sleep 1
folder=$(mktemp -d)
build/tools/ordevo-demo --folder "$folder" --quit-after 14 &
demo=$!
sleep 10
mkdir -p docs
import -window root docs/main-window.png
wait $demo || true
rm -rf "$folder"
echo "docs/main-window.png written."
