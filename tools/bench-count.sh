#!/usr/bin/env bash
# Instruction counts only, for before/after comparisons while working on a
# hot path: builds the suite like tools/bench.sh, runs each matching case
# under callgrind and prints instructions per message (the driver's empty
# loop taken off). Exact and quick; no timing.
#
#   tools/bench-count.sh 'zel'         cases whose name matches (a regex)
#   BENCH_BUILD=dir tools/bench-count.sh ...   another build directory
set -euo pipefail

root=$(cd "$(dirname "$0")/.." && pwd)
build=${BENCH_BUILD:-$root/build/bench}
filter=${1:-zel}
jobs=${BENCH_JOBS:-4}

source "$root/bench/scripts/common.sh"
zel_bench_build "$root" "$build" "$jobs"
bin=$build/bench/zel_bench
outdir=$build/callgrind-count
rm -rf "$outdir" && mkdir -p "$outdir"

count_one() {
  local name=$1 n empty all
  n=$(zel_bench_iterations "$name")
  if ! all=$(zel_bench_instructions "$bin" "$name" "$n" "$outdir"); then
    printf '%-44s %10s\n' "$name" "failed"
    return 0
  fi
  empty=$(cat "$outdir/empty.$n")
  printf '%-44s %10d\n' "$name" $(((all - empty) / n))
}
export -f zel_bench_iterations zel_bench_instructions count_one
export bin outdir
zel_bench_instructions "$bin" overhead/empty 1000 "$outdir" >"$outdir/empty.1000"
zel_bench_instructions "$bin" overhead/empty 200 "$outdir" >"$outdir/empty.200"
"$bin" --list | grep -E -- "$filter" | grep -v '^overhead/' |
  xargs -P "$jobs" -I{} bash -c 'count_one "$1"' _ {} | sort
