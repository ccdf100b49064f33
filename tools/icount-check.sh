#!/usr/bin/env bash
# CI's instruction-count check (x86-64, gcc -O2, callgrind): the library's
# counts for S and M, a call's fixed cost and every form of the forms
# benchmark, against the committed baseline tools/icount-baseline.txt. A
# count more than the tolerance above its baseline fails the check, so a
# change that slows a form shows in the run that makes it. A change that
# makes a count faster than its baseline by more than the tolerance is
# reported, so the baseline is updated in the commit that earns it:
#
#   tools/icount-check.sh            compare
#   tools/icount-check.sh --update   write the baseline from this build
#
# ICOUNT_TOLERANCE: percent above the baseline allowed (default 2), plus a
# few instructions for the smallest counts.
set -euo pipefail

root=$(cd "$(dirname "$0")/.." && pwd)
baseline=$root/tools/icount-baseline.txt
tolerance=${ICOUNT_TOLERANCE:-2}
slack=4
cases='^(shape/[SM]/(en|de)code/zel|call/(en|de)code/one_byte_tlv|forms/.*/zel/[0-9]+)$'

counts=$(BENCH_BUILD=${ICOUNT_BUILD:-$root/build/icount} "$root/tools/bench-count.sh" "$cases")
if grep -q 'failed$' <<<"$counts"; then
  grep 'failed$' <<<"$counts" >&2
  exit 1
fi
if [[ ${1:-} == --update ]]; then
  awk '{print $1, $2}' <<<"$counts" >"$baseline"
  echo "icount: baseline written, $(wc -l <"$baseline") counts"
  exit 0
fi

awk -v tol="$tolerance" -v slack="$slack" '
  NR == FNR { base[$1] = $2; next }
  {
    seen[$1] = 1
    if (!($1 in base)) { printf "new      %-48s %8d (no baseline)\n", $1, $2; missing = 1; next }
    limit = base[$1] * (1 + tol / 100) + slack
    floor = base[$1] * (1 - tol / 100) - slack
    if ($2 > limit) { printf "SLOWER   %-48s %8d > %d\n", $1, $2, base[$1]; bad = 1 }
    else if ($2 < floor) { printf "faster   %-48s %8d < %d (update the baseline)\n", $1, $2, base[$1] }
  }
  END {
    for (name in base) if (!(name in seen)) { printf "gone     %-48s (in the baseline)\n", name; missing = 1 }
    if (bad || missing) exit 1
    print "icount: every count within " tol "% of its baseline"
  }' "$baseline" - <<<"$counts"
