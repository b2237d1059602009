#!/usr/bin/env bash
# End-to-end scenarios: the real x86-64 linkhora.exe under Wine on virtual
# displays, with the test rasapi32.dll beside it, checked from outside: the
# bytes of the log files, the registry, window texts read by probe.exe, the
# tray tip, and screenshots.
#
#   tests/e2e/run.sh [SCENARIO...]     all scenarios, or the ones named (e.g. s02 s10)
#   E2E_LANES=N                        scenarios run at once (default: the machine's cores)
#   E2E_KEEP=1                         keep each scenario's Wine prefix
#
# Each scenario has its own scratch directory build/e2e/<scenario>/ (log/ is
# the program's current directory, bin/ holds the program and the test RAS
# libraries), its own copy of the template prefix and its own wineserver.
# Scenarios that run at the same time each get their own Xvfb display, since
# they use the mouse and Wine's tray window. The 15-second poll is real.
#
# Checks wait for what they check, with a bound, never for wall-clock time:
# the test RAS library appends a line to $S/ras-calls.txt at every listing
# (one per poll), so "after the first poll" is wait_polls 1; start_program
# returns once the main window's creation handler has run; controls are
# found by their component names (text_of FLinkhora Panel2).
#
# Helpers for scenarios (here and in scenarios/*.sh): start_program,
# set_control, wait_polls N, poll_count, settle, wait_until SECONDS CMD...,
# wait_for SECONDS WHAT CMD..., expect WHAT EXPECTED FOUND, expect_soon
# SECONDS WHAT EXPECTED CMD..., expect_log, expect_marker, expect_no_box,
# dismiss_box, text_of TOP NAME, labels_of TOP NAME..., totals, month_log,
# probe (see probe.cpp: names TOP lists the controls by component name).
#
# Each scenario has a time bound of its own (three times its estimate and a
# minute). Prints PASS or FAIL as each scenario ends (a failure with what was
# expected, what was found and the files of the log directory, CR and LF as
# \x0D \x0A) and ends with the line "e2e: N passed, N failed". Screenshots
# go to build/e2e/artefacts/.
set -uo pipefail
HERE="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
source "$HERE/../../scripts/env.sh"

E2E="$BUILD/e2e"
ART="$E2E/artefacts"
WIN64="$BUILD/win64"
EXE="$WIN64/linkhora.exe"
PROBE="$E2E/probe.exe"
LANES="${E2E_LANES:-$(nproc 2>/dev/null || echo 2)}"
BASE_OVERRIDES="$WINEDLLOVERRIDES"
RUNKEY='HKLM\Software\Microsoft\Windows\CurrentVersion\Run'
SCREEN_W=1024
SCREEN_H=768

# name|title|estimated seconds (for sharing the scenarios out between lanes)
SCENARIOS=(
  "s01|start in an empty directory: hidden, tray tip, no file|30"
  "s02|a connection appears: connect line, marker, tip, next heartbeat|35"
  "s03|the connection ends: disconnect line, marker gone, tip|45"
  "s04|dialling opens a session, a listing error closes it (other regional separators)|55"
  "s05|killed during a session: the next start closes it|75"
  "s06|month totals of a prepared log, main window shown|15"
  "s06b|month totals with a full stop as thousands separator|15"
  "s07|unreadable month log (held open elsewhere): one error box at start|25"
  "s07b|month log name taken by a directory: one error box at start|15"
  "s08|start with Windows: button and tray menu, hidden and shown|25"
  "s09|Velocidade, Arquivo (Notepad) and Fechar with a session open|55"
  "s10|log files unwritable during a session, then writable again|85"
  "s11a|a marker file with garbage, a marker of a closed session|30"
  "s11b|a month log with lines edited by hand|15"
  "s11c|150 connections listed at once|35"
)

mkdir -p "$E2E" "$ART"

# ---------------------------------------------------------------- clean-up

