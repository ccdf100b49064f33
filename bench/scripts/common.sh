# Shared by tools/bench.sh and tools/bench-count.sh, so that the report's
# instruction counts and the quick before/after counts come from the same
# build and the same measurement. Source it; it defines functions only.

# zel_bench_build ROOT BUILD JOBS: the suite in Release, -O2 for the
# library, the peers' generated code and the limits alike.
zel_bench_build() {
  local root=$1 build=$2 jobs=$3
  cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release \
    -DCMAKE_C_FLAGS_RELEASE="-O2 -DNDEBUG" -DCMAKE_CXX_FLAGS_RELEASE="-O2 -DNDEBUG" \
    -DZEL_BUILD_BENCH=ON -DZEL_BUILD_TESTS=OFF -DZEL_BUILD_EXAMPLES=OFF >/dev/null
  cmake --build "$build" --target zel_bench -j "$jobs" >/dev/null
}

# zel_bench_iterations CASE: how often a case runs under callgrind. Bulk
# cases run fewer times; the driver's empty loop is counted at both
# iteration counts, and each case has the one of its own count taken off.
zel_bench_iterations() { case "$1" in *"/B/"* | array/*) echo 200 ;; *) echo 1000 ;; esac; }

# zel_bench_instructions BIN CASE N OUTDIR: the instructions of N runs of
# CASE, from the driver's collection toggles; fails when callgrind does.
zel_bench_instructions() {
  local bin=$1 name=$2 n=$3 outdir=$4 file
  file=$outdir/$(echo "$name" | tr '/' '_').$n.out
  valgrind --tool=callgrind --collect-atstart=no --callgrind-out-file="$file" \
    "$bin" --count "$name" "$n" >/dev/null 2>&1 || return 1
  awk '/^(summary|totals):/ {print $2; exit}' "$file"
}
