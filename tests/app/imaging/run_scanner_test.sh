#!/bin/sh
# Runs the scanner tests. SANE's test backend stops its reader thread with an
# asynchronous cancel; a cancel that lands while that thread frees memory on
# its way out leaves the allocator's lock held, and the thread and the test
# wait for each other for ever. That is rare (once in some hundreds of runs
# on a loaded machine) and lies outside Tallyon, so a run that hangs is
# stopped after 60 s, reported, and run once more; a second hang fails.
for attempt in 1 2; do
    timeout --kill-after=5 60 "$@"
    status=$?
    if [ "$status" -ne 124 ] && [ "$status" -ne 137 ]; then
        exit "$status"
    fi
    echo "run_scanner_test: $* hung in SANE's test backend (attempt $attempt), stopped after 60 s" >&2
done
exit 124