XVFB_PIDS=()
LANE_PIDS=()
cleanup() {
  local pid dir
  for pid in "${LANE_PIDS[@]}"; do kill -- -"$pid" 2>/dev/null || kill "$pid" 2>/dev/null; done
  for dir in "$E2E"/*/prefix; do
    [ -d "$dir" ] || continue
    WINEPREFIX="$dir" timeout 10 wineserver -k 2>/dev/null
    [ -n "${E2E_KEEP:-}" ] || rm -rf "$dir"
  done
  for pid in "${XVFB_PIDS[@]}"; do kill "$pid" 2>/dev/null; done
}
trap cleanup EXIT
trap 'exit 130' INT TERM

# ---------------------------------------------------------------- helpers for a scenario

now() { date +%s; }
step() { echo "$(date +%T) $*" >>"$S/steps.log"; }
fail() {
  printf '%s\n' "$*" >>"$S/failures"
  step "FAIL: $*"
}
expect() {  # what expected found
  if [[ "$2" == "$3" ]]; then
    step "ok: $1"
  else
    fail "$1"$'\n'"    expected: $2"$'\n'"    found:    $3"
  fi
}
expect_in() {  # what found expected...
  local what=$1 found=$2 e
  shift 2
  for e in "$@"; do
    if [[ "$found" == "$e" ]]; then
      step "ok: $what"
      return 0
    fi
  done
  local list
  printf -v list '%s | ' "$@"
  fail "$what"$'\n'"    expected one of: ${list% | }"$'\n'"    found:    $found"
  return 1
}
expect_range() {  # what value low high
  if [[ "$2" =~ ^-?[0-9]+$ ]] && [ "$2" -ge "$3" ] && [ "$2" -le "$4" ]; then
    step "ok: $1 ($2)"
  else
    fail "$1"$'\n'"    expected: between $3 and $4"$'\n'"    found:    $2"
  fi
}

# A file's bytes on one line, anything but printable ASCII as \xHH.
esc_file() {
  [ -f "$1" ] || {
    echo "<no file>"
    return
  }
  LC_ALL=C od -An -v -tu1 "$1" | LC_ALL=C awk '
    { for (i = 1; i <= NF; i++) out = out ($i >= 32 && $i < 127 && $i != 92 ? sprintf("%c", $i) : sprintf("\\x%02X", $i)) }
    END { print out }'
}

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

probe() { (cd "$LOG" && "$WINE64" "$PROBE" "$@" 2>>"$S/probe.err" | tr -d '\r'); }
reg() { "$WINE64" reg "$@" 2>&1 | tr -d '\r'; }

# The text of a control of the program, by its component name: text_of FLinkhora Panel2.
text_of() {  # top name
  probe text "$1" "name:$2"
}
# The text of the child of TOP whose rectangle starts at X,Y (client coordinates
# of TOP). A layout change breaks it silently: prefer text_of.
text_at() {
  probe texts "$1" | awk -F'\t' -v r="rect=$2,$3," 'index($7, r) == 1 { sub(/^text=/, "", $8); print $8; exit }'
}

# Stamps by the regional separators read from the prefix (DS, TS, TH).
read_locale() {
  local out
  out=$(probe locale)
  DS=$(sed -n 's/^date=//p' <<<"$out")
  TS=$(sed -n 's/^time=//p' <<<"$out")
  TH=$(sed -n 's/^thousand=//p' <<<"$out")
  step "regional settings: date '$DS' time '$TS' thousands '$TH'"
}
stamp_at() { date -d "@$1" +"%d${DS}%m${DS}%Y %H${TS}%M${TS}%S"; }
key_at() { date -d "@$1" +%Y%m; }
epoch_of() {  # a stamp as written, or -1
  local s=$1
  local re="^[0-9]{2}[$DS][0-9]{2}[$DS][0-9]{4} [0-9]{2}[$TS][0-9]{2}[$TS][0-9]{2}$"
  if [[ ${#s} -ne 19 || ! "$s" =~ $re ]]; then
    echo -1
    return
  fi
  date -d "${s:6:4}-${s:3:2}-${s:0:2} ${s:11:2}:${s:14:2}:${s:17:2}" +%s 2>/dev/null || echo -1
}
key_of() { echo "${1:6:4}${1:3:2}"; }

# Stamps of the file's lines (their first 19 characters), one per line.
stamps() { [ -f "$1" ] && LC_ALL=C cut -c1-19 "$1"; }
nth_stamp() { stamps "$1" | sed -n "${2}p"; }
line_count() { if [ -f "$1" ]; then LC_ALL=C grep -c '' "$1"; else echo 0; fi; }

# The expected bytes of a month log: C:stamp or D:stamp items.
log_bytes() {
  local item out=""
  for item in "$@"; do
    case $item in
      C:*) out+="${item#C:} - Conectado\\x0D\\x0A" ;;
      D:*) out+="${item#D:} - Desconectado\\x0D\\x0A" ;;
    esac
  done
  printf '%s' "$out"
}
expect_log() {  # what file items...
  local what=$1 file=$2
  shift 2
  expect "$what" "$(log_bytes "$@")" "$(esc_file "$file")"
}
# The marker: the heartbeat, then the session's connect stamp (taken from
# the file when not given, so only its shape is checked).
expect_marker() {  # what stamp [connect-stamp]
  local c=${3:-$(nth_stamp "$LOG/$MARKER" 2)}
  expect "$1" "$2 - $(key_of "$2")\\x0D\\x0A$c - $(key_of "$c")\\x0D\\x0A" "$(esc_file "$LOG/$MARKER")"
}
# A stamp taken by the poll that happened between LOW and HIGH (epochs).
expect_stamp() {  # what stamp low high
  local e
  e=$(epoch_of "$2")
  if [ "$e" -lt 0 ]; then
    fail "$1: not a time stamp by the regional settings ('$DS' '$TS')"$'\n'"    found: $2"
  elif [ "$e" -lt $(($3 - 1)) ] || [ "$e" -gt $(($4 + 1)) ]; then
    fail "$1: not the time of the poll"$'\n'"    expected: between $(stamp_at $(($3 - 1))) and $(stamp_at $(($4 + 1)))"$'\n'"    found:    $2"
  else
    step "ok: $1 ($2)"
  fi
}
# Seconds between two stamps.
stamp_gap() {
  local a b
  a=$(epoch_of "$1")
  b=$(epoch_of "$2")
  if [ "$a" -lt 0 ] || [ "$b" -lt 0 ]; then echo "unreadable"; else echo $((b - a)); fi
}

# Waits until the command succeeds; false after the time is up.
wait_until() {  # seconds command...
  local end=$(($(date +%s%N) / 1000000 + ${1%.*} * 1000))
  shift
  until "$@"; do
    [ $(($(date +%s%N) / 1000000)) -lt $end ] || return 1
    sleep 0.2
  done
}
# The same, and a failure of its own when the time is up.
wait_for() {  # seconds what command...
  local seconds=$1 what=$2
  shift 2
  wait_until "$seconds" "$@" && return 0
  fail "$what: not within $seconds s"
  return 1
}
# Waits until the command prints the expected text, then checks it: a wait
# that runs out reports what was found.
expect_soon() {  # seconds what expected command...
  local seconds=$1 what=$2 soon_want=$3
  shift 3
  local soon_command=("$@")
  wait_until "$seconds" soon_matches
  expect "$what" "$soon_want" "$("${soon_command[@]}")"
}
soon_matches() { [[ "$("${soon_command[@]}")" == "$soon_want" ]]; }

# Listings of connections the test RAS library answered: one per poll.
poll_count() { line_count "$S/ras-calls.txt"; }
# Once the program is done with its own work of the moment (see probe idle).
settle() {
  local out
  out=$(probe idle class:TApplication 20) || fail "the program did not take a message within 20 s: $out"
}
# Waits until N polls have listed the connections and the last one is done.
wait_polls() {  # n [seconds]
  local n=$1 seconds=${2:-$((15 * $1 + 45))}
  if ! wait_until "$seconds" eval '[ "$(poll_count)" -ge "$n" ]'; then
    fail "$n poll(s) expected within $seconds s; the test RAS library counted $(poll_count)"
    return 1
  fi
  settle
}
sleep_until() {  # epoch
  local left=$(($1 - $(now)))
  [ $left -le 0 ] || sleep $left
}
has_lines() { [ "$(line_count "$1")" -ge "$2" ]; }
exists() { [ -e "$1" ]; }
missing() { [ ! -e "$1" ]; }

# The control file of the test RAS library, replaced in one step so that a
# poll never reads half of it.
set_control() {
  printf '%s\n' "$@" >"$S/ras-control.tmp"
  mv "$S/ras-control.tmp" "$LOG/ras-control.txt"
  if [ $# -gt 3 ]; then step "control file: $1 | $2 | ... ($# lines)"; else step "control file: $*"; fi
}

# ---------------------------------------------------------------- the program

start_program() {
  [ -f "$BIN/linkhora.exe" ] || {
    fail "no program to start: $EXE is missing (scripts/build.sh win64)"
    return 1
  }
  # Not a job of this shell, which would report its death.
  ( (cd "$LOG" && exec "$WINE64" "$BIN/linkhora.exe" >>"$S/program.out" 2>&1) &)
  STARTED=$(now)
  step "program started"
  if ! probe wait class:TApplication 60 >/dev/null; then
    fail "the program did not start: no window of class TApplication after 60 s"
    return 1
  fi
  # The windows are made by the message loop, after the main window's
  # creation handler (totals, captions, recovery) has run.
  if ! probe wait class:TForm/FLinkhora 60 >/dev/null; then
    fail "the main window was not made within 60 s of the start"
    return 1
  fi
  step "main window made"
}
# Unix processes of the program in this scenario's prefix.
program_pids() {
  local p
  for p in /proc/[0-9]*; do
    grep -qzx "WINEPREFIX=$WINEPREFIX" "$p/environ" 2>/dev/null || continue
    tr '\0' ' ' <"$p/cmdline" 2>/dev/null | grep -qi 'linkhora\.exe' && echo "${p#/proc/}"
  done
}
app_pid() { probe windows all | awk -F'\t' '$3 == "class=TApplication" { sub(/^pid=/, "", $2); print $2; exit }'; }
program_running() { probe windows all | grep -q $'\tclass=TApplication\t'; }
program_gone() { ! program_running; }
kill_program() {
  local pids
  pids=$(program_pids)
  [ -z "$pids" ] || kill -9 $pids 2>/dev/null
}
# Visible top-level windows other than Wine's tray: class and text.
visible_windows() {
  probe windows | awk -F'\t' '$3 != "class=__winex11_standalone_tray" { print $3 " " $8 }'
}

# ---------------------------------------------------------------- tray, mouse, screen

tray_icon_pos() { probe tray | awk -F'\t' '$1 == "icon" { print $2; exit }'; }
wait_tray_icon() {
  if ! wait_until 30 eval '[ -n "$(tray_icon_pos)" ]'; then
    fail "no tray icon: Wine's tray window shows none within 30 s"
    return 1
  fi
}
tip_shown() { probe tray | grep -q $'^tip\tshown=1'; }
# The tray tip, as its tooltip shows it when the mouse rests on the icon.
tray_tip() {
  local pos x y out i
  pos=$(tray_icon_pos)
  [ -n "$pos" ] || {
    echo "<no tray icon>"
    return
  }
  read -r x y <<<"$pos"
  xdotool mousemove $((SCREEN_W - 5)) $((SCREEN_H - 5))
  wait_until 3 eval '! tip_shown'
  xdotool mousemove "$x" "$y"
  sleep 0.1
  xdotool mousemove $((x + 1)) "$y"
  for i in $(seq 1 15); do
    out=$(probe tray)
    if grep -q $'^tip\tshown=1' <<<"$out"; then
      sed -n 's/^tip\tshown=1\ttext=//p' <<<"$out"
      xdotool mousemove $((SCREEN_W - 5)) $((SCREEN_H - 5))
      return
    fi
    sleep 0.2
  done
  echo "<the tooltip did not show>"
}
tray_click() {  # xdotool click arguments
  local pos x y
  pos=$(tray_icon_pos)
  [ -n "$pos" ] || return 1
  read -r x y <<<"$pos"
  xdotool mousemove "$x" "$y" click "$@"
}
tray_double_click() { tray_click --repeat 2 --delay 80 1; }
# A hash of the tray icon's pixels on the screen.
icon_hash() {
  local pos x y
  pos=$(tray_icon_pos)
  [ -n "$pos" ] || return 1
  read -r x y <<<"$pos"
  import -display "$DISPLAY" -window root -crop 16x16+$((x - 8))+$((y - 8)) rgb:- 2>/dev/null | md5sum | cut -c1-12
}
# The distinct pictures the tray icon shows over some seconds.
icon_pictures() {  # seconds
  local pos x y end
  pos=$(tray_icon_pos)
  read -r x y <<<"$pos"
  end=$(($(now) + $1))
  while [ "$(now)" -lt "$end" ]; do
    import -display "$DISPLAY" -window root -crop 16x16+$((x - 8))+$((y - 8)) rgb:- 2>/dev/null | md5sum | cut -c1-12
    sleep 0.1
  done | sort -u
}
screenshot() {  # name [selector of a top-level window]
  local crop=() r
  if [ -n "${2:-}" ]; then
    r=$(probe wait "$2" 1 | awk -F'\t' '{ sub(/^rect=/, "", $7); print $7 }')
    IFS=, read -r cx cy cw ch <<<"$r"
    [ -n "${ch:-}" ] && crop=(-crop "${cw}x${ch}+${cx}+${cy}")
  fi
  import -display "$DISPLAY" -window root "${crop[@]}" "$ART/$1.png" 2>/dev/null && step "screenshot $ART/$1.png"
}
# Clicks a control with the real mouse, at its centre on the screen.
mouse_click() {  # top child
  local p
  p=$(probe point "$1" "$2")
  [ -n "$p" ] || {
    fail "no control '$2' in '$1' to click"
    return 1
  }
  read -r x y <<<"$p"
  xdotool mousemove "$x" "$y" click 1
  step "clicked '$2' at $x,$y"
}
menu_rect() { probe menus | awk -F'\t' 'NR == 1 { sub(/^rect=/, "", $7); gsub(/,/, " ", $7); print $7 }'; }
# Opens the tray menu and prints its rectangle: x y w h.
open_tray_menu() {
  local r="" i
  tray_click 3
  for i in $(seq 1 25); do
    r=$(menu_rect)
    [ -n "$r" ] && break
    sleep 0.2
  done
  echo "$r"
}
close_menu() {
  xdotool mousemove $((SCREEN_W - 5)) $((SCREEN_H - 5)) click 1
  wait_until 5 eval '[ -z "$(menu_rect)" ]'
}
menu_choose() {  # x y w h item-number (of 2)
  [ -n "${4:-}" ] || {
    fail "no menu to choose item $5 from"
    return 1
  }
  xdotool mousemove $(($1 + $3 / 2)) $(($2 + ($3 > 0 ? (2 * $5 - 1) * $4 / 4 : 0))) click 1
  step "chose menu item $5"
}
# The width of a pop-up menu with these items, measured on one of our own.
menu_width_for() { probe menuwidth "$@" | awk '{ print $1 }'; }

run_value() {
  local out
  if out=$(reg query "$RUNKEY" /v "Tovri Linkhora"); then
    sed -n 's/^ *Tovri Linkhora *REG_SZ *//p' <<<"$out"
  else
    echo "<absent>"
  fi
}

