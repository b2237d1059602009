# Driving the program under Wine from outside: probe.exe, waits with a
# bound, the test RAS library's control file, the tray icon and its menu,
# window rectangles and screenshots. Sourced by scripts/run.sh (its demo)
# and by tests/e2e/run.sh for the scenarios' helpers in tests/e2e/lib.sh.
#
# The caller sets LOG (the program's current directory), S (a scratch folder
# of the run: steps.log, probe.err, the control file on its way), WINE (the
# loader), PROBE (probe.exe) and DISPLAY, and defines fail (a check that did
# not hold, in words). SLOW, when set, times the bounds of the waits (the
# end-to-end runner under qemu).

MARKER="Linkhora Conectado.tvx"

step() { echo "$(date +%T) $*" >>"$S/steps.log"; }

# The probe's own waits (wait, gone, idle, box, dismiss: their third
# argument) are bounds, SLOW times longer under qemu like every other.
probe() {
  local args=("$@")
  case ${1:-} in
    wait | gone | idle | box | dismiss)
      [[ ${args[2]:-} =~ ^[0-9]+$ ]] && args[2]=$((args[2] * ${SLOW:-1}))
      ;;
  esac
  (cd "$LOG" && "$WINE" "$PROBE" "${args[@]}" 2>>"$S/probe.err" | tr -d '\r')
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

# Waits until the command succeeds; false after the time is up (SLOW times
# the seconds).
wait_until() {  # seconds command...
  local end=$(($(date +%s%N) / 1000000 + ${1%.*} * 1000 * ${SLOW:-1}))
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

# The control file of the test RAS library, replaced in one step so that a
# poll never reads half of it.
set_control() {
  printf '%s\n' "$@" >"$S/ras-control.tmp"
  mv "$S/ras-control.tmp" "$LOG/ras-control.txt"
  if [ $# -gt 3 ]; then step "control file: $1 | $2 | ... ($# lines)"; else step "control file: $*"; fi
}

# ---------------------------------------------------------------- tray, menu, screen

tray_icon_pos() { probe tray | awk -F'\t' '$1 == "icon" { print $2; exit }'; }
tray_click() {  # xdotool click arguments
  local pos x y
  pos=$(tray_icon_pos)
  [ -n "$pos" ] || return 1
  read -r x y <<<"$pos"
  xdotool mousemove "$x" "$y" click "$@"
}
tray_double_click() { tray_click --repeat 2 --delay 80 1; }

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
# The tray menu's items: "Inicializar com Windows", "Limite mensal...", "Tarifa...", "Fechar".
TRAY_MENU_ITEMS=4
menu_choose() {  # x y w h item-number (of TRAY_MENU_ITEMS)
  [ -n "${4:-}" ] || {
    fail "no menu to choose item $5 from"
    return 1
  }
  xdotool mousemove $(($1 + $3 / 2)) $(($2 + ($3 > 0 ? (2 * $5 - 1) * $4 / (2 * TRAY_MENU_ITEMS) : 0))) click 1
  step "chose menu item $5"
}

# A top-level window's rectangle on the screen, x,y,w,h as the probe writes
# it; nothing when there is no such window (with "visible": none shown).
window_rect() {  # selector [visible]
  probe wait "$1" 1 ${2:+"$2"} | awk -F'\t' '{ sub(/^rect=/, "", $7); print $7 }'
}
# A picture of the screen in FILE, cut to the rectangle x,y,w,h when one is
# given; false when none was saved.
screen_shot() {  # file [x,y,w,h]
  local crop=() cx cy cw ch
  IFS=, read -r cx cy cw ch <<<"${2:-}"
  [ -n "${ch:-}" ] && crop=(-crop "${cw}x${ch}+${cx}+${cy}" +repage)
  import -display "$DISPLAY" -window root "${crop[@]}" "$1" 2>/dev/null && [ -s "$1" ]
}
