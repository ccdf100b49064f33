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
compiler=${ARM_COMPILER:-gcc}
case $compiler in
  gcc) toolchain=$root/cmake/toolchains/arm-linux-gnueabihf.cmake ;;
  clang) toolchain=$root/cmake/toolchains/arm-linux-gnueabihf-clang.cmake ;;
  *) echo "ARM_COMPILER must be gcc or clang" >&2; exit 2 ;;
esac
build=$root/build/bench-arm-prof-$compiler
sysroot=/usr/arm-linux-gnueabihf

cmake -S "$root" -B "$build" -G Ninja -DCMAKE_TOOLCHAIN_FILE="$toolchain" \
  -DCMAKE_BUILD_TYPE=Release \
  -DCMAKE_C_FLAGS_RELEASE="-O2 -g -DNDEBUG" -DCMAKE_CXX_FLAGS_RELEASE="-O2 -g -DNDEBUG" \
  -DZEL_BUILD_BENCH=ON -DZEL_BENCH_COUNT_ONLY=ON -DZEL_BUILD_TESTS=OFF \
  -DZEL_BUILD_EXAMPLES=OFF >/dev/null
cmake --build "$build" --target zel_bench_count >/dev/null
plugin=$build/icount.so
[[ $plugin -nt $root/tools/arm-count/icount.c ]] ||
  cc -O2 -shared -fPIC -o "$plugin" "$root/tools/arm-count/icount.c"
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
