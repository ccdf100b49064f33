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

cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release \
  -DCMAKE_C_FLAGS_RELEASE="-O2 -DNDEBUG" -DCMAKE_CXX_FLAGS_RELEASE="-O2 -DNDEBUG" \
  -DZEL_BUILD_BENCH=ON -DZEL_BUILD_TESTS=OFF -DZEL_BUILD_EXAMPLES=OFF >/dev/null
cmake --build "$build" --target zel_bench -j "$jobs" >/dev/null
bin=$build/bench/zel_bench
outdir=$build/callgrind-count
rm -rf "$outdir" && mkdir -p "$outdir"

iterations() { case "$1" in *"/B/"* | array/*) echo 200 ;; *) echo 1000 ;; esac; }
total() {
  local name=$1 n=$2 file
  file=$outdir/$(echo "$name" | tr '/' '_').$n.out
  valgrind --tool=callgrind --collect-atstart=no --callgrind-out-file="$file" \
    "$bin" --count "$name" "$n" >/dev/null 2>&1 || { echo -1; return; }
  awk '/^(summary|totals):/ {print $2; exit}' "$file"
}
count_one() {
  local name=$1 n empty all
  n=$(iterations "$name")
  all=$(total "$name" "$n")
  empty=$(cat "$outdir/empty.$n")
  printf '%-44s %10d\n' "$name" $(((all - empty) / n))
}
export -f iterations total count_one
export bin outdir
total overhead/empty 1000 >"$outdir/empty.1000"
total overhead/empty 200 >"$outdir/empty.200"
"$bin" --list | grep -E -- "$filter" | grep -v '^overhead/' |
  xargs -P "$jobs" -I{} bash -c 'count_one "$1"' _ {} | sort
