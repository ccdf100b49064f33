#!/usr/bin/env bash
# CI fuzz smoke run: builds the fuzz targets (clang, libFuzzer, ASan, UBSan)
# and runs each for a bounded time, ZEL_FUZZ_SECONDS (default 60) apiece.
# Fails on any crash, leak, sanitizer report, broken property or timeout;
# the offending input is kept under build/fuzz/smoke/TARGET/artifacts/.
#
#   ZEL_FUZZ_SECONDS=60 tools/fuzz-smoke.sh
#   ZEL_FUZZ_TARGETS="decode encode" tools/fuzz-smoke.sh
set -euo pipefail
source "$(dirname "$0")/../fuzz/scripts/common.sh"

seconds=${ZEL_FUZZ_SECONDS:-60}
zel_fuzz_build

failed=0
printf '%-10s %12s %8s %9s %7s  %s\n' target executions edges features corpus result
for t in $ZEL_FUZZ_TARGETS; do
    work=$ZEL_FUZZ_BUILD/smoke/$t
    result=ok
    zel_fuzz_run "$t" "$seconds" "$work" || { result="FAILED (see $work/log)"; failed=1; }
    read -r execs edges features corpus < <(zel_fuzz_figures "$work")
    printf '%-10s %12s %8s %9s %7s  %s\n' "$t" "$execs" "$edges" "$features" "$corpus" "$result"
done
if [ "$failed" -ne 0 ]; then
    for t in $ZEL_FUZZ_TARGETS; do
        log=$ZEL_FUZZ_BUILD/smoke/$t/log
        grep -qE 'ERROR|runtime error|property broken' "$log" && { echo "--- $t"; grep -E -A30 'ERROR|runtime error|property broken' "$log" | head -60; }
    done
fi
exit "$failed"
