#!/usr/bin/env bash
# The fuzz targets under MemorySanitizer (clang, libFuzzer): a read of a byte
# that nothing wrote is a finding. Every target runs for ZEL_FUZZ_SECONDS
# (default 30), ZEL_FUZZ_PARALLEL (default 2) at a time, from the generated
# seeds and the corpora of earlier runs, kept under
# build/fuzz-msan/MODE/TARGET/corpus (MODE is ZEL_FUZZ_MODE: smoke, the
# default, or campaign). Fails on any report, crash, broken property or
# timeout; the input is kept under build/fuzz-msan/MODE/TARGET/artifacts/.
#
#   tools/fuzz-msan.sh
#   ZEL_FUZZ_MODE=campaign ZEL_FUZZ_SECONDS=1800 ZEL_FUZZ_PARALLEL=4 tools/fuzz-msan.sh
set -euo pipefail
source "$(dirname "$0")/../fuzz/scripts/common.sh"
# The table verifier's target runs beside the others.
zel_fuzz_also verify

seconds=${ZEL_FUZZ_SECONDS:-30}
parallel=${ZEL_FUZZ_PARALLEL:-2}
root=$ZEL_FUZZ_BUILD_MSAN/${ZEL_FUZZ_MODE:-smoke}
export MSAN_OPTIONS=${MSAN_OPTIONS:-halt_on_error=1:print_stacktrace=1}
zel_fuzz_build_msan
# shellcheck disable=SC2034  # read by zel_fuzz_run
ZEL_FUZZ_BIN=$ZEL_FUZZ_BUILD_MSAN/fuzz

start=$(date +%s)
for t in $ZEL_FUZZ_TARGETS; do
    while [ "$(jobs -rp | wc -l)" -ge "$parallel" ]; do wait -n || true; done
    ( zel_fuzz_run "$t" "$seconds" "$root/$t" && touch "$root/$t/ok" ) &
done
while [ "$(jobs -rp | wc -l)" -gt 0 ]; do wait -n || true; done

echo "MemorySanitizer: ${seconds}s per target, $parallel at a time, $(($(date +%s) - start))s wall"
failed=0
zel_fuzz_summary_header
for t in $ZEL_FUZZ_TARGETS; do
    work=$root/$t
    result=ok
    if [ -e "$work/ok" ]; then rm -f "$work/ok"; else result="FAILED (see $work/log)"; failed=1; fi
    zel_fuzz_summary_line "$t" "$work" "$result"
done
[ "$failed" -eq 0 ] || zel_fuzz_print_reports "$root"
exit "$failed"
