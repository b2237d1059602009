#!/usr/bin/env bash
# Every test: installs what is missing, builds the three targets, runs the
# native unit tests (sanitizers on), the unit tests under Wine, and the
# end-to-end scenarios. Ends with one summary line.
set -uo pipefail
source "$(dirname "$0")/env.sh"

"$ROOT/scripts/setup.sh" || exit 1
"$ROOT/scripts/check-tools.sh" || exit 1
"$ROOT/scripts/build.sh" || { echo "build failed"; exit 1; }

passed=0
failed=0
status=0
count() {  # name, passed, failed
  echo "== $1: $2 passed, $3 failed"
  passed=$((passed + $2))
  failed=$((failed + $3))
  [ "$3" -eq 0 ] || status=1
}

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

echo "== Windows program imports"
if "$ROOT/scripts/check-imports.sh" "$BUILD/win32/linkhora.exe" "$BUILD/win64/linkhora.exe"; then
  count imports 1 0
else
  count imports 0 1
fi

echo "== unit tests under Wine"
"$ROOT/scripts/wine-prefix.sh" template >/dev/null
prefix="$BUILD/wine/unit"
rm -rf "$prefix"; cp -a "$BUILD/wine/template" "$prefix"
# The test RAS library beside the tests, not Wine's own; a virtual display
# when there is none, since the timer tests need real windows.
display=()
[ -n "${DISPLAY:-}" ] || display=(xvfb-run -a)
out=$(cd "$BUILD/win64" && WINEPREFIX="$prefix" WINEDLLOVERRIDES="$WINEDLLOVERRIDES;rasapi32=n" \
  timeout 600 "${display[@]}" "$WINE64" ./unit_tests.exe --gtest_brief=1 2>&1)
rc=$?
WINEPREFIX="$prefix" wineserver -k 2>/dev/null
echo "$out" | tail -n 30
wpass=$(echo "$out" | sed -n 's/.*\[  PASSED  \] \([0-9]*\) test.*/\1/p' | tail -1)
wfail=$(echo "$out" | sed -n 's/.*\[  FAILED  \] \([0-9]*\) test.*/\1/p' | tail -1)
[ -n "$wpass" ] || wpass=0
[ -n "$wfail" ] || wfail=0
[ $rc -eq 0 ] || [ "$wfail" -gt 0 ] || wfail=1
count wine "$wpass" "$wfail"

if [ -x "$ROOT/tests/e2e/run.sh" ]; then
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
fi

echo "$passed passed, $failed failed"
exit $status
