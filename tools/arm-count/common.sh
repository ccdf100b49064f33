# Shared by tools/bench-count-arm.sh and tools/arm-count/profile.sh. Source
# it; it defines functions only.

arm_sysroot=/usr/arm-linux-gnueabihf

# arm_count_build ROOT BUILD FLAGS JOBS: builds the counting driver for
# 32-bit ARM into BUILD, by $ARM_COMPILER (gcc, the default, or clang) with
# the C and C++ flags FLAGS, and the counting plugin beside it.
arm_count_build() {
  local root=$1 build=$2 flags=$3 jobs=$4 toolchain
  case ${ARM_COMPILER:-gcc} in
    gcc) toolchain=$root/cmake/toolchains/arm-linux-gnueabihf.cmake ;;
    clang) toolchain=$root/cmake/toolchains/arm-linux-gnueabihf-clang.cmake ;;
    *) echo "ARM_COMPILER must be gcc or clang" >&2; return 2 ;;
  esac
  cmake -S "$root" -B "$build" -G Ninja -DCMAKE_TOOLCHAIN_FILE="$toolchain" \
    -DCMAKE_BUILD_TYPE=Release \
    -DCMAKE_C_FLAGS_RELEASE="$flags" -DCMAKE_CXX_FLAGS_RELEASE="$flags" \
    -DZEL_BUILD_BENCH=ON -DZEL_BENCH_COUNT_ONLY=ON -DZEL_BUILD_TESTS=OFF \
    -DZEL_BUILD_EXAMPLES=OFF >/dev/null
  cmake --build "$build" --target zel_bench_count -j "$jobs" >/dev/null
  if [[ ! $build/icount.so -nt $root/tools/arm-count/icount.c ]]; then
    cc -O2 -shared -fPIC -o "$build/icount.so" "$root/tools/arm-count/icount.c"
  fi
}
