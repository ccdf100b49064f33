#!/usr/bin/env bash
# A long fuzz campaign, run by hand: every target for ZEL_FUZZ_SECONDS
# (default 600) seconds, ZEL_FUZZ_PARALLEL (default 2, at most 2 on the shared
# machine) targets at a time. Corpora persist under build/fuzz/campaign/ (or
# campaign32/ with ZEL_FUZZ_M32=1, which runs the targets built with -m32) so
# a later campaign goes on from where this one stopped. At the end it prints,
# per target, the executions, the edge coverage and features libFuzzer
# reached, the corpus size and the crashes kept, and then (unless
# ZEL_FUZZ_LINE_COVERAGE=0) the line and branch coverage of the library's
# sources that the corpora reach.
#
#   tools/fuzz-campaign.sh
#   ZEL_FUZZ_SECONDS=300 ZEL_FUZZ_M32=1 tools/fuzz-campaign.sh
set -euo pipefail
source "$(dirname "$0")/../fuzz/scripts/common.sh"

seconds=${ZEL_FUZZ_SECONDS:-600}
parallel=${ZEL_FUZZ_PARALLEL:-2}
[ "$parallel" -gt 2 ] && parallel=2
root=$ZEL_FUZZ_BUILD/campaign
[ "${ZEL_FUZZ_M32:-0}" = 1 ] && root=$ZEL_FUZZ_BUILD/campaign32
zel_fuzz_build

start=$(date +%s)
pids=()
for t in $ZEL_FUZZ_TARGETS; do
    while [ "$(jobs -rp | wc -l)" -ge "$parallel" ]; do wait -n || true; done
    ( zel_fuzz_run "$t" "$seconds" "$root/$t" || true ) &
    pids+=($!)
done
wait "${pids[@]}" || true

echo "campaign: ${seconds}s per target, $parallel at a time, $(( $(date +%s) - start ))s wall, binaries $ZEL_FUZZ_BIN"
printf '%-10s %12s %8s %9s %7s %8s\n' target executions edges features corpus crashes
found=0
for t in $ZEL_FUZZ_TARGETS; do
    work=$root/$t
    read -r execs edges features corpus < <(zel_fuzz_figures "$work")
    crashes=$(find "$work/artifacts" -type f | wc -l)
    [ "$crashes" -gt 0 ] && found=1
    printf '%-10s %12s %8s %9s %7s %8s\n' "$t" "$execs" "$edges" "$features" "$corpus" "$crashes"
done
if [ "${ZEL_FUZZ_LINE_COVERAGE:-1}" = 1 ]; then
    echo
    zel_fuzz_line_coverage "$root"
fi
exit "$found"
