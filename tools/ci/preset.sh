#!/usr/bin/env bash
# Configures, builds and runs the whole test suite of one CMake preset:
#   tools/ci/preset.sh arm        (JOBS=4 to limit the parallelism)
set -euo pipefail
cd "$(dirname "$0")/../.."

preset=${1:?usage: tools/ci/preset.sh <preset>}
jobs=${JOBS:-$(nproc)}

cmake --preset "$preset" >/dev/null
cmake --build --preset "$preset" -j "$jobs"
ctest --preset "$preset" -j "$jobs"
