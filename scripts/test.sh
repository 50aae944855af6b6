#!/usr/bin/env bash
# Sets up and runs every test: installs what is missing, builds, runs CTest (the tests start their own
# private Firebird server on loopback and make the client's default port their own). Options: --sanitize
# (AddressSanitizer, UndefinedBehaviorSanitizer and LeakSanitizer, in build-asan/); any further arguments
# go to ctest (for example -L db).
set -euo pipefail
cd "$(dirname "$0")/.."
"scripts/install-deps.sh"

build=build
flags=(-DCMAKE_BUILD_TYPE=RelWithDebInfo -DORDEVO_WERROR=ON)
if [ "${1:-}" = "--sanitize" ]; then
    shift
    build=build-asan
    flags=(-DCMAKE_BUILD_TYPE=Debug -DORDEVO_SANITIZE=ON -DORDEVO_WERROR=ON)
    export ASAN_OPTIONS="detect_leaks=1:abort_on_error=0:halt_on_error=1"
    export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1"
    export LSAN_OPTIONS="suppressions=$PWD/tests/lsan.supp:print_suppressions=0"
fi
cmake -S . -B "$build" -G Ninja "${flags[@]}" >/dev/null
cmake --build "$build" -j"$(nproc)"
cd "$build"
ctest --output-on-failure -j"$(nproc)" "$@"
