#!/usr/bin/env bash
# End-to-end scenarios: the real x86-64 linkhora.exe under Wine on virtual
# displays, with the test rasapi32.dll beside it, checked from outside: the
# bytes of the log files, the registry, window texts read by probe.exe, the
# tray tip, and screenshots.
#
#   tests/e2e/run.sh [--i686] [SCENARIO|GROUP...]
#                                          all scenarios, or the ones named; a
#                                          group is a file of scenarios/ without
#                                          .sh (e.g. recovery). --i686: the
#                                          shipped build/win32/linkhora.exe with
#                                          the 32-bit test libraries, in a 64-bit
#                                          prefix with its 32-bit half, driven
#                                          by the 64-bit probe (work in
#                                          build/e2e-i686/)
#   tests/e2e/run.sh --list                each scenario: group, name, title
#   E2E_LANES=N                            scenarios run at once (default: the machine's cores)
#   E2E_KEEP=1                             keep each scenario's Wine prefix
#   E2E_SLOW=N                             with --i686 under qemu: the waits' bounds
#                                          N times longer (default 10)
#   E2E_SAVE=DIR                           copy each scenario's log files (log/*.tvx) into
#                                          DIR/<scenario>/ as it ends (bin/*.tvx, written when
#                                          the program keeps its logs beside itself, into
#                                          DIR/<scenario>/bin/)
#
# The scenarios are in scenarios/*.sh, one file per behaviour; each file
# defines a function per scenario and adds "name|title|estimated seconds" to
# SCENARIOS ("name|title|estimated seconds", and "|i686" for one that only
# the 32-bit build can run). The helpers they call are in lib.sh and, shared
# with scripts/run.sh's demo, scripts/lib/drive-lib.sh; probe.exe comes with
# each Windows build.
#
# Each scenario has its own scratch directory build/e2e/<scenario>/ (log/ is
# the program's current directory, bin/ holds the program and the test RAS
# libraries), its own copy of the template prefix and its own wineserver.
# Scenarios that run at the same time each get their own Xvfb display, since
# they use the mouse and Wine's tray window. The 15-second poll is real.
#
# Each scenario has a time bound of its own (three times its estimate and a
# minute). Prints PASS or FAIL as each scenario ends (a failure with what was
# expected, what was found and the files of the log directory, CR and LF as
# \x0D \x0A) and ends with the line "e2e: N passed, N failed". Screenshots
# go to build/e2e/artefacts/.
set -uo pipefail
HERE="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
source "$HERE/../../scripts/lib/env.sh"
source "$ROOT/scripts/lib/wine-lib.sh"
source "$ROOT/scripts/lib/drive-lib.sh"
source "$HERE/lib.sh"

# The build under test and the kind of prefix it runs in. The 32-bit program
# runs in a 64-bit prefix, started by the 64-bit loader like everything else:
# Wine's services, its tray host, reg and the probe stay 64-bit, so where qemu
# runs 32-bit code only the program itself is emulated.
ARCH_NAME=x86-64
BUILD_TARGET=win64
WINE=$WINE64
PREFIX_ARCH=win64
REG_VIEW=""
E2E="$BUILD/e2e"
if [ "${1:-}" = --i686 ]; then
  shift
  ARCH_NAME=i686
  BUILD_TARGET=win32
  PREFIX_ARCH=wow64
  # HKLM\Software as a 32-bit program sees it (Wow6432Node); HKCU\Software
  # is one for both.
  REG_VIEW=/reg:32
  E2E="$BUILD/e2e-i686"
fi
# Where qemu runs the 32-bit programs (scripts/setup.sh registers it ahead of
# the kernel's own loader), each of them starts and works many times slower:
# the bounds of the waits grow by SLOW (E2E_SLOW, 10 by default), the waits
# themselves end as soon as what they wait for is there.
SLOW=1
if [ "$ARCH_NAME" = i686 ] && [ "$(head -1 /proc/sys/fs/binfmt_misc/qemu-i386 2>/dev/null)" = enabled ]; then
  SLOW=${E2E_SLOW:-10}
