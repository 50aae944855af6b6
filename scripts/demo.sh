#!/usr/bin/env bash
# Sets up and runs the program against a local demo database: installs what is missing, builds, starts a
# private Firebird server with sample tickets and runs Ordevo on the current display (or, without one, on
# a virtual display under Xvfb). The program, its settings file and its log live in demo-run/.
set -euo pipefail
cd "$(dirname "$0")/.."
"scripts/install-deps.sh"
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build build -j"$(nproc)" --target Ordevo ordevo-demo
if [ -z "${DISPLAY:-}" ]; then
    display=":$(( 90 + RANDOM % 100 ))"
    Xvfb "$display" -screen 0 1920x1080x24 -nolisten tcp >/dev/null 2>&1 &
    xvfb=$!
    trap 'kill $xvfb 2>/dev/null || true' EXIT
    export DISPLAY="$display"
    sleep 1
    echo "No display found: running on the virtual display $DISPLAY (see scripts/screenshot.sh for a picture)."
fi
exec build/tools/ordevo-demo --folder "$PWD/demo-run" "$@"
