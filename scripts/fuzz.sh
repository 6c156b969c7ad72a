#!/usr/bin/env bash
# Runs the fuzz targets one after another, each for a fixed time on a scratch
# copy of its seed corpus (the seeds in the repository stay as they are).
#   scripts/fuzz.sh BUILD_DIR SECONDS [TARGET...]
# BUILD_DIR is a build configured with clang and -DTALLYON_FUZZ=ON whose
# tallyon_fuzzers target is built; without TARGETs every target runs. Prints
# executions, coverage and corpus size per target; ends with an error when a
# target crashed, hung, leaked or broke a check (the input is then kept in
# $FUZZ_OUT, default /tmp/tallyon-fuzz, as crash-<target>-*).
set -uo pipefail

here="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build="${1:?usage: scripts/fuzz.sh BUILD_DIR SECONDS [TARGET...]}"
seconds="${2:?usage: scripts/fuzz.sh BUILD_DIR SECONDS [TARGET...]}"
shift 2
out="${FUZZ_OUT:-/tmp/tallyon-fuzz}"
mkdir -p "$out"

targets=("$@")
if [ ${#targets[@]} -eq 0 ]; then
    for bin in "$build"/bin/tallyon_fuzz_*; do
        targets+=("${bin##*/tallyon_fuzz_}")
    done
fi

failed=0
printf '%-14s %10s %8s %8s %8s  %s\n' target execs exec/s cov ft result
for target in "${targets[@]}"; do
    bin="$build/bin/tallyon_fuzz_$target"
    seeds="$here/tests/fuzz/corpus/$target"
    work="$out/corpus-$target"
    mkdir -p "$work"
    dict=()
    [ -f "$here/tests/fuzz/dict/$target.dict" ] && dict=(-dict="$here/tests/fuzz/dict/$target.dict")
    log="$out/$target.log"
    # One process on one core; a run slower than 10 s or above 2 GB is a finding.
    corpora=("$work")
    [ -d "$seeds" ] && corpora+=("$seeds")
    "$bin" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 -print_final_stats=1 \
        -artifact_prefix="$out/crash-$target-" "${dict[@]}" "${corpora[@]}" >"$log" 2>&1
    status=$?
    execs=$(grep -o 'stat::number_of_executed_units: *[0-9]*' "$log" | grep -o '[0-9]*$')
    speed=$(grep -o 'stat::average_exec_per_sec: *[0-9]*' "$log" | grep -o '[0-9]*$')
    last=$(grep -E '^#[0-9]+' "$log" | tail -1)
    cov=$(grep -o 'cov: [0-9]*' <<<"$last" | grep -o '[0-9]*')
    ft=$(grep -o 'ft: [0-9]*' <<<"$last" | grep -o '[0-9]*')
    if [ $status -eq 0 ]; then
        result=ok
    else
        result="FAILED (see $log)"
        failed=1
    fi
    printf '%-14s %10s %8s %8s %8s  %s\n' "$target" "${execs:-?}" "${speed:-?}" "${cov:-?}" "${ft:-?}" "$result"
done
exit $failed
