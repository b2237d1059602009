#!/usr/bin/env bash
# Runs the program (x86-64 build) under Wine and prints each line it adds to
# its log files as it appears.
#
#   scripts/run.sh          on the current display, or in the tray of a virtual
#                           one when there is none; its logs go to the current
#                           directory of the run: $LINKHORA_DIR, by default
#                           ./run in the project. Ctrl+C stops it.
#   scripts/run.sh --demo   the same program against the test RAS library in
#                           run/demo: a scripted dial-up session comes up,
#                           holds for about a minute and goes away; then the
#                           main window is shown, its month totals refreshed
#                           and saved as run/linkhora-main.png; then the
#                           history, the limit's box, the tariff's box typed
#                           into and the history with its costs, each saved
#                           as a picture in run/. Ends by itself.
set -uo pipefail
source "$(dirname "$0")/lib/env.sh"
source "$ROOT/scripts/lib/wine-lib.sh"
source "$ROOT/scripts/lib/drive-lib.sh"

demo=0
case "${1:-}" in
  "") ;;
  --demo) demo=1 ;;
  *)
    echo "usage: scripts/run.sh [--demo]" >&2
    exit 2
    ;;
esac

"$ROOT/scripts/setup.sh" || exit 1
"$ROOT/scripts/check-tools.sh" || exit 1
"$ROOT/scripts/build.sh" win64 || exit 1
TEMPLATE=$(wine_template) || exit 1

SHOT="$ROOT/run/linkhora-main.png"
HISTORY_SHOT="$ROOT/run/linkhora-history.png"
LIMIT_SHOT="$ROOT/run/linkhora-limit.png"
TARIFF_SHOT="$ROOT/run/linkhora-tariff.png"
TARIFF_HISTORY_SHOT="$ROOT/run/linkhora-history-tariff.png"
if ((demo)); then
  WORK="$BUILD/demo"
  LOG="$ROOT/run/demo"
  export WINEPREFIX="$BUILD/wine/demo"
  export WINEDLLOVERRIDES="$WINEDLLOVERRIDES;rasapi32=n"
else
  WORK="$BUILD/run"
  LOG="${LINKHORA_DIR:-$ROOT/run}"
  export WINEPREFIX="$BUILD/wine/run"
fi
mkdir -p "$WORK" "$LOG"
LOG="$(cd "$LOG" && pwd)"
# What the helpers of lib/drive-lib.sh use: their scratch folder, the loader
# and probe.exe (tests/e2e, built with win64), which looks at the program's
# windows from outside.
S="$WORK"
WINE=$WINE64
PROBE="$BUILD/win64/probe.exe"
BEGIN=$(date +%s)

say() { echo "$(date +%T) $*"; }
die() {
  say "$*" >&2
  exit 1
}
# A wait that ran out, or another check that did not hold (lib/drive-lib.sh).
fail() { say "$*" >&2; }

# ---------------------------------------------------------------- following the logs

# What has been printed of each month log (bytes), and the marker's last text.
declare -A printed
marker_text=""
marker_changes=0
month_logs() { ls "$LOG"/Linkhora\ [0-9][0-9][0-9][0-9][0-9][0-9].tvx 2>/dev/null; }

