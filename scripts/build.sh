#!/usr/bin/env bash
# Builds the native tests and both Windows builds. Targets: native, native32,
# win32, win64 (default: all), clang. native32: the unit tests as static
# 32-bit Linux code, optimised for size as the shipped program is (the x87
# keeps figures in its registers only where the optimiser lets it), run
# natively or under qemu (scripts/setup.sh). clang:
# the unit tests built by clang (sanitizers on), for what g++ lets through.
set -euo pipefail
source "$(dirname "$0")/lib/env.sh"

build_native() {
  cmake_configure "$BUILD/native" -DCMAKE_BUILD_TYPE=Debug
  cmake --build "$BUILD/native" -j "$JOBS"
}
build_native32() {
  cmake_configure "$BUILD/native32" -DCMAKE_BUILD_TYPE=MinSizeRel \
    -DCMAKE_TOOLCHAIN_FILE="$ROOT/cmake/linux-i686.cmake"
  cmake --build "$BUILD/native32" -j "$JOBS"
}
build_clang() {
  CC=clang CXX=clang++ cmake_configure "$BUILD/clang" -DCMAKE_BUILD_TYPE=Debug
  cmake --build "$BUILD/clang" -j "$JOBS" --target unit_tests
}
build_win32() {
  cmake_configure "$BUILD/win32" -DCMAKE_BUILD_TYPE=MinSizeRel \
    -DCMAKE_TOOLCHAIN_FILE="$ROOT/cmake/mingw-i686.cmake"
  cmake --build "$BUILD/win32" -j "$JOBS"
}
build_win64() {
  cmake_configure "$BUILD/win64" -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DCMAKE_TOOLCHAIN_FILE="$ROOT/cmake/mingw-x86_64.cmake" -DLINKHORA_WINE_TESTS=ON
  cmake --build "$BUILD/win64" -j "$JOBS"
}

targets=("$@")
((${#targets[@]})) || targets=(native native32 win32 win64)
for t in "${targets[@]}"; do
  echo "== build $t"
  "build_$t"
done
