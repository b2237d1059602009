#!/usr/bin/env bash
# Builds the native tests and both Windows builds. Targets: native, native32,
# win32, win64 (default: all). native32: the unit tests as static 32-bit
# Linux code, run natively or under qemu (scripts/setup.sh).
set -euo pipefail
source "$(dirname "$0")/lib/env.sh"

gen=()
command -v ninja >/dev/null && gen=(-G Ninja)

build_native() {
  cmake -S "$ROOT" -B "$BUILD/native" "${gen[@]}" -DCMAKE_BUILD_TYPE=Debug >/dev/null
  cmake --build "$BUILD/native" -j "$JOBS"
}
build_native32() {
  cmake -S "$ROOT" -B "$BUILD/native32" "${gen[@]}" -DCMAKE_BUILD_TYPE=Debug \
    -DCMAKE_TOOLCHAIN_FILE="$ROOT/cmake/linux-i686.cmake" >/dev/null
  cmake --build "$BUILD/native32" -j "$JOBS"
}
build_win32() {
  cmake -S "$ROOT" -B "$BUILD/win32" "${gen[@]}" -DCMAKE_BUILD_TYPE=MinSizeRel \
    -DCMAKE_TOOLCHAIN_FILE="$ROOT/cmake/mingw-i686.cmake" >/dev/null
  cmake --build "$BUILD/win32" -j "$JOBS"
}
build_win64() {
  cmake -S "$ROOT" -B "$BUILD/win64" "${gen[@]}" -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DCMAKE_TOOLCHAIN_FILE="$ROOT/cmake/mingw-x86_64.cmake" -DLINKHORA_WINE_TESTS=ON >/dev/null
  cmake --build "$BUILD/win64" -j "$JOBS"
}

targets=("$@")
((${#targets[@]})) || targets=(native native32 win32 win64)
for t in "${targets[@]}"; do
  echo "== build $t"
  "build_$t"
done
