#!/usr/bin/env bash
# Every test: installs what is missing, builds the targets, runs the native
# unit tests (sanitizers on), the same unit tests as 32-bit code, the unit
# tests under Wine, and the end-to-end scenarios. Ends with one summary line.
#
#   scripts/test.sh [native|native32|wine|e2e|i686]...
#
# A part alone builds only what it needs:
#   native    native build: unit tests, fuzz targets (a short run each), the tool
#             check, LEIAME.txt against the program's texts; the unit tests
#             built by clang too, where clang++ is installed
#   native32  native32 build: the unit tests as static 32-bit Linux code (the
#             shipped program's 32-bit pointers, size_t and long), natively or under qemu
#   wine      win32 and win64 builds: the Windows programs' imports, unit tests under Wine
#   e2e       win64 build: the end-to-end scenarios (tests/e2e/run.sh)
#   i686      win32 build (and win64's probe): the scenarios that matter most
#             on the shipped 32-bit program under Wine, in a 64-bit prefix
#             (tests/e2e/run.sh --i686); not in the default run, for its
#             time under an emulator
set -uo pipefail
source "$(dirname "$0")/lib/env.sh"
source "$ROOT/scripts/lib/wine-lib.sh"

parts=("$@")
((${#parts[@]})) || parts=(native native32 wine e2e)
targets=()
for part in "${parts[@]}"; do
  case $part in
    native) targets+=(native) ;;
    native32) targets+=(native32) ;;
    wine) targets+=(win32 win64) ;;
    e2e) targets+=(win64) ;;
    i686) targets+=(win32 win64) ;;
    *)
      echo "usage: scripts/test.sh [native|native32|wine|e2e|i686]..." >&2
      exit 2
      ;;
  esac
done
# Each build once, in the order build.sh has them.
builds=()
for t in native native32 win32 win64; do
  [[ " ${targets[*]} " == *" $t "* ]] && builds+=("$t")
done
# About a minute more: clang refuses code g++ takes (scripts/fuzz.sh and
# developers build with it).
have_clang() { command -v clang++ >/dev/null; }
[[ " ${builds[*]} " == *" native "* ]] && have_clang && builds+=(clang)
wants() { [[ " ${parts[*]} " == *" $1 "* ]]; }

if wants i686; then "$ROOT/scripts/setup.sh" i686 || exit 1; else "$ROOT/scripts/setup.sh" || exit 1; fi
if wants i686; then "$ROOT/scripts/check-tools.sh" i686 || exit 1; else "$ROOT/scripts/check-tools.sh" || exit 1; fi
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

# The unit tests of a native build folder, counted under NAME.
unit_tests() {  # name build-folder
  local out rc total nfail
  out=$(cd "$2" && ctest --output-on-failure -j "$JOBS" 2>&1)
  rc=$?
  echo "$out" | tail -n 40
  total=$(echo "$out" | sed -n 's/.*tests failed out of \([0-9]*\).*/\1/p' | tail -1)
  nfail=$(echo "$out" | sed -n 's/.*, \([0-9]*\) tests failed out of.*/\1/p' | tail -1)
  if [ -z "$total" ]; then count "$1" 0 1; else count "$1" $((total - nfail)) "$nfail"; fi
  [ $rc -eq 0 ] || status=1
}

test_native() {
  echo "== native unit tests"
  unit_tests native "$BUILD/native"

  echo "== unit tests built by clang"
  if have_clang; then
    unit_tests clang "$BUILD/clang"
  else
    echo "== clang: SKIPPED: no clang++ here (scripts/fuzz.sh --install installs it)"
  fi

  echo "== fuzz targets (a short fixed-seed run each)"
  fpass=0; ffail=0
  for f in "$BUILD"/native/fuzz_*; do
    [ -x "$f" ] || continue
    if timeout 600 "$f" -runs=5000; then fpass=$((fpass + 1)); else ffail=$((ffail + 1)); fi
  done
  count fuzz "$fpass" "$ffail"

  echo "== tool check with a tool hidden"
  if "$ROOT/tests/tools/check-tools.sh"; then count tools 1 0; else count tools 0 1; fi

  echo "== LEIAME.txt against the program's texts"
  if "$ROOT/tests/tools/check-leiame.sh"; then count leiame 1 0; else count leiame 0 1; fi
}

test_native32() {
  echo "== unit tests as 32-bit code"
  # Setup could not make 32-bit programs run (it said why): a skip, said so.
  if ! "$BUILD/native32/unit_tests" --gtest_list_tests >/dev/null 2>&1; then
    echo "== native32: SKIPPED: 32-bit programs do not run on this machine (see scripts/setup.sh's message)"
    return
  fi
  unit_tests native32 "$BUILD/native32"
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

# The end-to-end runner with these arguments, counted under NAME.
scenarios() {  # name run.sh-arguments...
  local name=$1 out rc epass efail
  shift
  out=$("$ROOT/tests/e2e/run.sh" "$@" 2>&1)
  rc=$?
  echo "$out"
  epass=$(echo "$out" | sed -n 's/^e2e: \([0-9]*\) passed, \([0-9]*\) failed.*/\1/p' | tail -1)
  efail=$(echo "$out" | sed -n 's/^e2e: \([0-9]*\) passed, \([0-9]*\) failed.*/\2/p' | tail -1)
  [ -n "$epass" ] || epass=0
  [ -n "$efail" ] || efail=1
  [ $rc -eq 0 ] || [ "$efail" -gt 0 ] || efail=1
  count "$name" "$epass" "$efail"
}

test_e2e() {
  [ -x "$ROOT/tests/e2e/run.sh" ] || return
  echo "== end-to-end under Wine"
  scenarios e2e
}

# The scenarios that matter most on the shipped program: a session, a kill
# and the recovery at the next start, the month totals, the rate window the
# Windows 98 way, the history and Sobre, a log held open during a session.
I686_SCENARIOS=(connect_line_and_heartbeat disconnect_line_and_tip killed_session_closed_at_start
  main_window_totals rate_window_on_windows_98 history_of_three_months sobre_box held_log_during_session)

test_i686() {
  local begin
  echo "== end-to-end on the shipped 32-bit program under Wine"
  begin=$(date +%s)
  if [ ! -f "$BUILD/wine/template-wow64/.ready" ]; then
    echo "making the template prefix with a 32-bit half (kept in $BUILD/wine/template-wow64)"
    wine_template wow64 >/dev/null || {
      count i686 0 1
      return
    }
    echo "template prefix made in $(($(date +%s) - begin)) s"
  fi
  scenarios i686 --i686 "${I686_SCENARIOS[@]}"
  echo "i686 part: $(($(date +%s) - begin)) s"
}

for part in native native32 wine e2e i686; do
  wants "$part" && "test_$part"
done

echo "$passed passed, $failed failed"
exit $status
