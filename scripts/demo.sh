#!/usr/bin/env bash
# Sets up and runs the program against a local demo database: installs what is missing, builds, starts a
# private Firebird server with sample tickets and runs Ordevo on the current display (or, without one, on
# a virtual display under Xvfb). The program, its settings file and its log live in demo-run/. Ctrl+C or
# a kill of the script stops it all.
set -euo pipefail
cd "$(dirname "$0")/.."
. scripts/common.sh
build_program
if [ -z "${DISPLAY:-}" ]; then
    start_virtual_display
    echo "No display found: running on the virtual display $DISPLAY (scripts/screenshot.sh makes a picture)."
fi
# In the background, so that a signal to the script is passed on at once: a program in the foreground
# would outlive a kill of the script. The demo program closes Ordevo and stops its server itself.
build/tools/ordevo-demo --folder "$PWD/demo-run" "$@" &
DEMO_PID=$!
trap 'kill -TERM "$DEMO_PID" 2>/dev/null || true' TERM INT HUP
while :; do
    wait "$DEMO_PID" && status=0 || status=$?
    # A signal ends the wait, not yet the demo.
    if [ "$status" -gt 128 ] && kill -0 "$DEMO_PID" 2>/dev/null; then
        continue
    fi
    exit "$status"
done
