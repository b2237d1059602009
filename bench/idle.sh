#!/usr/bin/env bash
# What the program costs while it waits: the x86-64 build under Wine beside
# small reference programs of ours (bench/idle/idle_ref.cpp), each in its own
# prefix, wineserver and virtual display, all running at the same time. For
# each state it prints the CPU time per minute of each program's own process
# (all its threads, from /proc/PID/task/*/schedstat) and of its wineserver,
# and the program's ratio to the reference it is held against.
#
#   bench/idle.sh [linkhora.exe]      default build/win64/linkhora.exe
#
# IDLE_SECONDS (default 120): seconds measured in each state; IDLE_SETTLE
# (default 10): seconds left after a change of state before measuring.
# IDLE_STATES (default "hidden connection rate main"): the states measured,
# of hidden with no connection, hidden with a connection, the rate window
# shown and the main window shown; the others are skipped.
# Needs the win64 build (scripts/build.sh win64): the test RAS library,
# probe.exe and idle_ref.exe come from it. Takes about 4 x IDLE_SECONDS + 2 min.
set -uo pipefail
source "$(dirname "$0")/../scripts/lib/env.sh"
source "$ROOT/scripts/lib/wine-lib.sh"

MEASURE=${IDLE_SECONDS:-120}
STATES=" ${IDLE_STATES:-hidden connection rate main} "
wanted() { [[ "$STATES" == *" $1 "* ]]; }
SETTLE=${IDLE_SETTLE:-10}
WINBUILD=$BUILD/win64
EXE=$(realpath "${1:-$WINBUILD/linkhora.exe}")
WORK=$BUILD/idle-bench
RATE_TITLE='Taxa real de conex\xE3o'

for f in "$EXE" "$WINBUILD/rasapi32.dll" "$WINBUILD/probe.exe" "$WINBUILD/idle_ref.exe"; do
  [ -f "$f" ] || {
    echo "missing $f: build with scripts/build.sh win64" >&2
    exit 1
  }
done

# name|what it runs|shown in the table as
PROGRAMS=(
  "linkhora|linkhora|Linkhora"
  "ref1s|idle_ref timer 1000|1 s timer"
  "ref15s|idle_ref timer 15000|15 s timer"
  "ref100ms|idle_ref timer 100 shown|100 ms timer"
  "reftray|idle_ref tray 200|tray icon / 200 ms"
)
XVFBS=()

cleanup() {
  local p name
  for p in "${PROGRAMS[@]}"; do
    name=${p%%|*}
    [ -d "$WORK/$name/prefix" ] && WINEPREFIX="$WORK/$name/prefix" wine_server_stop
  done
  for p in "${XVFBS[@]}"; do wine_display_stop "$p"; done
  rm -rf "$WORK"
}
trap cleanup EXIT
trap 'exit 130' INT TERM

TEMPLATE=$(wine_template win64) || exit 1
rm -rf "$WORK"
mkdir -p "$WORK"