# Regional settings other than the prefix's: "-" and "." in stamps, "." for thousands.
use_other_separators() {
  local key='HKCU\Control Panel\International'
  reg add "$key" /v sShortDate /d dd-MM-yyyy /f >/dev/null
  reg add "$key" /v sTimeFormat /d HH.mm.ss /f >/dev/null
  reg add "$key" /v sThousand /d . /f >/dev/null
  reg add "$key" /v sDecimal /d , /f >/dev/null
  read_locale
  expect "regional settings of the prefix" "- . ." "$DS $TS $TH"
}

# A month log, written with the prefix's separators: lines "D H:M:S C|D" of
# the current month (day of the month, time, kind).
write_log() {  # file lines...
  local file=$1 line day time kind y m out=""
  y=$(date +%Y)
  m=$(date +%m)
  shift
  for line in "$@"; do
    read -r day time kind <<<"$line"
    out+="$(printf '%02d' "$day")$DS$m$DS$y ${time//:/$TS}"
    [ "$kind" = C ] && out+=" - Conectado" || out+=" - Desconectado"
    out+=$'\r\n'
  done
  printf '%s' "$out" >"$file"
}

# Totals labels: Label1, Label32, Label33 of the current-month box.
totals() { labels_of FLinkhora Label1 Label32 Label33; }
# The texts of the named controls, joined by "|".
labels_of() {  # top name...
  local top=$1 t
  shift
  t=$(probe names "$top")
  for n in "$@"; do
    awk -F'\t' -v n="$n" '$1 == n { sub(/^text=/, "", $9); print $9; f = 1; exit } END { if (!f) print "<no control " n ">" }' <<<"$t"
  done | paste -sd'|'
}
# A number as the totals show it: rounded, halves away from zero, grouped by threes.
group() {  # number
  awk -v v="$1" -v sep="$TH" 'BEGIN {
    n = (v < 0) ? -int(-v + 0.5) : int(v + 0.5)
    s = sprintf("%d", n < 0 ? -n : n); out = ""
    while (length(s) > 3) { out = sep substr(s, length(s) - 2) out; s = substr(s, 1, length(s) - 3) }
    printf "%s%s%s\n", (n < 0 ? "-" : ""), s, out }'
}
expected_totals() {  # seconds online
  local minutes
  minutes=$(awk -v s="$1" 'BEGIN { printf "%.6f", (s / 86400) / 0.00069444 }')
  echo "Minuto(s): $(group "$minutes")|Horas(s): $(group "$(awk -v m="$minutes" 'BEGIN { print m / 60 }')")|Dias(s): $(group "$(awk -v m="$minutes" 'BEGIN { print m / 60 / 24 }')")"
}
DESIGN_TOTALS="Minuto(s):|Hora(s):|Dia(s):"

# An error box of the program: prints its text and icon, presses OK.
# Fails the scenario when none comes.
dismiss_box() {  # what seconds
  local out
  out=$(probe dismiss Linkhora "$2")
  if ! grep -q '^caption=' <<<"$out"; then
    fail "$1: no error box captioned \"Linkhora\" within $2 s"
    return 1
  fi
  BOX_TEXT=$(sed -n 's/^text=//p' <<<"$out")
  BOX_ICON=$(sed -n 's/^icon=//p' <<<"$out")
  BOX_TIME=$(now)
  step "error box: '$BOX_TEXT', icon $BOX_ICON, buttons $(sed -n 's/^button=//p' <<<"$out" | paste -sd,)"
  expect "$1: the box's icon" "stop" "${BOX_ICON%% *}"
  expect "$1: the box's buttons" "OK" "$(sed -n 's/^button=//p' <<<"$out" | paste -sd,)"
  grep -q '^dismissed' <<<"$out" || fail "$1: the error box did not go away after OK"
}
expect_no_box() {  # what [seconds to watch]
  local out
  out=$(probe box Linkhora "${2:-0}")
  if grep -q '^caption=' <<<"$out"; then
    fail "$1: an error box is shown: $(sed -n 's/^text=//p' <<<"$out")"
    probe dismiss Linkhora 1 >/dev/null
  else
    step "ok: $1"
  fi
}

