#!/usr/bin/env bash
# Fuzzing on 32-bit ARM, the deployed target. Builds the fuzz targets with
# the ARM cross gcc (Thumb-2, ASan + UBSan, no recovery, RelWithDebInfo),
# linked with the standalone driver of fuzz/standalone, since no libFuzzer
# runtime exists for ARM here; replays every generated seed through every
# target (ctest, fuzz_seeds_*); then runs each target under qemu-arm for
# ZEL_FUZZ_SECONDS (default 60), ZEL_FUZZ_PARALLEL (default 2, at most 4) at
# a time, from the generated seeds and the corpora of earlier runs, kept
# under build/fuzz-arm/MODE/TARGET/corpus (MODE is ZEL_FUZZ_MODE: smoke, the
# default, or campaign). Fails on any crash, sanitizer report, broken
# property or hang; the input is kept under build/fuzz-arm/MODE/TARGET/artifacts/.
#
# ZEL_FUZZ_ARM_COMPILER=clang builds with clang instead, as Android does,
# in build/fuzz-arm-clang. clang has no sanitizer runtimes for ARM here, so
# UBSan's checks trap in place (SIGILL) and AddressSanitizer is left out;
# the targets' buffers then end where an inaccessible page begins
# (fuzz/support/placement.hpp), so a read or write past one still faults.
#
#   tools/fuzz-arm.sh                                   # CI
#   ZEL_FUZZ_ARM_COMPILER=clang tools/fuzz-arm.sh       # CI too
#   ZEL_FUZZ_MODE=campaign ZEL_FUZZ_SECONDS=600 tools/fuzz-arm.sh
#   ZEL_FUZZ_TARGETS="decode encode" tools/fuzz-arm.sh
#
# To reproduce a finding:
#   qemu-arm -L /usr/arm-linux-gnueabihf build/fuzz-arm/fuzz/zel_fuzz_TARGET ARTIFACT
set -euo pipefail

# Under qemu-user, LeakSanitizer cannot stop the process's threads (it needs
# ptrace, which qemu-user does not give its guests) and fails every exit, so
# leaks go unchecked here; the x86 runs check them. And qemu-user hands out
# guest addresses from 0x3f000000 down, then from the top of the 4 GiB space,
# while ASan's 32-bit shadow covers only up to 3 GiB: the default 256 MB
# quarantine outgrows the room below and an allocation lands above 3 GiB
# (ASan then fails its own check, "AddrIsInMem"). 64 MB fits. The cross
# build's programs carry the same defaults (emulated_asan_options.cpp); they
# are given again here because the ASAN_OPTIONS of fuzz/scripts/common.sh
# would override them.
#
# qemu-user does not hand the room of unmapped blocks out again at once, so
# one long-lived process that keeps mapping and unmapping memory gets there
# too, however little it holds at a time: the encode target did after about
# 550,000 inputs (7 minutes), and ASan's failed check then left it hung
# inside its own report.
# A run is therefore a series of processes of at most ZEL_FUZZ_RUN_SECONDS
# (default 120) each, every one going on from the corpus the one before
# kept, and each process is stopped if it outlives its time by two minutes,
# which fails the run as a hang.
ZEL_FUZZ_ASAN_OVERRIDES=detect_leaks=0:quarantine_size_mb=64
compiler=${ZEL_FUZZ_ARM_COMPILER:-gcc}
case $compiler in
    gcc)
        toolchain=arm-linux-gnueabihf.cmake
        build_name=fuzz-arm
        compiler_args=() ;;
    clang)
        toolchain=arm-linux-gnueabihf-clang.cmake
        build_name=fuzz-arm-clang
        export ZEL_FUZZ_SANITIZE=undefined
        compiler_args=(-DCMAKE_C_FLAGS=-fsanitize-trap=all -DCMAKE_CXX_FLAGS=-fsanitize-trap=all) ;;
    *) echo "fuzz-arm: ZEL_FUZZ_ARM_COMPILER is gcc or clang, not $compiler" >&2; exit 2 ;;