fi
ART="$E2E/artefacts"
WINBUILD="$BUILD/$BUILD_TARGET"
EXE="$WINBUILD/linkhora.exe"
PROBE="$BUILD/win64/probe.exe"
LANES="${E2E_LANES:-$(nproc 2>/dev/null || echo 2)}"
BASE_OVERRIDES="$WINEDLLOVERRIDES"
SAVE=""
if [ -n "${E2E_SAVE:-}" ]; then
  mkdir -p "$E2E_SAVE" && SAVE="$(cd "$E2E_SAVE" && pwd)" || {
    echo "E2E_SAVE: cannot make the folder $E2E_SAVE"
    echo "e2e: 0 passed, 1 failed"
    exit 1
  }
fi

# name|title|estimated seconds (for sharing the scenarios out between lanes),
# and the group (file) of each scenario.
SCENARIOS=()
declare -A GROUP_OF
for f in "$HERE"/scenarios/*.sh; do
  [ -f "$f" ] || continue
  before=${#SCENARIOS[@]}
  source "$f"
  for entry in "${SCENARIOS[@]:before}"; do GROUP_OF[${entry%%|*}]=$(basename "$f" .sh); done
done

if [ "${1:-}" = --list ]; then
  for entry in "${SCENARIOS[@]}"; do
    IFS='|' read -r name title _ only <<<"$entry"
    printf '%-14s %-38s %s%s\n' "${GROUP_OF[$name]}" "$name" "$title" "${only:+ (only $only)}"
  done
  exit 0
fi

mkdir -p "$E2E" "$ART"

# ---------------------------------------------------------------- clean-up

XVFB_PIDS=()
LANE_PIDS=()
cleanup() {
  local pid dir
  for pid in "${LANE_PIDS[@]}"; do kill -- -"$pid" 2>/dev/null || kill "$pid" 2>/dev/null; done
  for dir in "$E2E"/*/prefix; do
    [ -d "$dir" ] || continue
    WINEPREFIX="$dir" wine_server_stop
    [ -n "${E2E_KEEP:-}" ] || rm -rf "$dir"
  done
  for pid in "${XVFB_PIDS[@]}"; do kill "$pid" 2>/dev/null; done
}
trap cleanup EXIT
trap 'exit 130' INT TERM

# ---------------------------------------------------------------- running a scenario

