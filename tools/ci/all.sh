#!/usr/bin/env bash
# Everything CI checks, one step a line, in order. Every step runs even when
# an earlier one failed; the summary shows each result and its time, and the
# script fails if any step did. Append new steps at the end.
set -uo pipefail
cd "$(dirname "$0")/../.."
source tools/ci/steps.sh

step release  tools/ci/preset.sh release     # x86-64, gcc, Release, -Werror
step asan     tools/ci/preset.sh asan        # x86-64, clang, Debug, ASan + UBSan
step tsan     tools/ci/preset.sh tsan        # x86-64, clang, ThreadSanitizer
step i386     tools/ci/preset.sh i386        # -m32, gcc
step arm      tools/ci/preset.sh arm         # arm-linux-gnueabihf under qemu-arm
step install  tools/ci/install-check.sh      # installed copy: CMake and pkg-config users
step bench    tools/bench-smoke.sh           # benchmark suite builds and every case runs once
step fuzz     tools/fuzz-smoke.sh            # libFuzzer + ASan + UBSan, 60 s a target
step arm-clang tools/ci/preset.sh arm-clang  # 32-bit ARM built by clang, as Android builds it
step fuzz-arm tools/fuzz-arm.sh              # 32-bit ARM, standalone driver under qemu-arm, 60 s a target, 2 at a time
step fuzz-arm-clang env ZEL_FUZZ_ARM_COMPILER=clang ZEL_FUZZ_SECONDS=30 ZEL_FUZZ_PARALLEL=4 \
  tools/fuzz-arm.sh                          # the same built by clang (UBSan traps, guard pages), 30 s a target
step memcheck tools/ci/memcheck.sh           # unit and C tests, demo, fuzz seeds and corpora under valgrind
step fuzz-msan tools/fuzz-msan.sh            # libFuzzer + MemorySanitizer, 30 s a target, 2 at a time
step icount   tools/icount-check.sh         # x86-64 instruction counts of S, M, a call and every form against a baseline

finish
