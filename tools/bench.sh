#!/usr/bin/env bash
# The one command for speed: builds the benchmark suite (Release, -O2 for
# the library, the peers' generated code and the limits alike), times every
# case, counts instructions per message under callgrind, and prints the
# report (also left in build/bench/report.md).
#
#   tools/bench.sh                  everything
#   tools/bench.sh 'shape/'         only cases whose name matches (a regex)
#
# Environment: BENCH_REPETITIONS (5), BENCH_MIN_TIME (0.1 s), BENCH_JOBS (4),
# BENCH_CALLGRIND=0 to skip the instruction counts.
set -euo pipefail

root=$(cd "$(dirname "$0")/.." && pwd)
build=$root/build/bench
filter=${1:-.}
jobs=${BENCH_JOBS:-4}

cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release \
  -DCMAKE_C_FLAGS_RELEASE="-O2 -DNDEBUG" -DCMAKE_CXX_FLAGS_RELEASE="-O2 -DNDEBUG" \
  -DZEL_BUILD_BENCH=ON -DZEL_BUILD_TESTS=OFF -DZEL_BUILD_EXAMPLES=OFF >/dev/null
cmake --build "$build" --target zel_bench -j "$jobs" >/dev/null
bin=$build/bench/zel_bench

echo "timing (Google Benchmark, median of ${BENCH_REPETITIONS:-5})..." >&2
"$bin" --benchmark_filter="$filter" \
  --benchmark_repetitions="${BENCH_REPETITIONS:-5}" \
  --benchmark_report_aggregates_only=true \
  --benchmark_min_time="${BENCH_MIN_TIME:-0.1}" \
  --benchmark_format=json --benchmark_out="$build/times.json" \
  --benchmark_out_format=json >/dev/null

counts=$build/instructions.tsv
: >"$counts"
if [[ "${BENCH_CALLGRIND:-1}" != 0 ]]; then
  echo "counting instructions (callgrind)..." >&2
  outdir=$build/callgrind
  rm -rf "$outdir" && mkdir -p "$outdir"
  # Bulk cases run fewer times. The driver's empty loop is counted at both
  # iteration counts, and the report takes it off each case.
  iterations() { case "$1" in *"/B/"* | array/*) echo 200 ;; *) echo 1000 ;; esac; }
  count_one() {
    local name=$1 n=${2:-} file
    [[ -n $n ]] || n=$(iterations "$name")
    file=$outdir/$(echo "$name" | tr '/' '_').$n.out
    if ! valgrind --tool=callgrind --collect-atstart=no --callgrind-out-file="$file" \
      "$bin" --count "$name" "$n" >/dev/null 2>&1; then
      echo "callgrind failed: $name" >&2
      return 0
    fi
    printf '%s\t%s\t%s\n' "$name" "$n" "$(awk '/^(summary|totals):/ {print $2; exit}' "$file")"
  }
  export -f count_one iterations
  export bin outdir
  count_one overhead/empty 1000 >>"$counts"
  count_one overhead/empty 200 >>"$counts"
  cases=$("$bin" --list | grep -E -- "$filter" | grep -v '^overhead/' || true)
  if [[ -n $cases ]]; then
    xargs -P "$jobs" -I{} bash -c 'count_one "$1"' _ {} <<<"$cases" >>"$counts"
  fi
fi

python3 "$root/bench/report.py" "$build/times.json" "$counts" | tee "$build/report.md"