# Prints the complete lines added to the month logs since the last call, and
# the marker each time it is rewritten or deleted. The marker is replaced in
# one step every 15 s, so it is read whole rather than followed.
follow_once() {
  local LC_ALL=C f name size done chunk text
  while IFS= read -r f; do
    name=${f##*/}
    size=$(stat -c %s "$f" 2>/dev/null) || continue
    done=${printed[$name]:-0}
    if ((size < done)); then
      echo "[$name] (rewritten)"
      done=0
    fi
    ((size > done)) || continue
    chunk=$(tail -c +$((done + 1)) "$f" | head -c $((size - done)); printf x)
    chunk=${chunk%x}
    [[ $chunk == *$'\n'* ]] || continue  # a line still being written
    chunk=${chunk%$'\n'*}$'\n'
    printed[$name]=$((done + ${#chunk}))
    while IFS= read -r line; do echo "[$name] ${line%$'\r'}"; done <<<"${chunk%$'\n'}"
  done < <(month_logs)
  if [ -f "$LOG/$MARKER" ]; then
    text=$(tr -d '\r' <"$LOG/$MARKER" 2>/dev/null)
    if [ -n "$text" ] && [ "$text" != "$marker_text" ]; then
      marker_text=$text
      marker_changes=$((marker_changes + 1))
      echo "[$MARKER] $text"
    fi
  elif [ -n "$marker_text" ]; then
    marker_text=""
    echo "[$MARKER] (deleted)"
  fi
}
# What is there before the program starts is not news.
skip_present() {
  local f
  while IFS= read -r f; do printed[${f##*/}]=$(stat -c %s "$f"); done < <(month_logs)
  [ -f "$LOG/$MARKER" ] && marker_text=$(tr -d '\r' <"$LOG/$MARKER")
}

# The command, once the lines the logs gained are printed: a wait's check
# (wait_until SECONDS following COMMAND...) follows the logs meanwhile.
following() {
  follow_once
  "$@"
}

# ---------------------------------------------------------------- display, Wine, program

XVFB_PID=""
start_display() {
  wine_display_start 160 220 "$WORK/xvfb.log" || return 1
  export DISPLAY=":$XVFB_DISPLAY"
}

# The prefix of this kind of run, kept from one run to the next; the demo's
# is made afresh.
make_prefix() {
  if ((demo)); then rm -rf "$WINEPREFIX"; fi
  [ -f "$WINEPREFIX/system.reg" ] && return
  rm -rf "$WINEPREFIX"
  wine_prefix_copy "$TEMPLATE" "$WINEPREFIX"
}

PROGRAM_PID=""
running() { [ -n "$PROGRAM_PID" ] && kill -0 "$PROGRAM_PID" 2>/dev/null; }
start_program() {
  # Its own session too; its current directory is the log folder.
  (cd "$LOG" && exec setsid "$WINE64" "$WORK/bin/linkhora.exe" >>"$WORK/program.out" 2>&1) &
  PROGRAM_PID=$!
}

cleaned=0
cleanup() {
  ((cleaned)) && return
  cleaned=1
  if running; then
    say "stopping Linkhora"
    probe close FLinkhora >/dev/null
    wait_until 15 following eval '! running' || say "Linkhora did not close: ended by force"
  fi
  [ -n "$PROGRAM_PID" ] && follow_once
  if ((demo)); then rm -f "$LOG/ras-control.txt" "$S/ras-control.tmp"; fi
  wine_server_stop
  [ -z "$PROGRAM_PID" ] || wait "$PROGRAM_PID" 2>/dev/null
  wine_display_stop "$XVFB_PID"
  if ((demo)); then rm -rf "$WINEPREFIX"; fi
  say "Linkhora, its wineserver and the virtual display are stopped ($(($(date +%s) - BEGIN)) s)"
}
trap cleanup EXIT
trap 'exit 130' INT TERM

# ---------------------------------------------------------------- the run

[ -f "$BUILD/win64/linkhora.exe" ] || die "no program: $BUILD/win64/linkhora.exe is missing"
rm -rf "$WORK/bin"
mkdir -p "$WORK/bin"
cp "$BUILD/win64/linkhora.exe" "$WORK/bin/"
if ((demo)); then
  [ -f "$BUILD/win64/rasapi32.dll" ] || die "no test RAS library: $BUILD/win64/rasapi32.dll is missing"
  cp "$BUILD/win64/rasapi32.dll" "$WORK/bin/"
  rm -f "$LOG"/Linkhora\ *.tvx "$LOG/ras-control.txt" "$SHOT" "$HISTORY_SHOT" "$LIMIT_SHOT" "$TARIFF_SHOT" \
    "$TARIFF_HISTORY_SHOT"
fi
[ -f "$PROBE" ] || die "no probe: $PROBE is missing (scripts/build.sh win64)"
make_prefix
where="your display ${DISPLAY:-}"
if ((demo)) || [ -z "${DISPLAY:-}" ]; then
  start_display || die "no virtual display could be started (Xvfb: see $WORK/xvfb.log)"
  where="a virtual display ($DISPLAY, nothing to see on this screen)"
fi
wineserver -p
if ((demo)); then
  # An allowance of 20 hours a cycle, cycles from the 15th: the tip's second
  # line, the history by cycle and the limit's box show it.
  "$WINE64" reg add 'HKCU\Software\Tovri\Linkhora' /v LimiteHoras /t REG_DWORD /d 20 /f >/dev/null 2>&1
  "$WINE64" reg add 'HKCU\Software\Tovri\Linkhora' /v DiaInicio /t REG_DWORD /d 15 /f >/dev/null 2>&1
  # Money as in Brazil, for the tariff's box and the history's costs.
  for v in "sCurrency R\$" "iCurrency 2" "iNegCurr 9" "iCurrDigits 2" "sMonDecimalSep ," "sMonThousandSep ."; do
    "$WINE64" reg add 'HKCU\Control Panel\International' /v "${v%% *}" /d "${v#* }" /f >/dev/null 2>&1
  done
fi

echo
if ((demo)); then
  echo "Demo: Linkhora runs in the tray of $where,"
  echo "against a test RAS library: a scripted dial-up session comes up, holds for"
  echo "about a minute and goes away. It ends by itself in about two minutes."
else
  echo "Linkhora is running in the tray of $where."
  echo "It shows no window until its tray icon is double-clicked, and writes a line"
  echo "when a dial-up connection comes up or goes away."
fi
echo "Log folder: $LOG"
echo "Stop it with Ctrl+C."
echo "Lines the program writes to its logs follow, as [file] line:"
echo
skip_present
start_program
wait_until 30 following eval 'probe wait class:TApplication 1 >/dev/null || ! running' && running ||
  die "Linkhora did not start (see $WORK/program.out)"
say "Linkhora started"

if ((demo)); then
  wait_for 20 "demo: the tray icon" following eval '[ -n "$(tray_icon_pos)" ]' || exit 1

  set_control "conn 1 8192 0 Provedor Demo | modem | Modem1"
  say "demo: a dial-up connection comes up (the program polls every 15 s)"
  wait_for 40 "demo: the connect line" following eval '[ "$marker_changes" -ge 1 ] && [ -n "$(month_logs)" ]' ||
    exit 1
  # The connect marker and three heartbeats: 45 s; the next poll sees the
  # connection gone, a minute after the connect line.
  wait_for 70 "demo: three heartbeats" following eval '[ "$marker_changes" -ge 4 ]' || exit 1
  rm -f "$LOG/ras-control.txt"
  say "demo: the connection goes away"
  wait_for 40 "demo: the disconnect line" following \
    eval '[ ! -e "$LOG/$MARKER" ] && [ "$(cat "$LOG"/Linkhora\ [0-9]*.tvx | wc -l)" -ge 2 ]' || exit 1
  follow_once

  # The main window, by a double-click on the tray icon as a user would.
  shown=0
  for attempt in 1 2 3; do
    tray_double_click
    if probe wait FLinkhora 5 visible >/dev/null; then
      shown=1
      break
    fi
  done
  ((shown)) || die "demo: the main window did not show"
  # The left arrow counts the month again, the session included.
  probe click FLinkhora name:RxSpeedButton6 >/dev/null
  minutes() { probe texts FLinkhora | grep -o $'text=Minuto(s): [0-9][0-9.,]*' | head -1; }
  wait_until 10 eval '[[ "$(minutes)" == "text=Minuto(s): "[1-9]* ]]' ||
    die "demo: the month totals did not count the session: $(minutes)"
  say "demo: main window shown, month totals counted again: $(minutes | sed 's/^text=//')"
  rect=$(window_rect FLinkhora visible)
  [ -n "$rect" ] || die "demo: the main window's place is unknown"
  screen_shot "$SHOT" "$rect" || die "demo: the screenshot failed"
  say "demo: screenshot of the main window: $SHOT"

  # The history with the allowance, and last month's log to fill its list.
  prev=$(date -d "$(date +%Y-%m-01) -1 month" +%Y%m)
  read_locale
  demo_line() { printf '%s%s%s%s%s %s - %s\r\n' "$1" "$DS" "${prev:4:2}" "$DS" "${prev:0:4}" "${2//:/$TS}" "$3"; }
  {
    demo_line 03 20:10:00 Conectado
    demo_line 03 21:40:12 Desconectado
    demo_line 09 08:05:30 Conectado
    demo_line 09 08:50:00 Desconectado
    demo_line 14 22:30:00 Conectado
    demo_line 15 01:15:45 Desconectado
    demo_line 20 19:00:00 Conectado
    demo_line 20 23:20:10 Desconectado
    demo_line 27 10:00:00 Conectado
    demo_line 27 12:30:00 Desconectado
  } >"$LOG/Linkhora $prev.tvx"
  probe click FLinkhora name:RxSpeedButton7 >/dev/null
  history='Hist\xF3rico'  # the probe's escape of the caption's byte
  wait_for 10 "demo: the history window" eval '[ -n "$(window_rect "$history" visible)" ]' || exit 1
  screen_shot "$HISTORY_SHOT" "$(window_rect "$history" visible)" || die "demo: the history's screenshot failed"
  say "demo: screenshot of the history with a limit: $HISTORY_SHOT"

  # The limit's box, from the tray menu's second item, as a user opens it.
  read -r mx my mw mh <<<"$(open_tray_menu)"
  [ -n "${mh:-}" ] || die "demo: the tray menu did not show"
  menu_choose "$mx" "$my" "$mw" "$mh" 2
  wait_for 10 "demo: the limit's box" eval '[ -n "$(window_rect "Limite mensal" visible)" ]' || exit 1
  screen_shot "$LIMIT_SHOT" "$(window_rect "Limite mensal" visible)" || die "demo: the limit box's screenshot failed"
  say "demo: screenshot of the limit's box: $LIMIT_SHOT"
  probe click "Limite mensal" name:BotaoCancelar >/dev/null
  wait_until 10 eval '[ -z "$(window_rect "Limite mensal" visible)" ]'

  # The tariff's box, from the tray menu's third item, typed into as a user
  # does (the history closed, so that it does not show around the box);
  # then the history again, with its costs.
  probe close "$history" >/dev/null
  wait_until 10 eval '[ -z "$(window_rect "$history" visible)" ]'
  read -r mx my mw mh <<<"$(open_tray_menu)"
  [ -n "${mh:-}" ] || die "demo: the tray menu did not show"
  menu_choose "$mx" "$my" "$mw" "$mh" 3
  wait_for 10 "demo: the tariff's box" eval '[ -n "$(window_rect "Tarifa" visible)" ]' || exit 1
  demo_type() {  # field text
    local x y
    read -r x y <<<"$(probe point Tarifa "name:$1")"
    [ -n "${y:-}" ] || die "demo: no field $1 in the tariff's box"
    xdotool mousemove "$x" "$y" click 1
    xdotool key End shift+Home BackSpace
    xdotool type --delay 20 "$2"
  }
  demo_type EditPlano '29,90'
  demo_type EditExcedente '2,50'
  demo_type EditHora '1,50'
  demo_type EditReduzida '0,60'
  demo_type EditConexao '0,10'
  demo_type EditIncremento '1'
  for day in Seg Ter Qua Qui Sex; do demo_type "EditPeriodo$day" '00-06'; done
  demo_type EditPeriodoSab '00-06,14-24'
  demo_type EditPeriodoDom '00-24'
  screen_shot "$TARIFF_SHOT" "$(window_rect "Tarifa" visible)" || die "demo: the tariff box's screenshot failed"
  say "demo: screenshot of the tariff's box: $TARIFF_SHOT"
  probe click Tarifa name:BotaoOK >/dev/null
  wait_for 10 "demo: the tariff saved" eval '[ -z "$(window_rect "Tarifa" visible)" ]' || exit 1
  probe click FLinkhora name:RxSpeedButton7 >/dev/null
  wait_for 10 "demo: the history window again" eval '[ -n "$(window_rect "$history" visible)" ]' || exit 1
  wait_for 10 "demo: the history's costs" eval 'probe rows "$history" @100,60 | grep -q "R\\$"' || exit 1
  screen_shot "$TARIFF_HISTORY_SHOT" "$(window_rect "$history" visible)" || die "demo: the history's screenshot failed"
  say "demo: screenshot of the history with a tariff: $TARIFF_HISTORY_SHOT"
  cleanup
  say "demo: done"
  exit 0
fi

while running; do
  follow_once
  sleep 0.5
done
follow_once
say "Linkhora ended"
