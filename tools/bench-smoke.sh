#!/usr/bin/env bash
# CI's check of the benchmark suite: it builds, every case prepares (each
# case checks its own result once before it is timed), and every case runs
# briefly; the same for the 32-bit ARM counting driver. Speed is never
# asserted here.
set -euo pipefail

root=$(cd "$(dirname "$0")/.." && pwd)
build=${BENCH_SMOKE_BUILD:-$root/build/bench-smoke}

cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release \
  -DZEL_BUILD_BENCH=ON -DZEL_BUILD_TESTS=OFF -DZEL_BUILD_EXAMPLES=OFF >/dev/null
cmake --build "$build" --target zel_bench -j 4 >/dev/null
out=$("$build/bench/zel_bench" --benchmark_min_time=0.0001 2>&1)
# A case whose prepare() finds a wrong result is reported with an error.
if grep -q 'ERROR OCCURRED' <<<"$out"; then
  grep 'ERROR OCCURRED' <<<"$out" >&2
  exit 1
fi
echo "bench smoke: $(grep -c '^[a-z]' <<<"$out") cases ran"

# The 32-bit ARM counting driver builds, and every case prepares and counts
# under qemu-arm (a case that fails to prepare is listed as failed); of the
# forms, the library's at their larger size, whose preparation also runs
# the hand-written encoder.
arm=$("$root/tools/bench-count-arm.sh" '^(shape|tlvs|depth|array|call|fail|query)/|^forms/.*/zel/9$')
if grep -q 'failed$' <<<"$arm"; then
  grep 'failed$' <<<"$arm" >&2
  exit 1
fi
echo "bench smoke: $(wc -l <<<"$arm") cases counted on 32-bit ARM"
