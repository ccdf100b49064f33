#!/usr/bin/env bash
# Worst-case stack of zel_idl_message_encode and zel_idl_message_decode
# against aggregate nesting depth, on x86-64 and on 32-bit ARM (run under
# qemu-arm), measured by painting the stack (bench/stack/stack_probe.cpp).
# Also lists the static frame of every library function (-fstack-usage), so
# the figures can be traced to the frames on the call chain.
#
#   tools/stack-usage.sh            both targets
#   STACK_TARGETS=x86-64 tools/stack-usage.sh
set -euo pipefail

root=$(cd "$(dirname "$0")/.." && pwd)
out=$root/build/stack
opt=${STACK_OPT:--O2}
targets=${STACK_TARGETS:-"x86-64 arm"}
mkdir -p "$out"

lib_sources=$(find "$root/src" -name '*.cpp' | sort)
probe_sources="$root/tests/support/fixtures.cpp $root/bench/shapes/content.cpp
  $root/bench/shapes/shape_tables.cpp $root/bench/shapes/series.cpp
  $root/bench/stack/stack_probe.cpp"
includes="-I$root/include -I$root/src -I$root/tests/support -I$root/bench"

# build_probe TARGET COMPILER FLAGS...; LIB_FLAGS: flags for the library's
# sources alone, as src/CMakeLists.txt adds them for the target.
build_probe() {
  local target=$1 cxx=$2 dir=$out/$1 objs=()
  shift 2
  rm -rf "$dir" && mkdir -p "$dir"
  for src in $lib_sources; do
    local obj=$dir/lib_$(basename "$src" .cpp).o
    # The library's own flags, as src/CMakeLists.txt gives them.
    "$cxx" -std=c++20 $opt "$@" -fno-exceptions -fno-rtti -fno-asynchronous-unwind-tables \
      -fvisibility=hidden -fPIC -fstack-usage ${LIB_FLAGS:-} $includes -c "$src" -o "$obj"
    objs+=("$obj")
  done
  for src in $probe_sources; do
    local obj=$dir/probe_$(basename "$src" .cpp).o
    "$cxx" -std=c++20 $opt "$@" -Wno-missing-field-initializers $includes -c "$src" -o "$obj"
    objs+=("$obj")
  done
  "$cxx" "$@" "${objs[@]}" -o "$dir/stack_probe" -pthread -Wl,-z,now
}

report() {  # target runner...
  local target=$1
  shift
  echo "## $target ($opt)"
  echo
  echo "| what | depth | encode stack bytes | decode stack bytes |"
  echo "|---|---|---|---|"
  "$@" "$out/$target/stack_probe" | awk '{ printf "| %s | %s | %s | %s |\n", $1, $2, $3, $4 }'
  echo
  echo "Largest static frames of the library (-fstack-usage):"
  echo
  cat "$out/$target"/lib_*.su | sed -E 's/^[^:]*:[0-9]+:[0-9]+://' | sort -t$'\t' -k2,2nr | head -12 |
    awk -F'\t' '{ printf "    %6s  %s  (%s)\n", $2, $1, $3 }'
  echo
}

for target in $targets; do
  case $target in
    x86-64)
      build_probe x86-64 "${CXX:-g++}"
      report x86-64 ;;
    arm)
      LIB_FLAGS=-mgeneral-regs-only build_probe arm arm-linux-gnueabihf-g++ -static
      report arm qemu-arm -L /usr/arm-linux-gnueabihf ;;
    *) echo "unknown target $target" >&2; exit 2 ;;
  esac
done
