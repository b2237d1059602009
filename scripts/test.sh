#!/usr/bin/env bash
# Every test: installs what is missing, builds the three targets, runs the
# native unit tests (sanitizers on), the unit tests under Wine, and the
# end-to-end scenarios. Ends with one summary line.
#
#   scripts/test.sh [native|wine|e2e]...
#
# A part alone builds only what it needs:
#   native  native build: unit tests, fuzz targets (a short run each), the tool check
#   wine    win32 and win64 builds: the Windows programs' imports, unit tests under Wine
#   e2e     win64 build: the end-to-end scenarios (tests/e2e/run.sh)
set -uo pipefail
source "$(dirname "$0")/env.sh"
source "$ROOT/scripts/wine-lib.sh"

parts=("$@")
((${#parts[@]})) || parts=(native wine e2e)
targets=()
for part in "${parts[@]}"; do
  case $part in
    native) targets+=(native) ;;
    wine) targets+=(win32 win64) ;;
    e2e) targets+=(win64) ;;
    *)
      echo "usage: scripts/test.sh [native|wine|e2e]..." >&2
      exit 2
      ;;
  esac
done
# Each build once, in the order build.sh has them.
builds=()
for t in native win32 win64; do
  [[ " ${targets[*]} " == *" $t "* ]] && builds+=("$t")
done
wants() { [[ " ${parts[*]} " == *" $1 "* ]]; }

"$ROOT/scripts/setup.sh" || exit 1
"$ROOT/scripts/check-tools.sh" || exit 1
"$ROOT/scripts/build.sh" "${builds[@]}" || { echo "build failed"; exit 1; }

passed=0
failed=0
status=0
count() {  # name, passed, failed
  echo "== $1: $2 passed, $3 failed"
  passed=$((passed + $2))
  failed=$((failed + $3))
  [ "$3" -eq 0 ] || status=1
}

test_native() {
  echo "== native unit tests"
  out=$(cd "$BUILD/native" && ctest --output-on-failure -j "$JOBS" 2>&1)
  rc=$?
  echo "$out" | tail -n 40
  total=$(echo "$out" | sed -n 's/.*tests failed out of \([0-9]*\).*/\1/p' | tail -1)
  nfail=$(echo "$out" | sed -n 's/.*, \([0-9]*\) tests failed out of.*/\1/p' | tail -1)
  if [ -z "$total" ]; then count native 0 1; else count native $((total - nfail)) "$nfail"; fi
  [ $rc -eq 0 ] || status=1

  echo "== fuzz targets (a short fixed-seed run each)"
  fpass=0; ffail=0
  for f in "$BUILD"/native/fuzz_*; do
    [ -x "$f" ] || continue
    if timeout 600 "$f" -runs=5000; then fpass=$((fpass + 1)); else ffail=$((ffail + 1)); fi
  done
  count fuzz "$fpass" "$ffail"

  echo "== tool check with a tool hidden"
  if "$ROOT/tests/tools/check-tools.sh"; then count tools 1 0; else count tools 0 1; fi
}

test_wine() {
  echo "== Windows program imports"
  if "$ROOT/scripts/check-imports.sh" "$BUILD/win32/linkhora.exe" "$BUILD/win64/linkhora.exe"; then
    count imports 1 0
  else
    count imports 0 1
  fi

  echo "== unit tests under Wine"
  template=$(wine_template) || { count wine 0 1; return; }
  prefix="$BUILD/wine/unit"
  rm -rf "$prefix"
  # A full copy: the tests may write into the prefix's own files.
  wine_prefix_copy "$template" "$prefix" full
  # The test RAS library beside the tests, not Wine's own; a virtual display
  # when there is none, since the timer tests need real windows.
  xvfb=""
  if [ -z "${DISPLAY:-}" ]; then
    mkdir -p "$BUILD/wine"
    wine_display_start 230 260 "$BUILD/wine/unit-xvfb.log" && xvfb=$XVFB_PID
  fi
  out=$(cd "$BUILD/win64" && export WINEPREFIX="$prefix" WINEDLLOVERRIDES="$WINEDLLOVERRIDES;rasapi32=n" &&
    { [ -z "$xvfb" ] || export DISPLAY=":$XVFB_DISPLAY"; } &&
    timeout 600 "$WINE64" ./unit_tests.exe --gtest_brief=1 2>&1)
  rc=$?
  WINEPREFIX="$prefix" wine_server_stop
  wine_display_stop "$xvfb"
  echo "$out" | tail -n 30
  wpass=$(echo "$out" | sed -n 's/.*\[  PASSED  \] \([0-9]*\) test.*/\1/p' | tail -1)
  wfail=$(echo "$out" | sed -n 's/.*\[  FAILED  \] \([0-9]*\) test.*/\1/p' | tail -1)
  [ -n "$wpass" ] || wpass=0
  [ -n "$wfail" ] || wfail=0
  [ $rc -eq 0 ] || [ "$wfail" -gt 0 ] || wfail=1
  count wine "$wpass" "$wfail"
}

test_e2e() {
  [ -x "$ROOT/tests/e2e/run.sh" ] || return
  echo "== end-to-end under Wine"
  out=$("$ROOT/tests/e2e/run.sh" 2>&1)
  rc=$?
  echo "$out"
  epass=$(echo "$out" | sed -n 's/^e2e: \([0-9]*\) passed, \([0-9]*\) failed.*/\1/p' | tail -1)
  efail=$(echo "$out" | sed -n 's/^e2e: \([0-9]*\) passed, \([0-9]*\) failed.*/\2/p' | tail -1)
  [ -n "$epass" ] || epass=0
  [ -n "$efail" ] || efail=1
  [ $rc -eq 0 ] || [ "$efail" -gt 0 ] || efail=1
  count e2e "$epass" "$efail"
}

for part in native wine e2e; do
  wants "$part" && "test_$part"
done

echo "$passed passed, $failed failed"
exit $status
