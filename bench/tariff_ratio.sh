#!/usr/bin/env bash
# The cost of a billing cycle over two month logs of 100,000 lines against
# `wc -l` on the same files, in one run, on both builds: x86-64 and 32-bit
# without SSE (the shipped program's code path). Each line gives our CPU
# time and wc's (its start and end included), medians of five, and the
# ratio; "cycle-minutes" is the same cycle's figure without a tariff.
#
#   bench/tariff_ratio.sh     (builds build/wc64 and build/wc32, Release, no sanitizers)
set -euo pipefail
source "$(dirname "$0")/../scripts/lib/env.sh"
declare -A extra=([x86-64]="" ["i686 (no SSE)"]="-DCMAKE_TOOLCHAIN_FILE=$ROOT/cmake/linux-i686.cmake")
declare -A folder=([x86-64]=wc64 ["i686 (no SSE)"]=wc32)
for title in x86-64 "i686 (no SSE)"; do
  cmake -S "$ROOT" -B "$BUILD/${folder[$title]}" -DCMAKE_BUILD_TYPE=Release -DLINKHORA_SANITIZE=OFF \
    ${extra[$title]} >/dev/null
  cmake --build "$BUILD/${folder[$title]}" -j "${JOBS:-4}" --target tariff_wc >/dev/null
done
for title in x86-64 "i686 (no SSE)"; do
  "$BUILD/${folder[$title]}/tariff_wc" | while read -r name ours wc; do
    awk -v t="$title" -v n="$name" -v o="$ours" -v w="$wc" \
      'BEGIN { printf "%-14s %-14s %8.2f ms CPU, wc -l %7.2f ms, ratio %.2f\n", t, n, o, w, o / w }'
  done
done
