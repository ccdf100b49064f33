#!/usr/bin/env bash
# Installs, from the Debian 12 archive, every package the builds, tests,
# fuzzers and benchmarks need; installs nothing when all are present, so it
# may run any number of times. Needs root (or sudo) only when something is
# missing. With the argument `host`, only what the release build and its
# demo need (make demo).
#
#   tools/install-deps.sh [host]
#
# gcc-multilib/g++-multilib conflict with the ARM cross compiler on Debian
# 12; the -m32 builds use the lib32 runtime packages below instead, and
# recommended packages are left out because they would pull gcc-multilib in.
set -euo pipefail

host_packages=(
  # host toolchains and build tools
  g++ clang cmake ninja-build make pkg-config binutils
  # test framework (built from source for the cross and -m32 builds)
  libgtest-dev googletest
)
packages=(
  "${host_packages[@]}"
  # 32-bit ARM cross build, its tests run under user-mode qemu
  g++-arm-linux-gnueabihf libc6-dev-armhf-cross qemu-user
  # i386 (-m32) builds with gcc and clang
  lib32stdc++-12-dev lib32gcc-12-dev libc6-dev-i386
  # sanitizer and libFuzzer runtimes for clang
  libclang-rt-14-dev
  # benchmarks and their peer codecs
  libbenchmark-dev nanopb libnanopb-dev libprotobuf-c-dev protobuf-c-compiler
  valgrind
)

case "${1:-all}" in
  host) packages=("${host_packages[@]}") ;;
  all) ;;
  *) echo "usage: tools/install-deps.sh [host]" >&2; exit 2 ;;
esac

missing=()
for p in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed'; then
    missing+=("$p")
  fi
done

if [ ${#missing[@]} -eq 0 ]; then
  echo "install-deps: all ${#packages[@]} packages present"
  exit 0
fi

echo "install-deps: installing ${missing[*]}"
sudo=()
if [ "$(id -u)" -ne 0 ]; then
  command -v sudo >/dev/null || { echo "install-deps: run as root" >&2; exit 1; }
  sudo=(sudo)
fi
export DEBIAN_FRONTEND=noninteractive
"${sudo[@]}" apt-get update
"${sudo[@]}" apt-get install -y --no-install-recommends "${missing[@]}"
