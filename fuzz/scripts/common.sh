# Shared by the fuzz scripts of tools/ (smoke, campaign, msan, arm):
# configure and build the sanitized fuzz build, run one target, read its
# figures.
# shellcheck shell=bash

ZEL_ROOT=$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)
ZEL_FUZZ_BUILD=${ZEL_FUZZ_BUILD_DIR:-$ZEL_ROOT/build/fuzz}
# zel_fuzz_also TARGET...: a script's targets beside these, unless the
# caller named the targets in ZEL_FUZZ_TARGETS.
zel_fuzz_chosen=${ZEL_FUZZ_TARGETS:+1}
ZEL_FUZZ_TARGETS=${ZEL_FUZZ_TARGETS:-"decode roundtrip encode query tables"}
zel_fuzz_also() {
    [ -n "$zel_fuzz_chosen" ] || ZEL_FUZZ_TARGETS="$ZEL_FUZZ_TARGETS $*"
}
ZEL_FUZZ_BUILD_JOBS=${ZEL_FUZZ_BUILD_JOBS:-4}
ZEL_FUZZ_BUILD32=${ZEL_FUZZ_BUILD32_DIR:-$ZEL_ROOT/build/fuzz32}
ZEL_FUZZ_BUILD_COV=${ZEL_FUZZ_BUILD_COV_DIR:-$ZEL_ROOT/build/fuzz-cov}
ZEL_FUZZ_BUILD_MSAN=${ZEL_FUZZ_BUILD_MSAN_DIR:-$ZEL_ROOT/build/fuzz-msan}
# Where the target binaries come from: the 64-bit build, or with
# ZEL_FUZZ_M32=1 the 32-bit one (4-byte pointers, like the deployed target).
ZEL_FUZZ_BIN=$ZEL_FUZZ_BUILD/fuzz
[ "${ZEL_FUZZ_M32:-0}" = 1 ] && ZEL_FUZZ_BIN=$ZEL_FUZZ_BUILD32/fuzz

# What runs a target binary: nothing for the host's, an emulator for a
# cross build's (tools/fuzz-arm.sh).
ZEL_FUZZ_RUNNER=()

# Sanitizer reports end the process with a non-zero status; leaks are
# reported at exit by LeakSanitizer. ZEL_FUZZ_ASAN_OVERRIDES, appended last,
# changes what cannot work where the targets run.
export ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=1:abort_on_error=1:strict_string_checks=1:detect_stack_use_after_return=1:check_initialization_order=1${ZEL_FUZZ_ASAN_OVERRIDES:+:$ZEL_FUZZ_ASAN_OVERRIDES}}
export UBSAN_OPTIONS=${UBSAN_OPTIONS:-halt_on_error=1:print_stacktrace=1}

# zel_fuzz_configure DIR [cmake arguments...]: a sanitized fuzz build in DIR,
# under ZEL_FUZZ_SANITIZE (AddressSanitizer and UBSan unless said otherwise).
zel_fuzz_configure() {
    local dir=$1
    shift
    cmake -S "$ZEL_ROOT" -B "$dir" -G Ninja "$@" \
        -DCMAKE_BUILD_TYPE=RelWithDebInfo -DZEL_SANITIZE="${ZEL_FUZZ_SANITIZE:-address;undefined}" \
        -DZEL_BUILD_FUZZ=ON -DZEL_BUILD_TESTS=ON >/dev/null
}

zel_fuzz_build() {
    zel_fuzz_configure "$ZEL_FUZZ_BUILD" -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++
    cmake --build "$ZEL_FUZZ_BUILD" -j "$ZEL_FUZZ_BUILD_JOBS" \
        --target zel_fuzz_seeds $(zel_fuzz_target_names)
    if [ "${ZEL_FUZZ_M32:-0}" = 1 ]; then zel_fuzz_build32; fi
}

