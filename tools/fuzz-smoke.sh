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
# The table verifier's target runs beside the others, for less time.
zel_fuzz_also verify

seconds=${ZEL_FUZZ_SECONDS:-60}
# The schema compiler's front end runs too, briefly: it is a build tool.
schema_seconds=${ZEL_FUZZ_SCHEMA_SECONDS:-15}
zel_fuzz_also schema
# And the payload viewer's, a tool as well (host builds only, not on ARM).
viewer_seconds=${ZEL_FUZZ_VIEWER_SECONDS:-30}
zel_fuzz_also viewer_dump viewer_decode
zel_fuzz_build

failed=0
zel_fuzz_summary_header
for t in $ZEL_FUZZ_TARGETS; do
    work=$ZEL_FUZZ_BUILD/smoke/$t
    result=ok
    s=$seconds
    [ "$t" = verify ] && s=${ZEL_FUZZ_VERIFY_SECONDS:-30}
    [ "$t" = schema ] && s=$schema_seconds
    [ "${t#viewer_}" != "$t" ] && s=$viewer_seconds
    zel_fuzz_run "$t" "$s" "$work" || { result="FAILED (see $work/log)"; failed=1; }
    zel_fuzz_summary_line "$t" "$work" "$result"
done
[ "$failed" -eq 0 ] || zel_fuzz_print_reports "$ZEL_FUZZ_BUILD/smoke"
exit "$failed"
