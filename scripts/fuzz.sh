#!/usr/bin/env bash
# Runs every fuzz target under clang's libFuzzer with AddressSanitizer and
# UBSan, FUZZ_SECONDS each (default 600), in build/fuzz. Not part of the
# tests: a long run on a quiet machine. A target that finds something stops
# and leaves its input as build/fuzz/<target>/crash-*; the script then ends
# with status 1.
#
#   scripts/fuzz.sh [--install] [TARGET...]
#
# --install first installs clang and its libFuzzer runtime (Debian packages
# clang and libclang-rt-dev), which scripts/setup.sh leaves out.
set -uo pipefail
source "$(dirname "$0")/lib/env.sh"

if [ "${1:-}" = "--install" ]; then
  shift
  sudo=()
  [ "$(id -u)" -eq 0 ] || sudo=(sudo)
  "${sudo[@]}" apt-get install -y --no-install-recommends clang libclang-rt-dev || exit 1
fi

probe_dir=$(mktemp -d)
trap 'rm -rf "$probe_dir"' EXIT
echo 'extern "C" int LLVMFuzzerTestOneInput(const unsigned char*, unsigned long) { return 0; }' >"$probe_dir/t.cpp"
if ! clang++ -fsanitize=fuzzer,address,undefined "$probe_dir/t.cpp" -o "$probe_dir/t" 2>"$probe_dir/err"; then
  echo "clang with libFuzzer is not usable here ($(head -1 "$probe_dir/err")); try: scripts/fuzz.sh --install"
  exit 2
fi

SECONDS_EACH="${FUZZ_SECONDS:-600}"
OUT="$BUILD/fuzz"
CC=clang CXX=clang++ cmake_configure "$OUT" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DLINKHORA_LIBFUZZER=ON || exit 1

targets=("$@")
if [ ${#targets[@]} -eq 0 ]; then
  for f in "$ROOT"/tests/fuzz/fuzz_*.cpp; do targets+=("$(basename "$f" .cpp)"); done
fi
cmake --build "$OUT" -j "$JOBS" --target "${targets[@]}" || exit 1

export ASAN_OPTIONS="${ASAN_OPTIONS:-detect_leaks=1:abort_on_error=1}"
export UBSAN_OPTIONS="${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}"
status=0
for t in "${targets[@]}"; do
  dir="$OUT/runs/$t"
  mkdir -p "$dir/corpus"
  echo "== $t: $SECONDS_EACH s"
  if (cd "$dir" && "$OUT/$t" -max_total_time="$SECONDS_EACH" -rss_limit_mb=2048 -print_final_stats=1 \
    corpus >"$dir/run.log" 2>&1); then
    grep -E '^stat::number_of_executed_units|^stat::peak_rss_mb' "$dir/run.log" | tr '\n' ' '
    echo "-> $t: no report"
  else
    status=1
    tail -n 30 "$dir/run.log"
    echo "-> $t: FAILED (input and log in $dir)"
  fi
done
exit $status