# The targets under MemorySanitizer (tools/fuzz-msan.sh), into
# $ZEL_FUZZ_BUILD_MSAN/fuzz. Every object they link is instrumented but the
# C++ library, of which they use only what is inline; the generators, whose
# containers call into it, are not, so seeds and dictionary come from the
# usual build.
zel_fuzz_build_msan() {
    ZEL_FUZZ_SANITIZE=memory zel_fuzz_configure "$ZEL_FUZZ_BUILD_MSAN" \
        -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ \
        -DCMAKE_C_FLAGS=-fsanitize-memory-track-origins=2 \
        -DCMAKE_CXX_FLAGS=-fsanitize-memory-track-origins=2
    cmake --build "$ZEL_FUZZ_BUILD_MSAN" -j "$ZEL_FUZZ_BUILD_JOBS" --target $(zel_fuzz_target_names)
    zel_fuzz_configure "$ZEL_FUZZ_BUILD" -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++
    cmake --build "$ZEL_FUZZ_BUILD" -j "$ZEL_FUZZ_BUILD_JOBS" --target zel_fuzz_seeds
}

zel_fuzz_target_names() {
    for t in $ZEL_FUZZ_TARGETS; do echo "zel_fuzz_$t"; done
}

# The targets built with -m32. Seeds and dictionary come from the 64-bit
# build (the input format does not depend on the word size).
zel_fuzz_build32() {
    zel_fuzz_configure "$ZEL_FUZZ_BUILD32" \
        -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ \
        -DCMAKE_C_FLAGS=-m32 -DCMAKE_CXX_FLAGS=-m32 \
        -DCMAKE_EXE_LINKER_FLAGS=-m32 -DCMAKE_SHARED_LINKER_FLAGS=-m32 \
        -DZEL_GTEST_FROM_SOURCE=ON
    cmake --build "$ZEL_FUZZ_BUILD32" -j "$ZEL_FUZZ_BUILD_JOBS" --target $(zel_fuzz_target_names)
}

# zel_fuzz_line_coverage ROOT: replays ROOT/TARGET/corpus through targets
# built with source-based coverage and prints, per target, the line and
# branch coverage of the library's encode/ and decode/ code and of all of src/.
zel_fuzz_line_coverage() {
    local root=$1
    cmake -S "$ZEL_ROOT" -B "$ZEL_FUZZ_BUILD_COV" -G Ninja \
        -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ -DCMAKE_BUILD_TYPE=RelWithDebInfo \
        "-DCMAKE_C_FLAGS=-fprofile-instr-generate -fcoverage-mapping" \
        "-DCMAKE_CXX_FLAGS=-fprofile-instr-generate -fcoverage-mapping" \
        -DCMAKE_EXE_LINKER_FLAGS=-fprofile-instr-generate \
        -DCMAKE_SHARED_LINKER_FLAGS=-fprofile-instr-generate \
        -DZEL_BUILD_FUZZ=ON -DZEL_BUILD_TESTS=ON >/dev/null
    cmake --build "$ZEL_FUZZ_BUILD_COV" -j "$ZEL_FUZZ_BUILD_JOBS" --target $(zel_fuzz_target_names) >/dev/null
    printf '%-10s %-14s %8s %9s\n' target code lines branches
    local t bin prof part
    for t in $ZEL_FUZZ_TARGETS; do
        bin=$ZEL_FUZZ_BUILD_COV/fuzz/zel_fuzz_$t
        prof=$root/$t/coverage
        mkdir -p "$prof"
        LLVM_PROFILE_FILE=$prof/run.profraw "$bin" -runs=0 "$root/$t/corpus" \
            "$ZEL_FUZZ_BUILD/fuzz/seeds/$t" >/dev/null 2>&1 || true
        llvm-profdata merge -o "$prof/run.profdata" "$prof/run.profraw"
        for part in decode encode query schema ""; do
            local report
            report=$(llvm-cov report "$bin" -instr-profile="$prof/run.profdata" "$ZEL_ROOT/src/$part" 2>/dev/null)
            # A part the target does not link matches no file, and llvm-cov
            # then reports every file: skip it.
            grep -q '^fuzz/' <<<"$report" && continue
            awk -v t="$t" -v p="src/$part" '/^TOTAL/ {printf "%-10s %-14s %8s %9s\n", t, p, $10, $13}' <<<"$report"
        done
    done
}

