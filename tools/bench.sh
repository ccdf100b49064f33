#!/usr/bin/env bash
# The one command for speed: builds the benchmark suite (Release, -O2 for
# the library, the peers' generated code and the limits alike), times every
# case, counts instructions per message under callgrind, and prints the
# report (also left in build/bench/report.md).
#
#   tools/bench.sh                  everything
#   tools/bench.sh 'shape/'         only cases whose name matches (a regex)
#
# Environment: BENCH_REPETITIONS (12), BENCH_MIN_TIME (0.1 s), BENCH_JOBS (4),
# BENCH_CALLGRIND=0 to skip the instruction counts, BENCH_ARM=0 to skip the
# 32-bit ARM counts (tools/bench-count-arm.sh).
set -euo pipefail

root=$(cd "$(dirname "$0")/.." && pwd)
build=$root/build/bench
filter=${1:-.}
jobs=${BENCH_JOBS:-4}

source "$root/bench/scripts/common.sh"
zel_bench_build "$root" "$build" "$jobs"
bin=$build/bench/zel_bench

# The repetitions of all cases run in a random order, so that a slow spell
# of the shared machine falls on the library and on the limits it is
# compared with alike, not on whichever case ran then.
echo "timing (Google Benchmark, median of ${BENCH_REPETITIONS:-12}, interleaved)..." >&2
"$bin" --benchmark_filter="$filter" \
  --benchmark_repetitions="${BENCH_REPETITIONS:-12}" \
  --benchmark_enable_random_interleaving=true \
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
  # The report takes the driver's empty loop off each case.
  count_one() {
    local name=$1 n=${2:-} total
    [[ -n $n ]] || n=$(zel_bench_iterations "$name")
    if ! total=$(zel_bench_instructions "$bin" "$name" "$n" "$outdir"); then
      echo "callgrind failed: $name" >&2
      return 0
    fi
    printf '%s\t%s\t%s\n' "$name" "$n" "$total"
  }
  export -f count_one zel_bench_iterations zel_bench_instructions
  export bin outdir
  count_one overhead/empty 1000 >>"$counts"
  count_one overhead/empty 200 >>"$counts"
  cases=$("$bin" --list | grep -E -- "$filter" | grep -v '^overhead/' || true)
  if [[ -n $cases ]]; then
    xargs -P "$jobs" -I{} bash -c 'count_one "$1"' _ {} <<<"$cases" >>"$counts"
  fi
fi

arm_counts=()
if [[ "${BENCH_ARM:-1}" != 0 ]]; then
  echo "counting instructions on 32-bit ARM (qemu-arm)..." >&2
  ARM_COUNTS_TSV=$build/instructions-arm.tsv "$root/tools/bench-count-arm.sh" "$filter" >/dev/null
  arm_counts=("$build/instructions-arm.tsv")
fi

python3 "$root/bench/report.py" "$build/times.json" "$counts" "${arm_counts[@]}" |
  tee "$build/report.md"
