#!/usr/bin/env bash
# Configures, builds and runs the whole test suite of one CMake preset:
#   tools/ci/preset.sh arm        (JOBS=4 to limit the parallelism)
set -euo pipefail
cd "$(dirname "$0")/../.."

preset=${1:?usage: tools/ci/preset.sh <preset>}
jobs=${JOBS:-$(nproc)}

# Builds for another machine (-m32, 32-bit ARM) generate their tables with a
# zelc built for this one.
extra=()
case $preset in
    i386 | arm | arm-clang)
        host=build/zelc-host
        cmake -S . -B "$host" -G Ninja -DCMAKE_BUILD_TYPE=Release \
            -DZEL_BUILD_TESTS=OFF -DZEL_BUILD_EXAMPLES=OFF >/dev/null
        cmake --build "$host" -j "$jobs" --target zelc
        extra=(-DZELC_EXECUTABLE="$PWD/$host/compiler/zelc")
        ;;
esac

cmake --preset "$preset" "${extra[@]}" >/dev/null
cmake --build --preset "$preset" -j "$jobs"
ctest --preset "$preset" -j "$jobs"