MARKER="Linkhora Conectado.tvx"
month_log() { echo "$LOG/Linkhora $(date +%Y%m).tvx"; }

# ---------------------------------------------------------------- scenarios

s01() {
  start_program || return
  wait_tray_icon || return
  local pid
  pid=$(app_pid)
  expect "visible windows of the program after start" "" \
    "$(probe windows | awk -F'\t' -v p="pid=$pid" '$2 == p { print $3 " " $8 }')"
  expect "tray tip after start" "Linkhora" "$(tray_tip)"
  wait_polls 1 || return
  expect "files in the log directory after the first poll" "" "$(ls -A "$LOG")"
  expect "files beside the program after the first poll" "linkhora.exe rasapi32.dll rnaph.dll" "$(ls "$BIN" | paste -sd' ')"
  expect_no_box "no error box after the first poll" 2
  probe click FLinkhora Arquivo >>"$S/steps.log"
  # Nothing is to happen: watch for a while for Notepad or a box.
  if probe wait class:Notepad 5 >/dev/null; then fail "\"Arquivo\" with no month log started Notepad"; fi
  expect "windows after \"Arquivo\" with no month log" "" "$(visible_windows)"
  expect "files after \"Arquivo\" with no month log" "" "$(ls -A "$LOG")"
  expect_no_box "no error box"
  program_running || fail "the program is no longer running"
}

s02() {
  start_program || return
  wait_tray_icon || return
  local still t0 t1 log s1 m1 m2 tip e1
  still=$(icon_hash)
  t0=$(now)
  set_control "conn 1 8192 0 Provedor | modem | Modem1"
  if ! wait_until 40 eval 'exists "$LOG/$MARKER" && [ -n "$(ls "$LOG"/Linkhora\ [0-9]*.tvx 2>/dev/null)" ]'; then
    fail "no month log and marker within 40 s of the connection"
    return
  fi
  t1=$(now)
  expect_range "seconds from the connection to its connect line (two polls at most)" $((t1 - t0)) 0 32
  settle
  log=$(ls "$LOG"/Linkhora\ [0-9]*.tvx | head -1)
  s1=$(nth_stamp "$log" 1)
  m1=$(nth_stamp "$LOG/$MARKER" 1)
  expect_stamp "the connect line's stamp" "$s1" "$t0" "$t1"
  expect "the month log's name" "Linkhora $(key_of "$s1").tvx" "$(basename "$log")"
  expect_log "the month log after the connection" "$log" "C:$s1"
  expect_marker "the marker after the connection" "$m1" "$s1"
  expect_range "seconds between the marker's and the connect line's stamps" "$(stamp_gap "$m1" "$s1")" 0 1
  e1=$(epoch_of "$s1")
  tip=$(tray_tip)
  expect_in "the tray tip while connected" "$tip" "Conectado desde $s1" "Conectado desde $(stamp_at $((e1 + 1)))"
  expect_soon 10 "Panel2 while connected" "$tip" text_of FLinkhora Panel2
  local pictures
  pictures=$(icon_pictures 7 | grep -vx "$still")
  expect_range "pictures of the animated tray icon over 7 s (the static face excluded)" "$(grep -c . <<<"$pictures")" 2 40
  if ! wait_until 20 eval '[ "$(nth_stamp "$LOG/$MARKER" 1)" != "$m1" ]'; then
    fail "the marker was not rewritten at the next poll"$'\n'"    found: $(esc_file "$LOG/$MARKER")"
  else
    settle
    m2=$(nth_stamp "$LOG/$MARKER" 1)
    expect_marker "the marker after the next poll" "$m2" "$s1"
    expect_range "seconds between two heartbeats" "$(stamp_gap "$m1" "$m2")" 14 17
  fi
  expect_log "the month log after the next poll" "$log" "C:$s1"
  expect "files in the log directory" "Linkhora $(key_of "$s1").tvx|Linkhora Conectado.tvx|ras-control.txt" "$(ls "$LOG" | paste -sd'|')"
  expect_no_box "no error box"
}

s03() {
  set_control "conn 1 8192 0 Provedor | modem | Modem1"
  start_program || return
  wait_tray_icon || return
  local still t0 t1 log s1 s2 e2 tip
  still=$(icon_hash)
  wait_polls 1 || return
  if ! exists "$LOG/$MARKER"; then
    fail "no marker after the first poll with a connection listed"
    return
  fi
  log=$(month_log)
  s1=$(nth_stamp "$log" 1)
  t0=$(now)
  set_control ""
  if ! wait_until 20 has_lines "$log" 2; then
    fail "no disconnect line within 20 s of the connection's end"$'\n'"    found: $(esc_file "$log")"
    return
  fi
  t1=$(now)
  settle
  s2=$(nth_stamp "$log" 2)
  expect_stamp "the disconnect line's stamp" "$s2" "$t0" "$t1"
  expect_range "seconds between connect and disconnect (one poll)" "$(stamp_gap "$s1" "$s2")" 14 17
  expect_log "the month log after the connection ended" "$log" "C:$s1" "D:$s2"
  wait_until 2 missing "$LOG/$MARKER" || fail "the marker is still there after the disconnect line"$'\n'"    found: $(esc_file "$LOG/$MARKER")"
  e2=$(epoch_of "$s2")
  tip=$(tray_tip)
  expect_in "the tray tip after the connection ended" "$tip" "Desconectado em $s2" "Desconectado em $(stamp_at $((e2 + 1)))"
  expect_soon 10 "Panel2 after the connection ended" "$tip" text_of FLinkhora Panel2
  expect "the tray icon after the connection ended (static face, over 7 s)" "$still" "$(icon_pictures 7 | paste -sd' ')"
  expect "files in the log directory" "Linkhora $(key_of "$s1").tvx|ras-control.txt" "$(ls "$LOG" | paste -sd'|')"
  expect_no_box "no error box"
}

s04() {
  use_other_separators
  set_control "conn 7 2 0 Provedor"
  start_program || return
  wait_tray_icon || return
  local log s1 s2 s3 t0 t1
  wait_polls 1 || return
  if ! exists "$LOG/$MARKER"; then
    fail "a connection in state 2 (dialling) opened no session at the first poll"
    return
  fi
  t1=$(now)
  log=$(month_log)
  s1=$(nth_stamp "$log" 1)
  expect_stamp "the connect line's stamp (state 2)" "$s1" $((t1 - 16)) "$t1"
  expect_log "the month log after a poll saw state 2" "$log" "C:$s1"
  expect_marker "the marker after a poll saw state 2" "$(nth_stamp "$LOG/$MARKER" 1)"
  t0=$(now)
  set_control "conn 7 2 0 Provedor" "enum-error 632"
  if ! wait_until 20 has_lines "$log" 2; then
    fail "a listing that failed with code 632 did not close the session within 20 s"$'\n'"    found: $(esc_file "$log")"
    return
  fi
  t1=$(now)
  settle
  s2=$(nth_stamp "$log" 2)
  expect_stamp "the disconnect line's stamp" "$s2" "$t0" "$t1"
  wait_until 2 missing "$LOG/$MARKER" || fail "the marker is still there after the listing error"
  t0=$(now)
  set_control "conn 7 2 0 Provedor"
  if ! wait_until 20 has_lines "$log" 3; then
    fail "the connection listed again opened no new session within 20 s"$'\n'"    found: $(esc_file "$log")"
    return
  fi
  t1=$(now)
  settle
  s3=$(nth_stamp "$log" 3)
  expect_stamp "the second connect line's stamp" "$s3" "$t0" "$t1"
  expect_range "seconds between the disconnect and the new connect line (one poll)" "$(stamp_gap "$s2" "$s3")" 14 17
  expect_log "the month log: session, listing error, new session" "$log" "C:$s1" "D:$s2" "C:$s3"
  expect_marker "the marker of the new session" "$(nth_stamp "$LOG/$MARKER" 1)"
  expect_no_box "no error box"
}

