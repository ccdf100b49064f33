#!/usr/bin/env bash
# Where one case's instructions go on 32-bit ARM: builds the counting driver
# with debug information (the same -O2 code) and prints instructions per run
# by function and by source line.
#
#   tools/arm-count/profile.sh 'shape/M/decode/zel' [N]
#   ARM_COMPILER=clang ...   built by clang
#   ARM_PROFILE_ASM=decode_items ...   also the disassembly of the library's
#                                      functions whose name holds that, with
#                                      each instruction's count per run
set -euo pipefail

root=$(cd "$(dirname "$0")/../.." && pwd)
name=$1
n=${2:-200}
build=$root/build/bench-arm-prof-${ARM_COMPILER:-gcc}

source "$root/tools/arm-count/common.sh"
arm_count_build "$root" "$build" "-O2 -g -DNDEBUG" "${BENCH_JOBS:-4}"
sysroot=$arm_sysroot
plugin=$build/icount.so
bin=$build/bench/zel_bench_count
lib=$(readlink -f "$build/src/libzel_encdec.so")

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
for runs in "$n" $((n * 2)); do
  mkdir -p "$work/$runs"
  qemu-arm -L "$sysroot" -E LD_DEBUG=files -d page,plugin \
    -plugin "$plugin,profile=$work/$runs/counts" "$bin" --count "$name" "$runs" \
    >/dev/null 2>"$work/$runs/log"
done
python3 "$root/tools/arm-count/profile.py" "$n" "$work/$n" "$work/$((n * 2))" "$bin" "$lib" \
  ${ARM_PROFILE_ASM:+"$ARM_PROFILE_ASM"}
