#!/usr/bin/env bash
# Checks that every tool the build, the tests and the run call is there, and
# stops at the first one missing with one line naming it and the Debian
# package that brings it. Programs are looked up on PATH (Wine's 64-bit
# loader also in /usr/lib/wine, where Debian puts it).
#
#   scripts/check-tools.sh          everything the default test run needs
#   scripts/check-tools.sh i686     that, and 32-bit Wine for the shipped program's runs
#   scripts/check-tools.sh bench    only what the native build of the benchmarks needs
set -uo pipefail
source "$(dirname "$0")/lib/env.sh"
source "$ROOT/scripts/lib/toolchains.sh"

bench=0
i686=0
case "${1:-}" in
  "") ;;
  i686) i686=1 ;;
  bench) bench=1 ;;
  *)
    echo "usage: scripts/check-tools.sh [i686|bench]" >&2
    exit 2
    ;;
esac

found=0
missing() {  # what package
  echo "missing: $1, from the Debian package $2 (apt-get install --reinstall $2)" >&2
  exit 1
}
program() {  # name package
  command -v "$1" >/dev/null || missing "$1" "$2"
  found=$((found + 1))
}
# Any of the files, each a glob.
any_file() {  # what package glob...
  local what=$1 package=$2 pattern f
  shift 2
  for pattern in "$@"; do
    for f in $pattern; do
      if [ -e "$f" ]; then
        found=$((found + 1))
        return
      fi
    done
  done
  missing "$what" "$package"
}

program cmake cmake
program c++ build-essential
if ((!bench)); then
  while read -r tool package; do
    program "$tool" "$package"
  done < <(toolchain_tools)
  program x86_64-w64-mingw32-objdump binutils-mingw-w64-x86-64
  PATH="$PATH:/usr/lib/wine" program wine64 wine64
  program wineserver wine
  program Xvfb xvfb
  program xdotool xdotool
  program import imagemagick
  # The shipped program's runs: the 32-bit unit tests and 32-bit Wine, under
  # qemu where the kernel does not run 32-bit code itself.
  program qemu-i386-static qemu-user-static
fi
# The native build's configuring asks for GoogleTest, benchmarks or not.
any_file "GoogleTest headers (gtest/gtest.h)" libgtest-dev /usr/include/gtest/gtest.h
any_file "GoogleTest libraries (libgtest)" libgtest-dev "/usr/lib/*/libgtest.a" "/usr/lib/*/libgtest.so"
((bench)) || any_file "GoogleTest sources (/usr/src/googletest)" googletest /usr/src/googletest/CMakeLists.txt
if ((!bench)); then
  ((!i686)) || any_file "Wine's 32-bit loader (/usr/lib/wine/wine)" wine32:i386 /usr/lib/wine/wine
  any_file "32-bit static C++ libraries (g++ -m32 -static)" g++-multilib "/usr/lib/gcc/x86_64-linux-gnu/*/32/libstdc++.a"
  any_file "32-bit static C library (gcc -m32 -static)" g++-multilib /usr/lib32/libc.a
fi
any_file "Google Benchmark headers (benchmark/benchmark.h)" libbenchmark-dev /usr/include/benchmark/benchmark.h
any_file "Google Benchmark libraries (libbenchmark)" libbenchmark-dev "/usr/lib/*/libbenchmark.so" "/usr/lib/*/libbenchmark.a"
echo "check-tools: all $found tools found"
