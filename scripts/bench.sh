#!/usr/bin/env bash
# Benchmarks, in an optimised build without sanitizers (build/bench).
set -euo pipefail
source "$(dirname "$0")/lib/env.sh"
"$ROOT/scripts/setup.sh" bench
"$ROOT/scripts/check-tools.sh" bench
cmake_configure "$BUILD/bench" -DCMAKE_BUILD_TYPE=Release -DLINKHORA_SANITIZE=OFF
cmake --build "$BUILD/bench" -j "$JOBS" --target benchmarks
"$BUILD/bench/benchmarks" "$@"
