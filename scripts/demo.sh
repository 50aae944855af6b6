#!/usr/bin/env bash
# Sets up and runs the program against a local demo database: installs what is missing, builds, starts a
# private Firebird server with sample tickets and runs Ordevo on the current display (or, without one, on
# a virtual display under Xvfb). The program, its settings file and its log live in demo-run/.
set -euo pipefail
cd "$(dirname "$0")/.."
. scripts/common.sh
build_program
if [ -z "${DISPLAY:-}" ]; then
    start_virtual_display
    echo "No display found: running on the virtual display $DISPLAY (scripts/screenshot.sh makes a picture)."
fi
build/tools/ordevo-demo --folder "$PWD/demo-run" "$@"