# The Unix processes of one prefix: its program and its wineserver.
pid_in_prefix() {  # prefix pattern-of-cmdline
  local p
  for p in /proc/[0-9]*; do
    grep -qzx "WINEPREFIX=$1" "$p/environ" 2>/dev/null || continue
    tr '\0' ' ' <"$p/cmdline" 2>/dev/null | grep -qi -- "$2" && {
      echo "${p#/proc/}"
      return
    }
  done
}
# CPU time of a process, all its threads, in nanoseconds.
cpu_ns() {
  [ -n "${1:-}" ] || {
    echo 0
    return
  }
  cat /proc/"$1"/task/*/schedstat 2>/dev/null | awk '{ s += $1 } END { printf "%d\n", s }'
}

start_one() {  # name command...
  local name=$1 dir=$WORK/$1
  shift
  mkdir -p "$dir/log"
  wine_display_start 160 220 "$dir/xvfb.log" 1024x768 || {
    echo "no virtual display for $name" >&2
    exit 1
  }
  XVFBS+=("$XVFB_PID")
  echo "$XVFB_DISPLAY" >"$dir/display"
  wine_prefix_copy "$TEMPLATE" "$dir/prefix"
  (
    export WINEPREFIX=$dir/prefix DISPLAY=":$XVFB_DISPLAY"
    export WINEDLLOVERRIDES="$WINEDLLOVERRIDES;rasapi32=n"
    export LINKHORA_RAS_CALLS="Z:${dir//\//\\}\\ras-calls.txt"
    wineserver -p
    cp "$WINBUILD/rasapi32.dll" "$dir/log/"
    local exe=$1
    shift
    [ "$exe" = linkhora ] && cp "$EXE" "$dir/log/linkhora.exe" || cp "$WINBUILD/$exe.exe" "$dir/log/"
    cd "$dir/log" && setsid "$WINE64" "$exe.exe" "$@" >"$dir/out.txt" 2>&1 &
  )
}

# In the program's prefix.
L=$WORK/linkhora
on_program() { (cd "$L/log" && WINEPREFIX=$L/prefix DISPLAY=":$(cat "$L/display")" "$@"); }
probe() { on_program "$WINE64" "$WINBUILD/probe.exe" "$@" 2>/dev/null | tr -d '\r'; }
polls() { [ -f "$L/ras-calls.txt" ] && wc -l <"$L/ras-calls.txt" || echo 0; }
set_connection() {  # "conn ..." or nothing
  printf '%s\n' "$@" >"$L/log/ras-control.tmp"
  mv "$L/log/ras-control.tmp" "$L/log/ras-control.txt"
}
# The next poll has seen the control file.
next_poll() {
  local n i
  n=$(polls)
  for i in $(seq 1 40); do
    [ "$(polls)" -gt "$n" ] && return 0
    sleep 1
  done
  echo "no poll within 40 s" >&2
  exit 1
}
# Another copy in the folder brings the first one's main window up and ends.
show_main() {
  on_program "$WINE64" linkhora.exe >/dev/null 2>&1
  probe wait class:TForm/FLinkhora 20 visible >/dev/null || {
    echo "the main window did not come up" >&2
    exit 1
  }
}

echo "starting the programs ($(basename "$EXE"))..."
for p in "${PROGRAMS[@]}"; do
  IFS='|' read -r name command _ <<<"$p"
  # shellcheck disable=SC2086
  start_one "$name" $command
done
probe wait class:TForm/FLinkhora 60 >/dev/null || {
  echo "the program did not start" >&2
  exit 1
}
sleep 5
declare -A PID SERVER
for p in "${PROGRAMS[@]}"; do
  IFS='|' read -r name command _ <<<"$p"
  exe=${command%% *}
  PID[$name]=$(pid_in_prefix "$WORK/$name/prefix" "$exe\\.exe")
  SERVER[$name]=$(pid_in_prefix "$WORK/$name/prefix" "wineserver")
  [ -n "${PID[$name]}" ] || {
    echo "no process for $name" >&2
    exit 1
  }
done

ROWS=()
declare -A LAST
# One state: every program's CPU per minute over MEASURE seconds.
measure() {  # label reference-name target
  local label=$1 ref=$2 target=$3 name
  declare -A a b sa sb
  sleep "$SETTLE"
  for p in "${PROGRAMS[@]}"; do
    name=${p%%|*}
    a[$name]=$(cpu_ns "${PID[$name]}")
    sa[$name]=$(cpu_ns "${SERVER[$name]}")
  done
  sleep "$MEASURE"
  for p in "${PROGRAMS[@]}"; do
    name=${p%%|*}
    b[$name]=$(cpu_ns "${PID[$name]}")
    sb[$name]=$(cpu_ns "${SERVER[$name]}")
  done
  local row="$label"
  for p in "${PROGRAMS[@]}"; do
    name=${p%%|*}
    row+="|$(awk -v d=$((b[$name] - a[$name])) -v s="$MEASURE" 'BEGIN { printf "%.1f", d / 1e6 / s * 60 }')"
    [ "$name" = linkhora ] &&
      row+="|$(awk -v d=$((sb[$name] - sa[$name])) -v s="$MEASURE" 'BEGIN { printf "%.1f", d / 1e6 / s * 60 }')"
  done
  local mine=$((b[linkhora] - a[linkhora])) theirs=$((b[$ref] - a[$ref]))
  LAST_MINE=$mine
  for p in "${PROGRAMS[@]}"; do
    name=${p%%|*}
    LAST[$name]=$((b[$name] - a[$name]))
  done
  row+="|$(awk -v m=$mine -v t=$theirs 'BEGIN { if (t > 0) printf "%.2f", m / t; else printf "-" }')"
  row+="|$target"
  ROWS+=("$row")
  echo "  $row"
}

echo "measuring ${MEASURE} s per state..."
VS15=-
if wanted hidden; then
  measure "hidden, no connection" ref1s "<= 3 x 1 s timer"
  VS15=$(awk -v m="$LAST_MINE" -v t="${LAST[ref15s]}" 'BEGIN { if (t > 0) printf "%.1f", m / t; else printf "-" }')
fi

if wanted connection || wanted rate; then
  set_connection "conn 1 8192 0 Provedor | modem | Modem1"
  next_poll
fi
wanted connection && measure "hidden, a connection listed" reftray "<= 2 x tray icon"

if wanted rate; then
  show_main
  probe click FLinkhora Velocidade >/dev/null
  probe wait "$RATE_TITLE" 20 visible >/dev/null || echo "the rate window did not come up" >&2
  probe click FLinkhora Esconder >/dev/null
  sleep 2
  probe windows | grep -q 'FLinkhora' && echo "note: the main window is still shown" >&2
  measure "rate window shown, a connection listed" ref1s "- (vs 1 s timer)"
  probe close "$RATE_TITLE" >/dev/null
fi

if wanted main; then
  if wanted connection || wanted rate; then
    set_connection ""
    next_poll
  fi
  show_main
  measure "main window shown, no connection" ref100ms "<= 3 x 100 ms timer"
fi

echo
echo "CPU time per minute (ms), ${MEASURE} s per state, all programs at the same time:"
{
  echo "state|Linkhora|its wineserver|1 s timer|15 s timer|100 ms timer|tray icon / 200 ms|ratio|target"
  printf '%s\n' "${ROWS[@]}"
} | column -t -s '|'
echo "hidden, no connection against the 15 s timer: $VS15 x"