s05() {
  set_control "conn 1 8192 0 Provedor"
  start_program || return
  wait_tray_icon || return
  local log s1 m t0
  wait_polls 1 || return
  if ! exists "$LOG/$MARKER"; then
    fail "no marker after the first poll with a connection listed"
    return
  fi
  log=$(month_log)
  s1=$(nth_stamp "$log" 1)
  # Three more heartbeats, so the session counts at least a minute.
  if ! wait_until 90 eval 'm=$(nth_stamp "$LOG/$MARKER" 1); [ "$(stamp_gap "$s1" "$m")" != unreadable ] && [ "$(stamp_gap "$s1" "$m")" -ge 44 ]'; then
    fail "the marker did not reach the third heartbeat after the connect line within 90 s"$'\n'"    found: $(esc_file "$LOG/$MARKER")"
    return
  fi
  kill_program
  step "killed the program (SIGKILL)"
  wait_until 10 program_gone || fail "the program's windows stayed after SIGKILL"
  # The last heartbeat is the one on file once the program is gone: another
  # poll may have come between the wait above and the kill.
  m=$(nth_stamp "$LOG/$MARKER" 1)
  expect_range "seconds from the connect line to the last heartbeat" "$(stamp_gap "$s1" "$m")" 44 600
  expect_log "the month log after the kill" "$log" "C:$s1"
  expect_marker "the marker after the kill" "$m"
  set_control ""
  start_program || return
  expect_log "the month log after the next start" "$log" "C:$s1" "D:$m"
  expect "the marker after the next start" "<no file>" "$(esc_file "$LOG/$MARKER")"
  expect "totals shown right after the start (without the recovered session)" "$(expected_totals 0)" "$(totals)"
  probe click FLinkhora name:RxSpeedButton6 >>"$S/steps.log"
  expect_soon 10 "totals after the left-arrow button" "$(expected_totals "$(stamp_gap "$s1" "$m")")" totals
  expect_no_box "no error box"
}

# The banner letters' own visibility, left to right in creation order: 0 or 1 each.
banner_pattern() {
  probe names FLinkhora | awk -F'\t' '$1 ~ /^Label[0-9]+$/ { n = substr($1, 6) + 0; if (n >= 2 && n <= 31) { sub(/^own=/, "", $7); own[n] = $7 } }
    END { for (n = 2; n <= 31; n++) printf "%s", (n in own ? own[n] : "?"); print "" }'
}

# Visible top-level windows of the program: class and text.
program_windows() {
  local pid
  pid=$(app_pid)
  probe windows | awk -F'\t' -v p="pid=$pid" '$2 == p { print $3 " " $8 }' | LC_ALL=C sort | paste -sd'|'
}