esac
ZEL_FUZZ_BUILD_DIR=${ZEL_FUZZ_BUILD_DIR:-$(cd "$(dirname "$0")/.." && pwd)/build/$build_name}
source "$(dirname "$0")/../fuzz/scripts/common.sh"

seconds=${ZEL_FUZZ_SECONDS:-60}
parallel=${ZEL_FUZZ_PARALLEL:-2}
[ "$parallel" -gt 4 ] && parallel=4
run_seconds=${ZEL_FUZZ_RUN_SECONDS:-120}
hang_seconds=120  # past -max_total_time, a process is taken to hang
root=$ZEL_FUZZ_BUILD/${ZEL_FUZZ_MODE:-smoke}
qemu=(qemu-arm -L /usr/arm-linux-gnueabihf)
# A guest that aborts makes qemu write a core file into the working directory.
ulimit -c 0

start=$SECONDS
zel_fuzz_configure "$ZEL_FUZZ_BUILD" \
    --toolchain "$ZEL_ROOT/cmake/toolchains/$toolchain" "${compiler_args[@]}" \
    -DZEL_FUZZ_DRIVER=standalone -DZEL_GTEST_FROM_SOURCE=ON
# gcc's notes on the ARM ABI fill the build's output; it is shown if it fails.
cmake --build "$ZEL_FUZZ_BUILD" -j "$ZEL_FUZZ_BUILD_JOBS" --target zel_fuzz_seeds \
    $(zel_fuzz_target_names) >"$ZEL_FUZZ_BUILD/build.log" 2>&1 ||
    { cat "$ZEL_FUZZ_BUILD/build.log"; exit 1; }
echo "fuzz-arm ($compiler): built in $((SECONDS - start)) s"
targets=$(echo $ZEL_FUZZ_TARGETS | tr ' ' '|')
ctest --test-dir "$ZEL_FUZZ_BUILD" -R "^fuzz_seeds_($targets)\$" --output-on-failure

# arm_fuzz_run TARGET SECONDS WORKDIR: zel_fuzz_run in processes of at most
# run_seconds each, stopping at the first that fails. WORKDIR/log ends up
# holding every process's log in turn, which the summary's figures add up.
arm_fuzz_run() {
    local target=$1 left=$2 work=$3 status=0 part
    : >"$work/log.all"
    while [ "$left" -gt 0 ]; do
        part=$((left < run_seconds ? left : run_seconds))
        left=$((left - part))
        ZEL_FUZZ_RUNNER=(timeout -k 10 $((part + hang_seconds)) "${qemu[@]}")
        zel_fuzz_run "$target" "$part" "$work" || status=$?
        { [ "$status" -eq 124 ] || [ "$status" -eq 137 ]; } &&
            echo "==ERROR: zel-fuzz: hang: the process outlived -max_total_time=$part by $hang_seconds s" >>"$work/log"
        cat "$work/log" >>"$work/log.all"
        [ "$status" -ne 0 ] && break
    done
    mv "$work/log.all" "$work/log"
    return "$status"
}

# Each run leaves its status beside its log.
start=$SECONDS
for t in $ZEL_FUZZ_TARGETS; do
    while [ "$(jobs -rp | wc -l)" -ge "$parallel" ]; do wait -n; done
    mkdir -p "$root/$t"
    (
        status=0
        arm_fuzz_run "$t" "$seconds" "$root/$t" || status=$?
        echo "$status" >"$root/$t/status"
    ) &
done
wait

echo "fuzz-arm ($compiler): ${seconds}s per target, $parallel at a time, $((SECONDS - start)) s wall"
zel_fuzz_summary_header
failed=0
for t in $ZEL_FUZZ_TARGETS; do
    result=ok
    if [ "$(cat "$root/$t/status")" != 0 ]; then
        result="FAILED (see $root/$t/log) $(ls "$root/$t/artifacts" | paste -sd ' ')"
        failed=1
    fi
    zel_fuzz_summary_line "$t" "$root/$t" "$result"
done
if [ "$failed" -ne 0 ]; then
    for t in $ZEL_FUZZ_TARGETS; do
        [ "$(cat "$root/$t/status")" = 0 ] && continue
        zel_fuzz_print_report "$t" "$root/$t/log"
    done
fi
exit "$failed"
