#!/usr/bin/env bash
# No value is read before it is written: the memcheck preset's build (gcc,
# -O2 -g) runs the unit tests, the C tests, the demo and every fuzz seed and
# kept fuzz corpus under valgrind memcheck. Any report fails the step; the
# logs are kept under build/memcheck/valgrind/.
#
#   JOBS=2 tools/ci/memcheck.sh
set -euo pipefail
cd "$(dirname "$0")/../.."

jobs=${JOBS:-$(nproc)}
bin=build/memcheck
logs=$bin/valgrind
cmake --preset memcheck >/dev/null
cmake --build --preset memcheck -j "$jobs"
rm -rf "$logs"
mkdir -p "$logs"

vg=(valgrind -q --error-exitcode=99 --track-origins=yes --num-callers=30
    --suppressions=tools/ci/memcheck.supp)

# The runs, one a line: a log name, the environment (NAME=VALUE words, or
# -), then the command.
runs=()
# The unit tests in one shard per job: valgrind runs one thread at a time.
for ((i = 0; i < jobs; ++i)); do
    runs+=("unit-$i GTEST_TOTAL_SHARDS=$jobs,GTEST_SHARD_INDEX=$i $bin/tests/zel_unit_tests --gtest_brief=1")
done
for t in "$bin"/tests/zel_c_*; do runs+=("$(basename "$t") - $t"); done
runs+=("demo - $bin/examples/zel_demo")
# Each target replays its seeds and whatever corpora earlier fuzz runs kept
# (tools/fuzz-smoke.sh, tools/fuzz-campaign.sh: build/fuzz*/.../TARGET/corpus).
for t in decode encode query roundtrip; do
    corpora=$(find build -path "*/$t/corpus" -type d -not -empty 2>/dev/null | sort | tr '\n' ' ')
    runs+=("fuzz-$t - $bin/fuzz/zel_fuzz_$t -runs=0 $bin/fuzz/seeds/$t $corpora")
done

run_one() {
    local name=$1 vars=()
    [ "$2" = - ] || IFS=, read -ra vars <<<"$2"
    shift 2
    # valgrind follows no child: the variables go in front of it, not of the test.
    if env "${vars[@]}" "${vg[@]}" "$@" >"$logs/$name.log" 2>&1; then
        echo "ok      $name"
    else
        echo "FAILED  $name (status $?, $logs/$name.log)"
        touch "$logs/$name.failed"
    fi
}

for r in "${runs[@]}"; do
    # At most $jobs runs at once.
    while [ "$(jobs -rp | wc -l)" -ge "$jobs" ]; do wait -n || true; done
    # shellcheck disable=SC2086  # the command's words
    run_one $r &
done
wait
failed=0
compgen -G "$logs/*.failed" >/dev/null && failed=1
if [ "$failed" -ne 0 ]; then
    for log in "$logs"/*.log; do
        grep -q '^==[0-9]*== [A-Z]' "$log" && { echo "--- $log"; head -80 "$log"; }
    done
fi
exit "$failed"