# zel_fuzz_run TARGET SECONDS WORKDIR [extra libFuzzer flags...]
# Runs TARGET on WORKDIR/corpus (kept between runs) plus the generated
# seeds; the log goes to WORKDIR/log, crashes to WORKDIR/artifacts/.
# Returns non-zero on any finding.
zel_fuzz_run() {
    local target=$1 seconds=$2 work=$3
    shift 3
    mkdir -p "$work/corpus" "$work/artifacts"
    rm -f "$work"/artifacts/*
    local status=0
    "${ZEL_FUZZ_RUNNER[@]}" "$ZEL_FUZZ_BIN/zel_fuzz_$target" \
        -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 -malloc_limit_mb=2048 \
        -dict="$ZEL_FUZZ_BUILD/fuzz/zel.dict" -artifact_prefix="$work/artifacts/" \
        -print_final_stats=1 "$@" "$work/corpus" "$ZEL_FUZZ_BUILD/fuzz/seeds/$target" \
        >"$work/log" 2>&1 || status=$?
    # A report or a kept input is a finding even if the exit status hid it.
    if [ "$status" -eq 0 ] &&
        { grep -qE 'ERROR: (AddressSanitizer|LeakSanitizer|libFuzzer|zel-fuzz)|MemorySanitizer|runtime error:|property broken|SUMMARY: ' "$work/log" ||
          [ -n "$(ls -A "$work/artifacts")" ]; }; then
        status=1
    fi
    return "$status"
}

# zel_fuzz_figures WORKDIR: "executions edges features corpus-entries", from
# the final statistics both drivers print, or from the last status line
# ("#EXECS ... cov: EDGES ft: FEATURES") of a run that died before them.
zel_fuzz_figures() {
    local log=$1/log
    local execs edges features corpus
    # A pattern that matches nothing must not end a caller under set -e.
    execs=$(grep -h 'stat::number_of_executed_units' "$log" | awk '{s += $2} END {print s + 0}' || true)
    if [ "$execs" = 0 ]; then execs=$(grep -hoE '^#[0-9]+' "$log" | tail -1 | tr -d '#' || true); fi
    edges=$(grep -hoE 'cov: [0-9]+' "$log" | tail -1 | awk '{print $2}' || true)
    features=$(grep -hoE 'ft: [0-9]+' "$log" | tail -1 | awk '{print $2}' || true)
    corpus=$(find "$1/corpus" -type f | wc -l)
    echo "${execs:-0} ${edges:-0} ${features:-0} $corpus"
}

# zel_fuzz_summary_line TARGET WORKDIR RESULT: one row of a run's table,
# under the header that zel_fuzz_summary_header prints.
zel_fuzz_summary_header() {
    printf '%-10s %12s %8s %9s %7s  %s\n' target executions edges features corpus result
}
zel_fuzz_summary_line() {
    local execs edges features corpus
    read -r execs edges features corpus < <(zel_fuzz_figures "$2")
    printf '%-10s %12s %8s %9s %7s  %s\n' "$1" "$execs" "$edges" "$features" "$corpus" "$3"
}

# The lines that open a finding's report in a run's log.
ZEL_FUZZ_REPORT_LINES='ERROR|MemorySanitizer|runtime error|property broken'

# zel_fuzz_print_report TARGET LOG: a failed run's report, for the CI log.
zel_fuzz_print_report() {
    echo "--- $1"
    grep -E -A40 "$ZEL_FUZZ_REPORT_LINES" "$2" | head -60 || true
}

# zel_fuzz_print_reports ROOT: the report of each target whose log,
# ROOT/TARGET/log, holds one.
zel_fuzz_print_reports() {
    local t log
    for t in $ZEL_FUZZ_TARGETS; do
        log=$1/$t/log
        if [ -f "$log" ] && grep -qE "$ZEL_FUZZ_REPORT_LINES" "$log"; then
            zel_fuzz_print_report "$t" "$log"
        fi
    done
}
