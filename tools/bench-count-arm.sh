#!/usr/bin/env bash
# Instruction counts per message on 32-bit ARM (Thumb-2, -O2), the deployed
# kind of target: builds the counting driver (the library's cases and the
# limits; the peers have no ARM build here) with the cross toolchain, runs
# each matching case under qemu-arm with a plugin that counts executed
# instructions, and prints instructions per message. A case runs N and 2N
# times and the difference is taken, so start-up and the case's preparation
# cancel out; the driver's empty loop is taken off as on x86.
#
#   tools/bench-count-arm.sh 'shape/'      cases whose name matches (a regex)
#   ARM_COMPILER=clang tools/bench-count-arm.sh ...   built by clang instead of gcc
#   ARM_COUNTS_TSV=file ...   also writes name, N, instructions of N runs
#                             (the layout tools/bench.sh hands the report)
set -euo pipefail

root=$(cd "$(dirname "$0")/.." && pwd)
build=${BENCH_ARM_BUILD:-$root/build/bench-arm-${ARM_COMPILER:-gcc}}
filter=${1:-zel}
jobs=${BENCH_JOBS:-4}

source "$root/tools/arm-count/common.sh"
arm_count_build "$root" "$build" "-O2 -DNDEBUG" "$jobs"
sysroot=$arm_sysroot
plugin=$build/icount.so
bin=$build/bench/zel_bench_count

# arm_total CASE N: instructions of the whole program run with N
# iterations; fails when the case does (its preparation found a wrong result).
arm_total() {
  local log
  log=$(qemu-arm -L "$sysroot" -plugin "$plugin" -d plugin "$bin" --count "$1" "$2" 2>&1 >/dev/null) ||
    return 1
  awk '/^insns / {print $2}' <<<"$log"
}
# arm_runs CASE N: instructions of N runs of CASE, or nothing if it failed.
arm_runs() {
  local once twice
  once=$(arm_total "$1" "$2") && twice=$(arm_total "$1" $(($2 * 2))) || return 1
  [[ -n $once && -n $twice ]] || return 1
  echo $((twice - once))
}
iterations() { case "$1" in *"/B/"* | array/*) echo 200 ;; *) echo 1000 ;; esac; }
count_one() {
  local name=$1 n=${2:-} runs
  [[ -n $n ]] || n=$(iterations "$name")
  if ! runs=$(arm_runs "$name" "$n"); then
    printf '%s\t%s\t\n' "$name" "$n"
    return 0
  fi
  printf '%s\t%s\t%s\n' "$name" "$n" "$runs"
}
export -f arm_total arm_runs iterations count_one
export bin plugin sysroot

tsv=$(mktemp)
trap 'rm -f "$tsv"' EXIT
count_one overhead/empty 1000 >>"$tsv"
count_one overhead/empty 200 >>"$tsv"
qemu-arm -L "$sysroot" "$bin" --list | grep -E -- "$filter" | grep -v '^overhead/' |
  xargs -P "$jobs" -I{} bash -c 'count_one "$1"' _ {} >>"$tsv"
[[ -z ${ARM_COUNTS_TSV:-} ]] || cp "$tsv" "$ARM_COUNTS_TSV"

awk -F'\t' '
  $1 == "overhead/empty" { empty[$2] = $3; next }
  { rows[++n] = $0 }
  END {
    for (i = 1; i <= n; i++) {
      split(rows[i], f, "\t")
      if (f[3] == "") printf "%-44s %10s\n", f[1], "failed"
      else printf "%-44s %10d\n", f[1], (f[3] - empty[f[2]]) / f[2]
    }
  }' "$tsv" | sort
