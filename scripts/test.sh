#!/usr/bin/env bash
# Sets up and runs every test: installs what is missing, builds, runs CTest (the tests start their own
# private Firebird server on loopback and make the client's default port their own). Options: --sanitize
# (AddressSanitizer, UndefinedBehaviorSanitizer and LeakSanitizer, in build-asan/); --tsan (ThreadSanitizer,
# in build-tsan/: only the test programs of the database layer and the ticket source, which drive the
# watchdog thread); any further arguments go to ctest (for example -L db).
set -euo pipefail
cd "$(dirname "$0")/.."
"scripts/install-deps.sh"

build=build
flags=(-DCMAKE_BUILD_TYPE=RelWithDebInfo -DORDEVO_WERROR=ON)
targets=()
selection=()
if [ "${1:-}" = "--sanitize" ]; then
    shift
    build=build-asan
    flags=(-DCMAKE_BUILD_TYPE=Debug -DORDEVO_SANITIZE=ON -DORDEVO_WERROR=ON)
    # gcc 12's __tls_get_addr hook takes a dynamic TLS block (the Firebird client's) at one address offset for
    # an old glibc's block with a header and hands LeakSanitizer a bogus range, which crashes its tracer at exit.
    export ASAN_OPTIONS="detect_leaks=1:abort_on_error=0:halt_on_error=1:intercept_tls_get_addr=0"
    export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1"
    export LSAN_OPTIONS="suppressions=$PWD/tests/lsan.supp:print_suppressions=0"
elif [ "${1:-}" = "--tsan" ]; then
    shift
    build=build-tsan
    flags=(-DCMAKE_BUILD_TYPE=Debug -DORDEVO_TSAN=ON -DORDEVO_WERROR=ON)
    targets=(--target platform_db_fib_test app_monitorDM_test)
    selection=(-R '^(platform_db_fib_test|app_monitorDM_test)$')
    # The tests start their private server (a fork) after the watchdog thread exists.
    export TSAN_OPTIONS="die_after_fork=0:halt_on_error=1:second_deadlock_stack=1:suppressions=$PWD/tests/tsan.supp"
fi
cmake -S . -B "$build" -G Ninja "${flags[@]}" >/dev/null
cmake --build "$build" -j"$(nproc)" "${targets[@]}"

# While the tests run, a listener holds the machine's default Firebird port (where it is free) and records
# what reaches it: nothing may.
guard_log=$(mktemp)
nc -lk 127.0.0.1 3050 >"$guard_log" 2>/dev/null &
guard=$!
sleep 0.3
kill -0 "$guard" 2>/dev/null || guard=""
trap '[ -z "$guard" ] || kill "$guard" 2>/dev/null || true; rm -f "$guard_log"' EXIT

cd "$build"
status=0
ctest --output-on-failure -j"$(nproc)" "${selection[@]}" "$@" || status=$?
if [ -n "$guard" ] && [ -s "$guard_log" ]; then
    echo "Something reached the machine's default Firebird port 3050 during the tests." >&2
    status=1
fi
exit "$status"
