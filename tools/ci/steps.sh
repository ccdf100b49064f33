# Step runner for tools/ci/all.sh: `step NAME COMMAND...` runs one step with
# its output in the log, `finish` prints the summary and sets the exit code.
ZEL_STEP_RESULTS=()
ZEL_STEP_FAILED=0

step() {
    local name=$1
    shift
    local start=$SECONDS
    echo "::: $name: $*"
    if "$@"; then
        ZEL_STEP_RESULTS+=("$(printf '%-10s ok     %4ds' "$name" $((SECONDS - start)))")
    else
        ZEL_STEP_RESULTS+=("$(printf '%-10s FAILED %4ds' "$name" $((SECONDS - start)))")
        ZEL_STEP_FAILED=1
    fi
}

finish() {
    echo "::: summary"
    printf '%s\n' "${ZEL_STEP_RESULTS[@]}"
    return "$ZEL_STEP_FAILED"
}
