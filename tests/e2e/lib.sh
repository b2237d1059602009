# Helpers for the end-to-end scenarios (sourced by run.sh; the scenarios in
# scenarios/*.sh call them).
#
# A scenario runs in a subshell of the runner with these set: S its scratch
# directory, LOG the program's current directory ($S/log), BIN the folder of
# the program and the test RAS libraries ($S/bin), WINEPREFIX, DISPLAY, and
# from run.sh PROBE, WINBUILD (the build under test), WINE (the loader), EXE
# and ART (the screenshots' folder). DS, TS and TH hold the prefix's date,
# time and thousands separators (read_locale).
#
# Checks wait for what they check, with a bound, never for wall-clock time:
# the test RAS library appends a line to $S/ras-calls.txt at every listing
# (one per poll), so "after the first poll" is wait_polls 1; start_program
# returns once the main window's creation handler has run; controls are
# found by their component names (text_of FLinkhora Panel2).
#
# The main ones: start_program, set_control, wait_polls N, poll_count,
# settle, wait_until SECONDS CMD..., wait_for SECONDS WHAT CMD..., expect
# WHAT EXPECTED FOUND, expect_soon SECONDS WHAT EXPECTED CMD..., expect_log,
# expect_marker, expect_no_box, dismiss_box, text_of TOP NAME, labels_of TOP
# NAME..., totals, month_log, tray_tip, balloon_text, probe (see probe.cpp: names TOP lists the
# controls by component name); start_with_faketime EPOCH, set_clock EPOCH, move_clock SECONDS (the
# program's own clock).
# suspend_program / resume_program (a sleep of the machine), hold_file FILE
# none|read / release_file (another program with a file open).

RUNKEY='HKLM\Software\Microsoft\Windows\CurrentVersion\Run'
SCREEN_W=1024
SCREEN_H=768

# ---------------------------------------------------------------- checks and steps

now() { date +%s; }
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

# step, probe, read_locale, wait_until, wait_for, set_control, the tray's and
# the menu's, window_rect and screen_shot: scripts/lib/drive-lib.sh, which
# run.sh sources first (scripts/run.sh's demo shares them).
# In the registry view of the program under test (REG_VIEW: run.sh).
reg() { "$WINE" reg "$@" ${REG_VIEW:+"$REG_VIEW"} 2>&1 | tr -d '\r'; }

