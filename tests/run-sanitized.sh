#!/usr/bin/env bash
# Runs one test program of the sanitizer build. LeakSanitizer's own tracer sometimes crashes while it
# stops the threads at exit ("LeakSanitizer has encountered a fatal error"); then no leak check has run,
# so the program is run again, up to three times. Every other failure counts at once.
for attempt in 1 2 3; do
    out=$("$@" 2>&1)
    code=$?
    printf '%s\n' "$out"
    [ $code -eq 0 ] && exit 0
    if ! grep -q 'LeakSanitizer has encountered a fatal error' <<<"$out" ||
        grep -qE 'ERROR: (AddressSanitizer|LeakSanitizer: detected)|runtime error:|\[  FAILED  \]' <<<"$out"; then
        exit $code
    fi
    echo "run-sanitized: the leak checker itself failed; running again ($attempt)"
done
exit $code