# Sessions adding up to 1,500 minutes, shown in the main window; hidden again
# by a double-click on the tray icon or by "Esconder".
totals_scenario() {  # artefact-name double-click|button
  local log
  log=$(month_log)
  write_log "$log" "1 00:00:00 C" "1 20:00:00 D" "2 08:00:00 C" "2 13:00:00 D"
  start_program || return
  wait_tray_icon || return
  tray_double_click
  if ! probe wait FLinkhora 5 visible >/dev/null; then
    fail "a double-click on the tray icon did not show the main window"
    return
  fi
  # The marquee shows the letters one by one from the left, then hides them
  # from the left: the shown ones are always a run at one end.
  local i p patterns=() odd=""
  for i in 1 2 3 4 5 6; do
    p=$(banner_pattern)
    patterns+=("$p")
    [[ ${#p} -eq 30 && ( "$p" =~ ^1*0*$ || "$p" =~ ^0*1*$ ) ]] || odd+=" $p"
    [ "$i" -eq 2 ] && screenshot "$1" FLinkhora
  done
  step "banner letters shown: ${patterns[*]}"
  expect "banner states that are not a run of letters shown from one end (30 letters)" "" "${odd# }"
  [ "$(printf '%s\n' "${patterns[@]}" | sort -u | wc -l)" -gt 1 ] || fail "the banner does not change: ${patterns[0]}"
  local texts rect
  texts=$(probe texts FLinkhora)
  rect=$(head -1 <<<"$texts" | awk -F'\t' '{ sub(/^rect=/, "", $7); print $7 }')
  expect "the main window's place and size (centred)" "$(((SCREEN_W - 379) / 2)),$(((SCREEN_H - 269) / 2)),379,269" "$rect"
  expect "the month totals of 1,500 minutes" "Minuto(s): 1${TH}500|Horas(s): 25|Dias(s): 1" "$(totals)"
  expect "the month boxes' titles and the previous month's labels" "M\\xEAs Anterior|Minuto(s):|Hora(s):|Dia(s):|M\\xEAs Atual" \
    "$(labels_of FLinkhora Label35 Label36 Label37 Label38 Label34)"
  expect "the program's visible windows (the main window and the task-bar button's)" \
    "class=TApplication text=Linkhora|class=TForm text=FLinkhora" "$(program_windows)"
  if [ "$2" = double-click ]; then
    tray_double_click
  else
    mouse_click FLinkhora Esconder
  fi
  probe gone FLinkhora 5 >/dev/null || fail "hiding the main window by $2: it is still shown"
  expect "the program's visible windows after hiding the main window by $2" "" "$(program_windows)"
  expect_no_box "no error box"
}
s06() {
  totals_scenario main-window double-click
}
s06b() {
  use_other_separators
  totals_scenario main-window-other-separators button
}

# An error box at start: one, with a stop icon; the program runs on and the
# totals keep their design captions.
unreadable_log_start() {  # what
  dismiss_box "$1" 15 || return
  [[ "$BOX_TEXT" == *. ]] || fail "the error box's text does not end with a full stop: $BOX_TEXT"
  expect_no_box "a second error box at start" 5
  program_running || {
    fail "the program ended after the error box"
    return 1
  }
  wait_tray_icon
  expect "the totals labels after the failed start" "$DESIGN_TOTALS" "$(totals)"
}
s07() {
  local log prev
  log=$(month_log)
  prev="$LOG/Linkhora 200401.tvx"
  write_log "$log" "1 10:00:00 C" "1 11:00:00 D"
  printf '05/01/2004 21:00:00 - Conectado\r\n' >"$prev"
  printf '05/01/2004 21:07:33 - 200401\r\n' >"$LOG/$MARKER"
  reg add "$RUNKEY" /v "Tovri Linkhora" /d '"C:\Linkhora\linkhora.exe"' /f >/dev/null
  (cd "$LOG" && "$WINE64" "$PROBE" lock "$(basename "$log")" 120 "$S/unlock" >"$S/lock.out" 2>&1) &
  wait_until 10 grep -qs '^locked' "$S/lock.out" || {
    fail "probe could not hold the month log open: $(cat "$S/lock.out")"
    return
  }
  start_program || return
  probe box Linkhora 15 >/dev/null && screenshot error-box
  unreadable_log_start "the month log held open by another program" || return
  touch "$S/unlock"
  # The failed totals skip nothing: the captions and the recovery run, the box comes after them.
  expect "the start-with-Windows button after the failed start (registered)" "N\\xE3o inicializar" "$(text_of FLinkhora RxSpeedButton1)"
  expect "the marker (recovered all the same)" "<no file>" "$(esc_file "$LOG/$MARKER")"
  expect "the previous month's log (recovered all the same)" \
    "05/01/2004 21:00:00 - Conectado\\x0D\\x0A05/01/2004 21:07:33 - Desconectado\\x0D\\x0A" "$(esc_file "$prev")"
  wait_polls 1 || return
  expect_no_box "no error box at the first poll" 2
  program_running || fail "the program is no longer running after the first poll"
}
s07b() {
  mkdir "$(month_log)"
  start_program || return
  unreadable_log_start "a directory named as the month log" || return
  expect "the start-with-Windows button after the failed start" "Inicializar" "$(text_of FLinkhora RxSpeedButton1)"
}

s08() {
  local win_exe off on mx my mw mh
  win_exe="Z:${BIN//\//\\}\\linkhora.exe"
  off=$(menu_width_for "Inicializar com Windows" "Fechar")
  on=$(menu_width_for "N\\xE3o inicializar com Windows" "Fechar")
  step "menu widths: off $off, on $on"
  [ -n "$off" ] && [ "$off" != "$on" ] || fail "cannot tell the menu captions apart by width: '$off' and '$on'"
  start_program || return
  wait_tray_icon || return
  expect "Run value at start" "<absent>" "$(run_value)"
  expect "the button at start" "Inicializar" "$(text_of FLinkhora RxSpeedButton1)"

  # From the tray menu, the main window hidden.
  read -r mx my mw mh <<<"$(open_tray_menu)"
  expect "tray menu width at start (\"Inicializar com Windows\")" "$off" "$mw"
  expect "tray menu items (height of two)" "$(probe menuwidth a b | awk '{ print $2 }')" "$mh"
  menu_choose "$mx" "$my" "$mw" "$mh" 1
  expect_soon 10 "Run value after the menu item (window hidden)" "\"$win_exe\"" run_value
  expect_soon 10 "the button after the menu item (window hidden)" "N\\xE3o inicializar" text_of FLinkhora RxSpeedButton1
  read -r mx my mw mh <<<"$(open_tray_menu)"
  expect "tray menu width after the switch (\"N\\xE3o inicializar com Windows\")" "$on" "$mw"
  close_menu

  # From the button, the main window shown.
  tray_double_click
  probe wait FLinkhora 5 visible >/dev/null || {
    fail "a double-click on the tray icon did not show the main window"
    return
  }
  mouse_click FLinkhora "N\\xE3o inicializar"
  expect_soon 10 "Run value after the button (window shown)" "<absent>" run_value
  expect_soon 10 "the button after the button" "Inicializar" text_of FLinkhora RxSpeedButton1
  read -r mx my mw mh <<<"$(open_tray_menu)"
  expect "tray menu width after the button" "$off" "$mw"
  close_menu
  mouse_click FLinkhora "Inicializar"
  expect_soon 10 "Run value after the button again" "\"$win_exe\"" run_value
  expect_soon 10 "the button after the button again" "N\\xE3o inicializar" text_of FLinkhora RxSpeedButton1

  # "Fechar" from the tray menu, the window hidden; the next start reads the registry.
  mouse_click FLinkhora Esconder
  probe gone FLinkhora 5 >/dev/null || fail "\"Esconder\" did not hide the main window"
  read -r mx my mw mh <<<"$(open_tray_menu)"
  menu_choose "$mx" "$my" "$mw" "$mh" 2
  wait_until 10 program_gone || {
    fail "the tray menu's \"Fechar\" did not end the program"
    return
  }
  wait_until 5 eval '[ -z "$(tray_icon_pos)" ]' || fail "the tray icon stayed after the program ended"
  start_program || return
  wait_tray_icon || return
  expect "the button at the next start (registered)" "N\\xE3o inicializar" "$(text_of FLinkhora RxSpeedButton1)"
  read -r mx my mw mh <<<"$(open_tray_menu)"
  expect "tray menu width at the next start (registered)" "$on" "$mw"
  close_menu
  expect_no_box "no error box"
}

# The rate window's buttons, sorted.
rate_buttons() {
  probe texts "Taxa real de conex\\xE3o" | awk -F'\t' '$3 == "class=Button" { sub(/^text=/, "", $8); print $8 }' | LC_ALL=C sort | paste -sd'|'
}

s09() {
  set_control "conn 1 8192 0 Provedor"
  # Stand-ins for Notepad where a search by name would find them first.
  cp "$PROBE" "$LOG/Notepad.exe"
  cp "$PROBE" "$BIN/Notepad.exe"
  start_program || return
  wait_tray_icon || return
  local log s1 m
  wait_polls 1 || return
  if ! exists "$LOG/$MARKER"; then
    fail "no marker after the first poll with a connection listed"
    return
  fi
  log=$(month_log)
  s1=$(nth_stamp "$log" 1)
  tray_double_click
  probe wait FLinkhora 5 visible >/dev/null || {
    fail "a double-click on the tray icon did not show the main window"
    return
  }

  # Velocidade
  mouse_click FLinkhora Velocidade
  local rate="Taxa real de conex\\xE3o"
  if probe wait "$rate" 5 visible >/dev/null; then
    local texts
    texts=$(probe texts "$rate")
    expect "the rate window's group boxes and buttons" " Enviados | Recebidos |Analizar|Bytes" \
      "$(awk -F'\t' '$3 == "class=Button" { sub(/^text=/, "", $8); print $8 }' <<<"$texts" | LC_ALL=C sort | paste -sd'|')"
    local labels bad
    labels=$(awk -F'\t' '$3 == "class=TLabel" { sub(/^text=/, "", $8); print $8 }' <<<"$texts")
    expect "labels of the rate window" 8 "$(grep -c . <<<"$labels")"
    bad=$(grep -Evx '[0-9,. -]* K?bytes(/segundos|/minutos?)?' <<<"$labels")
    expect "label texts of the rate window that are not a figure and a unit" "" "$bad"
    probe click "$rate" Bytes >>"$S/steps.log"
    expect_soon 10 "the rate window's buttons after a click on \"Bytes\"" " Enviados | Recebidos |Analizar|KBytes" rate_buttons
    screenshot rate-window "$rate"
    probe close "$rate"
    probe gone "$rate" 5 >/dev/null || fail "closing the rate window did not hide it"
  else
    fail "\"Velocidade\" did not show the window \"Taxa real de conex\\xE3o\""
  fi
  program_running || {
    fail "the program ended when the rate window was closed"
    return
  }

  # Arquivo
  mouse_click FLinkhora Arquivo
  if probe wait "class:Notepad" 10 visible >/dev/null; then
    local title
    title=$(probe texts class:Notepad | head -1 | awk -F'\t' '{ sub(/^text=/, "", $8); print $8 }')
    [[ "$title" == "Linkhora $(key_of "$s1").tvx - "* ]] || fail "Notepad's title does not name the month log"$'\n'"    found: $title"
    expect "the text Notepad shows" "$(esc_file "$log")" \
      "$(probe texts class:Notepad | awk -F'\t' '$3 == "class=Edit" { sub(/^text=/, "", $8); print $8; exit }')"
    local p cmd=""
    for p in /proc/[0-9]*; do
      grep -qzx "WINEPREFIX=$WINEPREFIX" "$p/environ" 2>/dev/null || continue
      tr '\0' ' ' <"$p/cmdline" 2>/dev/null | grep -qi 'notepad' && cmd=$(tr '\0' ' ' <"$p/cmdline" | sed 's/ *$//')
    done
    step "Notepad's command line: $cmd"
    [[ "$cmd" == *" Linkhora $(key_of "$s1").tvx" ]] || fail "Notepad's command line does not end with the month log's name"$'\n'"    found: $cmd"
    [[ "${cmd,,}" == 'c:\windows\notepad.exe '* ]] || fail "not the system's Notepad"$'\n'"    found: $cmd"
    probe close class:Notepad
    probe gone class:Notepad 10 >/dev/null || fail "Notepad did not close within 10 s"
  else
    fail "\"Arquivo\" opened no Notepad window within 10 s"
  fi
  expect "a Notepad.exe in the log or program folder was started" "" "$(cat "$LOG/started.txt" "$BIN/started.txt" 2>/dev/null)"

  # Fechar
  mouse_click FLinkhora Fechar
  wait_until 10 program_gone || {
    fail "\"Fechar\" did not end the program"
    return
  }
  wait_until 5 eval '[ -z "$(tray_icon_pos)" ]' || fail "the tray icon stayed after \"Fechar\""
  expect_log "the month log after \"Fechar\" (no disconnect line)" "$log" "C:$s1"
  m=$(nth_stamp "$LOG/$MARKER" 1)
  expect_marker "the marker after \"Fechar\"" "$m"
  expect_range "seconds from the connect line to the marker's last heartbeat" "$(stamp_gap "$s1" "$m")" 0 300
  # Nothing polls any more: watch for longer than a poll's interval.
  sleep 16
  expect_marker "the marker 16 s after \"Fechar\" (nothing polls any more)" "$m"
}

s10() {
  set_control "conn 1 8192 0 Provedor"
  start_program || return
  wait_tray_icon || return
  local log s1 t1 s2 s3 s4 b1 b2 boxes=0
  wait_polls 1 || return
  if ! exists "$LOG/$MARKER"; then
    fail "no marker after the first poll with a connection listed"
    return
  fi
  t1=$(now)
  log=$(month_log)
  s1=$(nth_stamp "$log" 1)
  # Both files held open with no sharing: nobody can write, replace or delete them.
  (cd "$LOG" && "$WINE64" "$PROBE" lock "$(basename "$log")" 120 "$S/unlock" >"$S/lock1.out" 2>&1) &
  (cd "$LOG" && "$WINE64" "$PROBE" lock "$MARKER" 120 "$S/unlock" >"$S/lock2.out" 2>&1) &
  wait_until 10 eval 'grep -qs "^locked" "$S/lock1.out" && grep -qs "^locked" "$S/lock2.out"' || {
    fail "probe could not hold the files open: $(cat "$S"/lock*.out)"
    return
  }
  step "month log and marker held open"
  # Poll 2: the heartbeat cannot replace the marker.
  dismiss_box "the heartbeat with the marker held open" 20 && {
    b1=$BOX_TIME
    boxes=$((boxes + 1))
    step "box 1: $BOX_TEXT"
  }
  set_control ""
  # Poll 3: the disconnect line cannot be appended; it is owed. The fault
  # lasts, so no second box.
  wait_until 20 eval '[[ "$(text_at FLinkhora 2 247)" == " Desconectado em"* || "$(text_at FLinkhora 2 247)" == "Desconectado em"* ]]' ||
    fail "the poll with the files held open did not see the disconnect within 20 s: $(text_at FLinkhora 2 247)"
  b2=$(now)
  expect_no_box "a second box while the fault lasts" 3
  expect_log "the month log while held open" "$log" "C:$s1"
  touch "$S/unlock"
  wait_for 10 "probe releasing the files" eval 'grep -qs "^released" "$S/lock1.out" && grep -qs "^released" "$S/lock2.out"' || return
  step "files released"
  set_control "conn 1 8192 0 Provedor"
  # Poll 4: the owed disconnect line, then a new session.
  if ! wait_until 20 has_lines "$log" 3; then
    fail "after the files came back, the owed line and the new session were not written within 20 s"$'\n'"    found: $(esc_file "$log")"
    expect_no_box "error boxes after the files came back"
    return
  fi
  settle
  set_control ""
  # Poll 5: the new session closes.
  wait_until 20 has_lines "$log" 4 || fail "the second session was not closed within 20 s"
  settle
  s2=$(nth_stamp "$log" 2)
  s3=$(nth_stamp "$log" 3)
  s4=$(nth_stamp "$log" 4)
  expect_log "the month log after the files came back (every line once, in order)" "$log" "C:$s1" "D:$s2" "C:$s3" "D:$s4"
  expect_range "seconds from the connect line to the owed disconnect line's stamp (the failed poll, two polls later)" "$(stamp_gap "$s1" "$s2")" 29 32
  expect_range "seconds from the connect line to the new session (four polls)" "$(stamp_gap "$s1" "$s3")" 44 47
  expect_range "seconds from the connect line to the last disconnect (five polls)" "$(stamp_gap "$s1" "$s4")" 59 62
  wait_until 2 missing "$LOG/$MARKER" || fail "the marker is still there after the last disconnect"$'\n'"    found: $(esc_file "$LOG/$MARKER")"
  expect "error boxes" 1 "$boxes"
  expect_no_box "no more error boxes" 3
  expect "files in the log directory" "Linkhora $(key_of "$s1").tvx|ras-control.txt" "$(ls "$LOG" | paste -sd'|')"
}

s11a() {
  local log
  log=$(month_log)
  write_log "$log" "1 10:00:00 C" "1 11:00:00 D"
  printf '\xef\xbb\xbf\x00\x01\x02 marker? \xff\xfe\x1a\r-- 2004\x00\x81\r\r\n\x00\x00\x00%.0s' 1 2 3 4 5 6 >"$LOG/$MARKER"
  cp "$LOG/$MARKER" "$S/marker.orig"
  local before
  before=$(esc_file "$log")
  start_program || return
  wait_tray_icon || return
  expect_no_box "no error box for a marker with garbage" 2
  expect "the month log after a start with a garbage marker" "$before" "$(esc_file "$log")"
  # A marker of no month names no log: it goes, and nothing is written.
  expect "the garbage marker after the start" "<no file>" "$(esc_file "$LOG/$MARKER")"
  expect "totals with a garbage marker" "$(expected_totals 3600)" "$(totals)"
  local t0 t1 s
  t0=$(now)
  set_control "conn 1 8192 0 Provedor"
  if wait_until 45 has_lines "$log" 3; then
    t1=$(now)
    settle
    s=$(nth_stamp "$log" 3)
    expect_stamp "the connect line after the garbage marker" "$s" "$t0" "$t1"
    expect_marker "the marker rewritten over the garbage" "$(nth_stamp "$LOG/$MARKER" 1)"
  else
    fail "no session opened after a start with a garbage marker"$'\n'"    found: $(esc_file "$log")"
  fi
  kill_program
  wait_for 10 "the program's windows gone after SIGKILL" program_gone || return

  # A marker whose month log already ends with its disconnect line (stopped
  # between the two steps): nothing is added, the marker goes.
  rm -f "$LOG/ras-control.txt"
  local closed="$LOG/Linkhora 200401.tvx"
  printf '05/01/2004 21:00:00 - Conectado\r\n05/01/2004 21:07:33 - Desconectado\r\n' >"$closed"
  printf '05/01/2004 21:07:33 - 200401\r\n' >"$LOG/$MARKER"
  start_program || return
  expect "a closed session's month log after the start" \
    "05/01/2004 21:00:00 - Conectado\\x0D\\x0A05/01/2004 21:07:33 - Desconectado\\x0D\\x0A" "$(esc_file "$closed")"
  expect "the marker of a closed session after the start" "<no file>" "$(esc_file "$LOG/$MARKER")"
  expect_no_box "no error box"
}

s11b() {
  local log
  log=$(month_log)
  # Carried over from last month (30 min), an unclosed session, a closed one
  # (60), a blank line, a line of text, a closed one (45). Last month's log
  # ends with the carried session's connect line.
  local prev
  prev=$(date -d "$(date +%Y-%m-01) -1 month" +%Y%m)
  printf '%s\r\n' "28$DS${prev:4:2}$DS${prev:0:4} 23${TS}00${TS}00 - Conectado" >"$LOG/Linkhora $prev.tvx"
  write_log "$log" "1 00:30:00 D" "1 10:00:00 C" "1 11:00:00 C" "1 12:00:00 D"
  printf '\r\nedited by hand\r\n' >>"$log"
  write_log "$S/more" "2 08:00:00 C" "2 08:45:00 D"
  cat "$S/more" >>"$log"
  start_program || return
  wait_tray_icon || return
  expect_no_box "no error box for a log with edited lines" 1
  expect "totals of a log with edited lines (30 + 60 + 45 minutes)" "$(expected_totals $((135 * 60)))" "$(totals)"
  kill_program
  wait_for 10 "the program's windows gone after SIGKILL" program_gone || return

  # A counted pair whose stamp does not read: one error box, the labels stay.
  printf '%s\r\n' "01.$(date +%m).$(date +%Y) 09:00:00 - Conectado" "01.$(date +%m).$(date +%Y) 09:30:00 - Desconectado" >"$log"
  start_program || return
  dismiss_box "a month log with an unreadable stamp" 15 || return
  step "box text: $BOX_TEXT"
  expect_no_box "a second error box" 3
  expect "totals after an unreadable stamp" "$DESIGN_TOTALS" "$(totals)"
  program_running || fail "the program ended after the conversion error"
}

s11c() {
  local lines=() i
  for i in $(seq 1 150); do lines+=("conn $i 8192 0 Provedor $i | modem | Modem$i"); done
  set_control "${lines[@]}"
  start_program || return
  wait_tray_icon || return
  wait_polls 1 || return
  expect "files after a poll with 150 connections (the listing fails: no session)" "ras-control.txt" "$(ls "$LOG" | paste -sd'|')"
  expect_no_box "no error box with 150 connections" 2
  program_running || {
    fail "the program ended with 150 connections listed"
    return
  }
  local t0 t1 log
  t0=$(now)
  set_control "conn 1 8192 0 Provedor"
  if wait_until 45 exists "$LOG/$MARKER"; then
    t1=$(now)
    settle
    log=$(month_log)
    expect_stamp "the connect line after 150 connections became one" "$(nth_stamp "$log" 1)" "$t0" "$t1"
    expect_log "the month log" "$log" "C:$(nth_stamp "$log" 1)"
  else
    fail "one connection after 150 opened no session within 45 s"
  fi
}

# Further scenarios, one file per area: each defines its functions and adds
# its entries to SCENARIOS.
for f in "$HERE"/scenarios/*.sh; do
  [ -f "$f" ] && source "$f"
done

# ---------------------------------------------------------------- running a scenario

# The template prefix, shared read-only: files are hard links, the registry
# files (rewritten by the wineserver) are copies.
make_prefix() {
  mkdir -p "$1"
  cp -al "$TEMPLATE/." "$1/"
  rm -f "$1/wineserver" "$1"/*.reg
  cp "$TEMPLATE"/*.reg "$1/"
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
    IFS='|' read -r _ title estimate <<<"$(printf '%s\n' "${SCENARIOS[@]}" | grep -m1 "^$name|")"
    estimate=${estimate:-60}
    step "scenario $name on display $DISPLAY, bound $((3 * estimate + 60)) s"
    if [ -n "$SETUP_ERROR" ]; then
      fail "$SETUP_ERROR"
    else
      make_prefix "$WINEPREFIX"
      wineserver -p
      [ -f "$EXE" ] && cp "$EXE" "$BIN/"
      cp "$WIN64"/rasapi32.dll "$WIN64"/rnaph.dll "$BIN/" 2>/dev/null
      if [ ! -f "$BIN/rasapi32.dll" ]; then
        fail "no test RAS library: $WIN64/rasapi32.dll is missing (built with the win64 build)"
      else
        read_locale
        run_bounded "$name" $((3 * estimate + 60))
      fi
      if [ -s "$S/failures" ]; then
        import -display "$DISPLAY" -window root "$ART/$name-failure.png" 2>/dev/null
        probe windows >"$S/windows-at-failure.txt"
      fi
      kill_program
      wineserver -k 2>/dev/null
      timeout 10 wineserver -w 2>/dev/null
      local server
      server=$(cat "$WINEPREFIX/wineserver" 2>/dev/null)
      # Debian's wine keeps the server's socket in a temporary folder named here.
      [ -n "$server" ] && [[ $server == wine-* ]] && rm -rf "${TMPDIR:-/tmp}/$server"
      [ -n "${E2E_KEEP:-}" ] || rm -rf "$WINEPREFIX"
    fi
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
  local n
  for n in $(seq 90 150); do
    [ -e "/tmp/.X$n-lock" ] || [ -e "/tmp/.X11-unix/X$n" ] && continue
    Xvfb ":$n" -screen 0 "${SCREEN_W}x${SCREEN_H}x24" -nolisten tcp >"$E2E/xvfb-$n.log" 2>&1 &
    local pid=$!
    local i
    for i in $(seq 1 50); do
      [ -e "/tmp/.X11-unix/X$n" ] && break
      sleep 0.1
    done
    if kill -0 "$pid" 2>/dev/null && [ -e "/tmp/.X11-unix/X$n" ]; then
      XVFB_PIDS+=("$pid")
      DISPLAY_NUMBER=$n
      return 0
    fi
  done
  return 1
}

SETUP_ERROR=""
begin_all=$(date +%s)

# probe.exe, rebuilt when its source changes.
if [ ! -f "$PROBE" ] || [ "$HERE/probe.cpp" -nt "$PROBE" ]; then
  if ! x86_64-w64-mingw32-g++-posix -std=c++20 -O2 -Wall -Wextra -Werror -static -o "$PROBE" \
    "$HERE/probe.cpp" -luser32 -lgdi32 >"$E2E/probe-build.log" 2>&1; then
    SETUP_ERROR="probe.exe did not build: $(head -5 "$E2E/probe-build.log")"
  fi
fi
if [ -z "$SETUP_ERROR" ]; then
  TEMPLATE=$("$ROOT/scripts/wine-prefix.sh" 2>"$E2E/prefix.log") || SETUP_ERROR="the template Wine prefix could not be made: $(tail -3 "$E2E/prefix.log")"
fi
[ -n "$SETUP_ERROR" ] || [ -f "$EXE" ] || SETUP_ERROR="no program: $EXE is missing (scripts/build.sh win64)"

# The scenarios asked for, longest first, each to the lane with least work.
selected=()
for entry in "${SCENARIOS[@]}"; do
  name=${entry%%|*}
  if [ $# -eq 0 ]; then
    selected+=("$entry")
  else
    for want in "$@"; do [ "$want" = "$name" ] && selected+=("$entry"); done
  fi
done
[ ${#selected[@]} -gt 0 ] || {
  echo "no such scenario: $*"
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
  IFS='|' read -r name _ cost <<<"$entry"
  echo "$cost $name"
done | sort -rn)

# Results of an earlier run must not count for this one.
for entry in "${selected[@]}"; do rm -f "$E2E/${entry%%|*}/result"; done
for ((i = 0; i < LANES; i++)); do
  if ! start_display; then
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