# The text of a control of the program, by its component name: text_of FLinkhora Panel2.
text_of() {  # top name
  probe text "$1" "name:$2"
}
# The text of the child of TOP whose rectangle starts at X,Y (client coordinates
# of TOP). A layout change breaks it silently: prefer text_of.
text_at() {
  probe texts "$1" | awk -F'\t' -v r="rect=$2,$3," 'index($7, r) == 1 { sub(/^text=/, "", $8); print $8; exit }'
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

# ---------------------------------------------------------------- the program

start_program() {
  [ -f "$BIN/linkhora.exe" ] || {
    fail "no program to start: $EXE is missing (scripts/build.sh $BUILD_TARGET)"
    return 1
  }
  # Not a job of this shell, which would report its death.
  ( (cd "$LOG" && exec env ${PROGRAM_ENV[@]+"${PROGRAM_ENV[@]}"} "$WINE" "$BIN/linkhora.exe" >>"$S/program.out" 2>&1) &)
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
# The program with a clock of its own: libfaketime preloaded into its Wine
# process only (the wineserver runs already), the 15-second timer staying
# real. set_clock sets what the program's clock reads now, move_clock moves
# it by seconds; both take effect within a second. Further words are more
# environment for the program (TZ=Europe/Berlin).
FAKETIME_LIB=${FAKETIME_LIB:-/usr/lib/x86_64-linux-gnu/faketime/libfaketime.so.1}
CLOCK_OFFSET=0
write_clock() {
  printf '%+d\n' "$CLOCK_OFFSET" >"$S/faketime.tmp"
  mv "$S/faketime.tmp" "$S/faketime"
  step "the program's clock: $(date -d "@$(($(now) + CLOCK_OFFSET))" '+%F %T %Z') ($CLOCK_OFFSET s from the real one)"
}
set_clock() {  # epoch
  CLOCK_OFFSET=$(($1 - $(now)))
  write_clock
}
move_clock() {  # seconds
  CLOCK_OFFSET=$((CLOCK_OFFSET + $1))
  write_clock
}
start_with_faketime() {  # epoch [NAME=value...]
  [ -f "$FAKETIME_LIB" ] || {
    fail "no libfaketime at $FAKETIME_LIB (Debian package faketime)"
    return 1
  }
  set_clock "$1"
  shift
  local PROGRAM_ENV=(LD_PRELOAD="$FAKETIME_LIB" FAKETIME_TIMESTAMP_FILE="$S/faketime" FAKETIME_DONT_FAKE_MONOTONIC=1
    FAKETIME_CACHE_DURATION=1 "$@")
  start_program
}
# The program started connected, its clock three hours back, up to the
# session's first marker: sets s1 (the connect stamp) and log (its month's log).
start_session_three_hours_back() {
  set_control "conn 1 8192 0"
  start_with_faketime $(($(now) - 3 * 3600)) || return
  wait_tray_icon || return
  wait_polls 1 || return
  wait_for 10 "the marker after the first poll" exists "$LOG/$MARKER" || return
  s1=$(nth_stamp "$LOG/$MARKER" 2)
  log="$LOG/Linkhora $(key_of "$s1").tvx"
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
# The machine asleep, as the program sees it: its processes stopped
# (SIGSTOP) across a gap and let go on again; the wineserver runs on.
suspend_program() {
  local pids
  pids=$(program_pids)
  [ -n "$pids" ] || {
    fail "no program to suspend"
    return 1
  }
  kill -STOP $pids
  SUSPENDED=$pids
  step "program stopped ($pids)"
}
resume_program() {
  [ -n "${SUSPENDED:-}" ] && kill -CONT $SUSPENDED 2>/dev/null
  step "program let go on (${SUSPENDED:-none})"
  SUSPENDED=""
}

# Another program with a file open (lockhold.exe, built with win64): "none"
# shares nothing, "read" reads sharing only reading. Returns once it holds
# the file; release_file lets go of it.
hold_file() {  # file none|read
  local LOCKHOLD=${LOCKHOLD:-$(dirname "$PROBE")/lockhold.exe}
  rm -f "$S/lockhold-held" "$S/lockhold-release"
  ( ("$WINE" "$LOCKHOLD" "$1" "$2" "Z:${S//\//\\}\\lockhold-held" "Z:${S//\//\\}\\lockhold-release" \
    >>"$S/lockhold.out" 2>&1) &)
  if ! wait_until 30 exists "$S/lockhold-held"; then
    fail "lockhold did not hold $1 within 30 s: $(cat "$S/lockhold.out" 2>/dev/null)"
    return 1
  fi
  step "another program holds $1 ($2)"
}
release_file() {
  touch "$S/lockhold-release"
  wait_for 10 "lockhold let go of the file" missing "$S/lockhold-held"
  step "the other program let go"
}
# Visible top-level windows other than Wine's tray: class and text.
visible_windows() {
  probe windows | awk -F'\t' '$3 != "class=__winex11_standalone_tray" { print $3 " " $8 }'
}

# ---------------------------------------------------------------- tray, mouse, screen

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
# The text of the balloon shown from a tray icon now, or nothing.
balloon_text() { probe tray | sed -n 's/^balloon\tshown=1\ttext=//p' | head -1; }
balloon_shown() { [ -n "$(balloon_text)" ]; }
# A double-click on the tray icon, and the main window shown.
show_main_window() {
  tray_double_click
  probe wait FLinkhora 5 visible >/dev/null || {
    fail "${1:+$1: }a double-click on the tray icon did not show the main window"
    return 1
  }
}
# The history window's caption, as the probe's texts write it.
HIST="Hist\\xF3rico"
# A list of the history by a point in it: its rows, and the selected one.
rows_of() { probe rows "$HIST" "$1" | grep -v '^selected='; }
selected_of() { probe rows "$HIST" "$1" | sed -n 's/^selected=//p'; }
# The main window's right arrow, and the history shown.
open_history() {
  mouse_click FLinkhora @280,220 || return 1
  probe wait "$HIST" 5 visible >/dev/null || {
    fail "the right arrow did not show the history window"
    return 1
  }
}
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
  local r=""
  [ -z "${2:-}" ] || r=$(window_rect "$2")
  screen_shot "$ART/$1.png" "$r" && step "screenshot $ART/$1.png"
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
# Opens the box an item of the tray menu opens, as a user does, and waits
# until it shows.
open_box_from_tray_menu() {  # item-number box-selector item-text
  local mx my mw mh
  read -r mx my mw mh <<<"$(open_tray_menu)"
  menu_choose "$mx" "$my" "$mw" "$mh" "$1" || return 1
  probe wait "$2" 10 visible >/dev/null || {
    fail "the tray menu's \"$3\" did not open the box"
    return 1
  }
}
close_menu() {
  xdotool mousemove $((SCREEN_W - 5)) $((SCREEN_H - 5)) click 1
  wait_until 5 eval '[ -z "$(menu_rect)" ]'
}
# The width of a pop-up menu with these items, measured on one of our own.
menu_width_for() { probe menuwidth "$@" | awk '{ print $1 }'; }

# ---------------------------------------------------------------- registry, logs, totals, boxes

# A spreadsheet's regional settings as in Brazil: ";" between the fields of
# a list, "," before decimals. LS and DM hold what the prefix answers.
use_brazilian_lists() {
  local key='HKCU\Control Panel\International' out
  reg add "$key" /v sList /d ';' /f >/dev/null
  reg add "$key" /v sDecimal /d , /f >/dev/null
  out=$(probe locale)
  LS=$(sed -n 's/^list=//p' <<<"$out")
  DM=$(sed -n 's/^decimal=//p' <<<"$out")
  expect "list separator and decimal mark of the prefix" "; ," "$LS $DM"
}
# The expected bytes of an exported CSV (as esc_file shows them): rows of
# fields split by "|", joined by the list separator LS.
csv_bytes() {  # row... (the last field, the connections, empty where a row has one field less)
  local row out="In\\xEDcio${LS}Fim${LS}Minutos${LS}Conex\\xE3o\\x0D\\x0A"
  for row in "$@"; do
    [[ "$row" == *"|"*"|"*"|"* ]] || row+="|"
    out+="${row//|/$LS}\\x0D\\x0A"
  done
  printf '%s' "$out"
}
# The system's Save As box, titled TITLE: waits for it, takes the name it
# proposes (Return), and waits until it is gone.
accept_save_as() {  # title seconds
  if ! probe wait "class:#32770/$1" "$2" visible >/dev/null; then
    fail "no Save As box \"$1\" within $2 s"
    return 1
  fi
  step "Save As box shown"
  xdotool key Return
  probe gone "class:#32770/$1" 10 >/dev/null || fail "the Save As box \"$1\" stayed open after Return"
}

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

month_log() { echo "$LOG/Linkhora $(date +%Y%m).tvx"; }

# Error boxes of the program open now.
open_boxes() { probe windows | awk -F'\t' '$3 == "class=#32770" && $8 == "text=Linkhora"' | grep -c .; }
