#!/usr/bin/env bash
# Installs the release build into a temporary prefix and builds two programs
# against the installed copy alone: a C++ one through find_package(zel_encdec)
# and a C99 one through pkg-config. Both must run and pass.
set -euo pipefail
cd "$(dirname "$0")/../.."
root=$PWD
jobs=${JOBS:-$(nproc)}

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
prefix=$work/prefix

cmake --preset release >/dev/null
cmake --build --preset release -j "$jobs"
cmake --install build/release --prefix "$prefix" >/dev/null

echo "== find_package(zel_encdec) consumer"
cmake -S tests/install/cmake -B "$work/cmake" -G Ninja -DCMAKE_BUILD_TYPE=Release \
  -DCMAKE_PREFIX_PATH="$prefix" >/dev/null
cmake --build "$work/cmake" -j "$jobs"
"$work/cmake/cmake_consumer"

echo "== pkg-config consumer (C99)"
pc_file=$(find "$prefix" -name zel_encdec.pc -print -quit)
export PKG_CONFIG_PATH="$(dirname "$pc_file")${PKG_CONFIG_PATH:+:$PKG_CONFIG_PATH}"
pc_libdir=$(pkg-config --variable=libdir zel_encdec)
# shellcheck disable=SC2046  # pkg-config's output is a list of words
cc -std=c99 -pedantic-errors -Wall -Wextra -Werror -D_POSIX_C_SOURCE=200809L \
  -I"$root/tests/install" \
  "$root/tests/install/pkgconfig_consumer.c" "$root/tests/install/tiny_service.c" \
  $(pkg-config --cflags --libs zel_encdec) -Wl,-rpath,"$pc_libdir" \
  -o "$work/pkgconfig_consumer"
"$work/pkgconfig_consumer"
