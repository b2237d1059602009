#!/usr/bin/env bash
# Benchmarks, in an optimised build without sanitizers (build/bench).
set -euo pipefail
source "$(dirname "$0")/lib/env.sh"
"$ROOT/scripts/setup.sh" bench
"$ROOT/scripts/check-tools.sh" bench
gen=()
command -v ninja >/dev/null && gen=(-G Ninja)
cmake -S "$ROOT" -B "$BUILD/bench" "${gen[@]}" -DCMAKE_BUILD_TYPE=Release -DLINKHORA_SANITIZE=OFF >/dev/null
cmake --build "$BUILD/bench" -j "$JOBS" --target benchmarks
"$BUILD/bench/benchmarks" "$@"
