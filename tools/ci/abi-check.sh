#!/usr/bin/env bash
# ABI check: the release build of the shared object, with the debug
# information abidiff reads, against the committed baseline
# abi/libzel_encdec.abi (x86-64, gcc). Functions and variables added since
# the baseline pass; a function or variable removed, or one whose
# parameters, result or the types they reach changed, fails. Changes that
# keep every layout (a type spelled through another typedef, say) are
# harmless to abidiff and pass.
#
#   tools/ci/abi-check.sh            compare (CI)
#   tools/ci/abi-check.sh --update   write the baseline from this build
#
# Update the baseline when a release is cut (the added functions become part
# of it), or when the SONAME is bumped for a change that breaks the ABI on
# purpose (README.md, "Versioning").
set -euo pipefail
cd "$(dirname "$0")/../.."
jobs=${JOBS:-$(nproc)}
build=build/abi
baseline=abi/libzel_encdec.abi

cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release \
  -DCMAKE_C_COMPILER=gcc -DCMAKE_CXX_COMPILER=g++ \
  -DCMAKE_C_FLAGS=-g -DCMAKE_CXX_FLAGS=-g \
  -DZEL_BUILD_TESTS=OFF -DZEL_BUILD_EXAMPLES=OFF >/dev/null
cmake --build "$build" -j "$jobs" --target zel_encdec >/dev/null
lib=$build/src/libzel_encdec.so.1

if [ "${1:-}" = --update ]; then
  abidw --headers-dir include --no-corpus-path --no-comp-dir-path --no-show-locs \
    --out-file "$baseline" "$lib"
  echo "abi-check: wrote $baseline"
  exit 0
fi

# abidiff's status: 0 no change; bit 4 a change, bit 8 an incompatible one;
# added functions are left out of the report and of the status.
if abidiff --no-added-syms --headers-dir2 include "$baseline" "$lib"; then
  echo "abi-check: the ABI of the baseline holds"
else
  echo "abi-check: the ABI changed (see above); README.md, \"Versioning\", says what follows" >&2
  exit 1
fi