# The directory's files and their bytes, a line of the file per line.
dump_dir() {
  local f
  for f in "$1"/* "$1"/.[!.]*; do
    [ -e "$f" ] || continue
    if [ -d "$f" ]; then
      echo "      $(basename "$f")/ (directory)"
    else
      echo "      $(basename "$f") ($(stat -c %s "$f") bytes):"
      esc_file "$f" | sed 's/\\x0A/\\x0A\n/g' | sed '/^$/d; s/^/        /'
    fi
  done
}

# Ends a process and everything it started, by their ids.
kill_tree() {  # pid
  local child
  for child in $(ps -o pid= --ppid "$1" 2>/dev/null); do kill_tree "$child"; done
  kill -9 "$1" 2>/dev/null
}

# Runs the scenario's function within its time bound.
run_bounded() {  # name seconds
  ("$1") &
  local pid=$! end=$(($(now) + $2))
  while kill -0 "$pid" 2>/dev/null; do
    if [ "$(now)" -ge "$end" ]; then
      kill_tree "$pid"
      wait "$pid" 2>/dev/null
      fail "the scenario ran out of its time bound of $2 s"
      return 1
    fi
    sleep 0.5
  done
  wait "$pid" 2>/dev/null
}

# The scenario's report: PASS, or FAIL with the failures, the files, the steps.
report() {  # name title verdict seconds
  local name=$1 title=$2 verdict=$3 seconds=$4
  if [ "$verdict" = PASS ]; then
    echo "PASS $name  $title (${seconds} s)"
    return
  fi
  echo "FAIL $name  $title (${seconds} s)"
  sed 's/^/    /' "$S/failures" 2>/dev/null
  echo "    files in the log directory ($S/log):"
  dump_dir "$S/log"
  echo "    steps (last 25 of $S/steps.log):"
  tail -n 25 "$S/steps.log" 2>/dev/null | sed 's/^/      /'
  if [ -s "$S/program.out" ]; then
    echo "    program output:"
    tail -n 10 "$S/program.out" | sed 's/^/      /'
  fi
}

# The log files the program left, for comparing the bytes of two runs.
save_logs() {  # name
  local to="$SAVE/$1" f
  rm -rf "$to"
  mkdir -p "$to"
  for f in "$S"/log/*.tvx; do [ -f "$f" ] && cp -p "$f" "$to/"; done
  for f in "$S"/bin/*.tvx; do
    [ -f "$f" ] || continue
    mkdir -p "$to/bin"
    cp -p "$f" "$to/bin/"
  done
  step "log files saved in $to"
}

run_scenario() {  # name display
  local name=$1 display=$2
  (
    S="$E2E/$name"
    rm -rf "$S"
    mkdir -p "$S/log" "$S/bin"
    LOG="$S/log"
    BIN="$S/bin"
    : >"$S/steps.log"
    rm -f "$ART/$name-failure.png"
    export DISPLAY=":$display" WINEPREFIX="$S/prefix"
    export WINEDLLOVERRIDES="$BASE_OVERRIDES;rasapi32=n"
    # Where the test RAS library counts the listings (a path for Wine).
    export LINKHORA_RAS_CALLS="Z:${S//\//\\}\\ras-calls.txt"
    DS=/ TS=: TH=,
    local begin title estimate
    begin=$(now)
    IFS='|' read -r _ title estimate _ <<<"$(printf '%s\n' "${SCENARIOS[@]}" | grep -m1 "^$name|")"
    estimate=${estimate:-60}
    local bound=$(((3 * estimate + 60) * SLOW))
    step "scenario $name on display $DISPLAY, bound $bound s"
    if [ -n "$SETUP_ERROR" ]; then
      fail "$SETUP_ERROR"
    else
      wine_prefix_copy "$TEMPLATE" "$WINEPREFIX"
      wineserver -p
      [ -f "$EXE" ] && cp "$EXE" "$BIN/"
      cp "$WINBUILD"/rasapi32.dll "$WINBUILD"/rnaph.dll "$BIN/" 2>/dev/null
      if [ ! -f "$BIN/rasapi32.dll" ]; then
        fail "no test RAS library: $WINBUILD/rasapi32.dll is missing (built with the $BUILD_TARGET build)"
      else
        read_locale
        run_bounded "$name" "$bound"
      fi
      if [ -s "$S/failures" ]; then
        import -display "$DISPLAY" -window root "$ART/$name-failure.png" 2>/dev/null
        probe windows >"$S/windows-at-failure.txt"
      fi
      kill_program
      wine_server_stop
      [ -n "${E2E_KEEP:-}" ] || rm -rf "$WINEPREFIX"
    fi
    [ -z "$SAVE" ] || save_logs "$name"
    local verdict=PASS
    [ -s "$S/failures" ] && verdict=FAIL
    echo "$verdict $(($(now) - begin))" >"$S/result"
    # As it ends, one report at a time.
    report "$name" "$title" "$verdict" "$(($(now) - begin))" >"$S/report"
    flock "$E2E/.report-lock" cat "$S/report"
    [ "$verdict" = FAIL ] || rm -rf "$BIN"
  )
}

# ---------------------------------------------------------------- displays and lanes

start_display() {
  wine_display_start 90 150 "$E2E/xvfb-$1.log" "${SCREEN_W}x${SCREEN_H}" || return 1
  XVFB_PIDS+=("$XVFB_PID")
  DISPLAY_NUMBER=$XVFB_DISPLAY
}

SETUP_ERROR=""
begin_all=$(date +%s)

[ -f "$PROBE" ] || SETUP_ERROR="no probe: $PROBE is missing (scripts/build.sh win64)"
if [ -z "$SETUP_ERROR" ]; then
  TEMPLATE=$(wine_template "$PREFIX_ARCH" 2>"$E2E/prefix.log") || SETUP_ERROR="the template Wine prefix could not be made: $(tail -3 "$E2E/prefix.log")"
fi
[ -n "$SETUP_ERROR" ] || [ -f "$EXE" ] || SETUP_ERROR="no program: $EXE is missing (scripts/build.sh $BUILD_TARGET)"

# The scenarios asked for, longest first, each to the lane with least work.
for want in "$@"; do
  [ -n "${GROUP_OF[$want]:-}" ] || [ -f "$HERE/scenarios/$want.sh" ] || {
    echo "no such scenario or group: $want (groups: $(cd "$HERE/scenarios" && ls *.sh | sed 's/\.sh$//' | paste -sd' '))"
    echo "e2e: 0 passed, 1 failed"
    exit 1
  }
done
selected=()
for entry in "${SCENARIOS[@]}"; do
  name=${entry%%|*}
  IFS='|' read -r _ _ _ only <<<"$entry"
  # One for the other build only: not asked of this one.
  [ -z "$only" ] || [ "$only" = "$ARCH_NAME" ] || continue
  if [ $# -eq 0 ]; then
    selected+=("$entry")
  else
    for want in "$@"; do
      if [ "$want" = "$name" ] || [ "$want" = "${GROUP_OF[$name]}" ]; then
        selected+=("$entry")
        break
      fi
    done
  fi
done
[ ${#selected[@]} -gt 0 ] || {
  echo "no scenario selected: $*"
  echo "e2e: 0 passed, 1 failed"
  exit 1
}
[ "$LANES" -ge 1 ] || LANES=1
[ "$LANES" -le ${#selected[@]} ] || LANES=${#selected[@]}
declare -a lane_work lane_list
for ((i = 0; i < LANES; i++)); do
  lane_work[i]=0
  lane_list[i]=""
done
while read -r cost name; do
  best=0
  for ((i = 1; i < LANES; i++)); do [ "${lane_work[i]}" -lt "${lane_work[best]}" ] && best=$i; done
  lane_work[best]=$((lane_work[best] + cost))
  lane_list[best]+="$name "
done < <(for entry in "${selected[@]}"; do
  IFS='|' read -r name _ cost _ <<<"$entry"
  echo "$cost $name"
done | sort -rn)

# Results of an earlier run must not count for this one.
for entry in "${selected[@]}"; do rm -f "$E2E/${entry%%|*}/result"; done
for ((i = 0; i < LANES; i++)); do
  if ! start_display "lane$i"; then
    SETUP_ERROR="no Xvfb display could be started"
    DISPLAY_NUMBER=0
  fi
  (
    for name in ${lane_list[i]}; do run_scenario "$name" "$DISPLAY_NUMBER"; done
  ) &
  LANE_PIDS+=($!)
done
wait "${LANE_PIDS[@]}" 2>/dev/null
LANE_PIDS=()

# The copies share the template's files: none may have been written through.
if [ -n "${TEMPLATE:-}" ] && [ -f "$TEMPLATE/.ready" ]; then
  changed=$(find "$TEMPLATE/" -newer "$TEMPLATE/.ready" -type f 2>/dev/null | head -3 | paste -sd' ')
  if [ -n "$changed" ]; then
    echo "warning: files of the template prefix changed during the run ($changed): it is made afresh next time"
    rm -f "$TEMPLATE/.ready"
  fi
fi

# Each scenario reported as it ended; the summary names the failed ones.
passed=0
failed=0
failed_names=""
for entry in "${selected[@]}"; do
  IFS='|' read -r name title _ <<<"$entry"
  S="$E2E/$name"
  read -r verdict seconds <"$S/result" 2>/dev/null || {
    verdict=FAIL
    echo "the scenario did not finish" >>"$S/failures"
    report "$name" "$title" FAIL "?"
  }
  if [ "$verdict" = PASS ]; then
    passed=$((passed + 1))
  else
    failed=$((failed + 1))
    failed_names+=" $name"
  fi
done
echo "screenshots: $ART ($(($(date +%s) - begin_all)) s in all)"
[ -z "$failed_names" ] || echo "failed:$failed_names"
echo "e2e: $passed passed, $failed failed"
[ "$failed" -eq 0 ]
