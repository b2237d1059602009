# The other windows and buttons: Velocidade, Arquivo and Fechar, the rate
# window on the Windows 98 path, the history window and last month's box on
# three prepared months, the Sobre box, and the windows at twice the screen
# scale.

SCENARIOS+=(
  "velocidade_arquivo_fechar|Velocidade, Arquivo (Notepad) and Fechar with a session open|55"
  "rate_window_on_windows_98|Windows 98: the rate window counts from the adapter's figures in the registry's dynamic data|40|i686"
  "history_of_three_months|three prepared months: both month boxes, the history window, its months, sessions and chart|40"
  "session_across_the_turn|a session across the turn of the month: each month's box and history count their share, split at midnight|30"
  "sobre_box|the Sobre box: texts, screenshot, OK|25"
  "windows_at_double_scale|main and rate windows at 96 and at 192 pixels per inch|60"
  "history_at_other_scales|the history at 72, 96, 144, 192 and 288 pixels per inch on a 1280 x 1024 screen, without and with a tariff|150"
)

# The rate window's buttons, sorted.
rate_buttons() {
  probe texts "Taxa real de conex\\xE3o" | awk -F'\t' '$3 == "class=Button" { sub(/^text=/, "", $8); print $8 }' | LC_ALL=C sort | paste -sd'|'
}

velocidade_arquivo_fechar() {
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
  show_main_window || return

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
  # Once its process has ended nothing polls any more: the marker stays as
  # "Fechar" left it.
  wait_until 10 eval '[ -z "$(program_pids)" ]' || fail "the program's process stayed after \"Fechar\""
  expect_marker "the marker once the program's process has ended" "$m"
}

# The statistics as Windows 98 keeps them: the sources under HKLM, their
# switches and live figures under HKEY_DYN_DATA. Source 0001 is no dial-up
# adapter (no connection speed listed) and has figures of its own, so
# counting from the wrong source shows.
write_dyn_data() {  # bytes-sent bytes-received
  local f="$S/dyn-data.reg" key
  {
    printf 'REGEDIT4\r\n\r\n'
    printf '[HKEY_LOCAL_MACHINE\\System\\CurrentControlSet\\Control\\PerfStats\\Enum\\%s]\r\n\r\n' 0001 0003
    for key in StartStat StopStat; do
      printf '[HKEY_DYN_DATA\\PerfStats\\%s]\r\n' "$key"
      printf '"0001\\\\%s"=dword:00000000\r\n' TotalBytesXmit TotalBytesRecvd
      printf '"0003\\\\%s"=dword:00000000\r\n' TotalBytesXmit TotalBytesRecvd ConnectSpeed
      printf '\r\n'
    done
    printf '[HKEY_DYN_DATA\\PerfStats\\StatData]\r\n'
    printf '"0001\\\\TotalBytesXmit"=dword:%08x\r\n"0001\\\\TotalBytesRecvd"=dword:%08x\r\n' 7777777 8888888
    printf '"0003\\\\TotalBytesXmit"=dword:%08x\r\n"0003\\\\TotalBytesRecvd"=dword:%08x\r\n' "$1" "$2"
    printf '"0003\\\\ConnectSpeed"=dword:%08x\r\n' 28800
  } >"$f"
  "$WINE" regedit /s "Z:${f//\//\\}" || fail "regedit did not take $f"
  step "dynamic data: sent $1, received $2"
}

# Wine plays Windows 98 for 32-bit programs only: the x86-64 build cannot
# take this path here.
rate_window_on_windows_98() {
  reg add 'HKCU\Software\Wine\AppDefaults\linkhora.exe' /v Version /d win98 /f >/dev/null
  write_dyn_data 100000 500000
  set_control "conn 1 8192 0 Provedor"
  start_program || return
  wait_tray_icon || return
  wait_polls 1 || return
  local log s1 rate="Taxa real de conex\\xE3o"
  log=$(month_log)
  s1=$(nth_stamp "$log" 1)
  expect_log "the month log after the first poll" "$log" "C:$s1"
  expect_marker "the marker after the first poll" "$(nth_stamp "$LOG/$MARKER" 1)" "$s1"
  show_main_window || return
  mouse_click FLinkhora Velocidade
  probe wait "$rate" 5 visible >/dev/null || {
    fail "\"Velocidade\" did not show the window \"Taxa real de conex\\xE3o\""
    return
  }
  # Counting starts where the figures stood when the window was made; a
  # figure of 0 shows no digits.
  expect_soon 5 "the totals before the counters move" " bytes| bytes| bytes| bytes" \
    labels_of "$rate" E_Total R_Total E_Parcial R_Parcial
  write_dyn_data 102048 510240
  expect_soon 10 "the totals after 2048 bytes sent and 10240 received" \
    "$(group 2048) bytes|$(group 10240) bytes|$(group 2048) bytes|$(group 10240) bytes" \
    labels_of "$rate" E_Total R_Total E_Parcial R_Parcial
  expect_soon 10 "the rates once the counters stand still" " bytes/segundos| bytes/segundos" \
    labels_of "$rate" E_Segundos R_Segundos
  probe click "$rate" Bytes >>"$S/steps.log"
  expect_soon 10 "the totals in kilobytes" "2 Kbytes|10 Kbytes" labels_of "$rate" E_Total R_Total
  screenshot rate-window-98 "$rate"
  expect_no_box "no error box"
}

# A month log of month YYYYMM with the prefix's separators: items "D H:M:S C|D".
write_month_log() {  # yyyymm items...
  local ym=$1 item day time kind out=""
  shift
  for item in "$@"; do
    read -r day time kind <<<"$item"
    out+="$(printf '%02d' "$day")$DS${ym:4:2}$DS${ym:0:4} ${time//:/$TS}"
    [ "$kind" = C ] && out+=" - Conectado" || out+=" - Desconectado"
    out+=$'\r\n'
  done
  printf '%s' "$out" >"$LOG/Linkhora $ym.tvx"
}
month_back() { date -d "$(date +%Y-%m-01) -$1 month" +%Y%m; }  # yyyymm, n months ago
month_caption() { echo "${1:4:2}/${1:0:4}"; }                  # MM/AAAA of yyyymm

# The texts of the labels of the previous-month box (Label36..38).
previous_totals() {
  local t
  t=$(probe texts FLinkhora)
  for xy in 12,134 12,154 12,174; do
    awk -F'\t' -v r="rect=$xy," 'index($7, r) == 1 { sub(/^text=/, "", $8); print $8; exit }' <<<"$t"
  done | paste -sd'|'
}

history_of_three_months() {
  local m0 m1 m2
  m0=$(date +%Y%m)
  m1=$(month_back 1)
  m2=$(month_back 2)
  read_locale
  write_month_log "$m0" "1 10:00:00 C" "1 11:00:00 D" "2 23:30:00 C" "3 00:30:00 D" "3 08:00:00 C"
  write_month_log "$m1" "1 10:00:00 C" "1 11:30:00 D"
  write_month_log "$m2" "5 20:00:00 C" "5 20:30:00 D" "6 20:00:00 C" "6 21:00:00 D"
  start_program || return
  wait_tray_icon || return
  show_main_window || return
  expect "the current month's box" "Minuto(s): 120|Horas(s): 2|Dias(s): 0" "$(totals)"
  expect "last month's box" "Minuto(s): 90|Horas(s): 2|Dias(s): 0" "$(previous_totals)"
  screenshot history-main-window FLinkhora

  open_history || return
  wait_until 5 eval '[ "$(rows_of @100,60 | wc -l)" -ge 3 ]'
  expect "the history's months, current first" \
    "$(month_caption "$m0")|3|120|2|0|1:00:00;$(month_caption "$m1")|1|90|2|0|1:30:00;$(month_caption "$m2")|2|90|2|0|1:00:00" \
    "$(rows_of @100,60 | paste -sd';')"
  expect "the selected month" "0" "$(selected_of @100,60)"
  local d0="$DS${m0:4:2}$DS${m0:0:4}"
  expect "the current month's sessions (the last one unclosed)" \
    "01${d0} 10${TS}00${TS}00|01${d0} 11${TS}00${TS}00|1:00:00;02${d0} 23${TS}30${TS}00|03${d0} 00${TS}30${TS}00|1:00:00;03${d0} 08${TS}00${TS}00|sem fim|" \
    "$(rows_of @100,200 | paste -sd';')"
  screenshot history-current-month "$HIST"

  probe select "$HIST" @100,60 2 >/dev/null
  local d2="$DS${m2:4:2}$DS${m2:0:4}"
  if wait_until 5 eval '[ "$(selected_of @100,60)" = 2 ] && rows_of @100,200 | grep -q "^05"'; then
    expect "the sessions of the month two months back" \
      "05${d2} 20${TS}00${TS}00|05${d2} 20${TS}30${TS}00|0:30:00;06${d2} 20${TS}00${TS}00|06${d2} 21${TS}00${TS}00|1:00:00" \
      "$(rows_of @100,200 | paste -sd';')"
  else
    fail "selecting the third month did not show its sessions: $(rows_of @100,200 | paste -sd';')"
  fi
  local texts
  texts=$(probe texts "$HIST")
  expect "the labels of the selected month" \
    "Sess\\xF5es de $(month_caption "$m2"):|Horas por dia em $(month_caption "$m2"):" \
    "$(awk -F'\t' '$3 == "class=TLabel" { sub(/^text=/, "", $8); print $8 }' <<<"$texts" | grep -E '^(Sess|Horas)' | paste -sd'|')"
  screenshot history-selected-month "$HIST"
  # The chart shows bars (navy) for the two days with sessions.
  local navy
  navy=$(convert "$ART/history-selected-month.png" txt:- 2>/dev/null | grep -ci '#000080' || true)
  expect_range "navy pixels of the chart's bars" "$navy" 100 20000
  expect_no_box "no error box"
}

sobre_box() {
  read_locale
  write_month_log "$(date +%Y%m)" "1 10:00:00 C" "1 11:00:00 D"
  start_program || return
  wait_tray_icon || return
  show_main_window || return
  mouse_click FLinkhora Sobre || return
  probe wait "Sobre o Linkhora" 5 visible >/dev/null || {
    fail "the Sobre button did not show the box"
    return
  }
  local texts folder
  texts=$(probe texts "Sobre o Linkhora")
  folder=$(cd "$LOG" && "$WINE" winepath -w "$LOG" 2>/dev/null | tr -d '\r')
  # The version as the program file's properties give it (read back from
  # the file), which must be VERSION's, "(modificada)" only for a build of
  # a changed tree.
  local version wanted
  version=$(python3 "$ROOT/tests/tools/version-resource.py" "$EXE" ProductVersion)
  wanted=$(head -1 "$ROOT/VERSION" | tr -d '\r')
  expect_in "the program's version text from VERSION ($wanted)" "$version" "$wanted" "$wanted (modificada)"
  expect "the program's version numbers (and its manifest's) from VERSION" "$wanted|$wanted|$wanted" \
    "$(for f in FILEVERSION PRODUCTVERSION ManifestVersion; do python3 "$ROOT/tests/tools/version-resource.py" "$EXE" $f; done | paste -sd'|')"
  expect "the Sobre box's labels" "Linkhora|Vers\\xE3o $version|Tovri Desenvolvimento de Software|Pasta dos registros:|$(sed 's/\\/\\x5C/g' <<<"$folder")" \
    "$(awk -F'\t' '$3 == "class=TLabel" { sub(/^text=/, "", $8); print $8 }' <<<"$texts" | paste -sd'|')"
  expect "the Sobre box's buttons" "Abrir pasta|OK" \
    "$(awk -F'\t' '$3 == "class=Button" { sub(/^text=/, "", $8); print $8 }' <<<"$texts" | paste -sd'|')"
  screenshot sobre "Sobre o Linkhora"
  # "Abrir pasta" starts Explorer on the folder: a window of Explorer's
  # comes up, named after the folder.
  probe click "Sobre o Linkhora" "Abrir pasta" >/dev/null
  if wait_until 20 eval 'probe windows | grep -qi "text=.*log"'; then
    step "ok: Explorer's window: $(probe windows | grep -i 'text=.*log' | head -1)"
    probe close class:ExplorerWClass >/dev/null
    probe gone class:ExplorerWClass 10 >/dev/null || fail "Explorer's window did not close"
  else
    fail "no Explorer window on the log folder after \"Abrir pasta\": $(probe windows | paste -sd'|')"
  fi
  probe click "Sobre o Linkhora" OK >/dev/null
  probe gone "Sobre o Linkhora" 5 >/dev/null || fail "OK did not close the Sobre box"
  # The main window takes clicks again once the box is gone.
  mouse_click FLinkhora Esconder
  probe gone FLinkhora 5 >/dev/null || fail "the main window did not take a click after the Sobre box"
  expect_no_box "no error box"
}

# Letters of the banner shown now (single-letter labels), as a count.
letters_shown() {
  probe texts FLinkhora | awk -F'\t' '$3 == "class=TLabel" && length($8) == 6 && $6 == "own=1" { n++ } END { print n + 0 }'
}
rect_of() {  # probe line -> "x y w h"
  awk -F'\t' '{ sub(/^rect=/, "", $7); gsub(/,/, " ", $7); print $7; exit }'
}
child_rect() {  # top text -> "x y w h" of the child with that text
  probe texts "$1" | awk -F'\t' -v t="text=$2" '$8 == t { sub(/^rect=/, "", $7); gsub(/,/, " ", $7); print $7; exit }'
}

# Shows both windows at the prefix's scale, measures them and takes their
# pictures: main window "x y w h", button height, group box "w h", rate
# window "w h" into M, B, G, R.
measure_windows() {  # label
  local rate="Taxa real de conex\\xE3o" x y
  start_program || return 1
  wait_tray_icon || return 1
  show_main_window "$1" || return 1
  M=$(probe wait FLinkhora 1 | rect_of)
  B=$(child_rect FLinkhora Esconder | awk '{ print $4 }')
  wait_until 10 eval '[ "$(letters_shown)" -ge 30 ]' || step "$1: the banner never stood complete"
  screenshot "double-scale-main-$1" FLinkhora
  probe click FLinkhora Velocidade >>"$S/steps.log"
  probe wait "$rate" 5 visible >/dev/null || {
    fail "$1: \"Velocidade\" did not show the rate window"
    return 1
  }
  read -r x y R <<<"$(probe wait "$rate" 1 | rect_of)"
  G=$(child_rect "$rate" " Recebidos " | awk '{ print $3, $4 }')
  screenshot "double-scale-rate-$1" "$rate"
  step "$1: main $M, button height $B, rate window $R, group box $G"
  probe click FLinkhora Fechar >>"$S/steps.log"
  wait_until 10 program_gone || {
    fail "$1: \"Fechar\" did not end the program"
    return 1
  }
}

# The prefix's screen scale, for the programs started from now on.
screen_scale() {  # pixels per inch
  reg add 'HKCU\Control Panel\Desktop' /v LogPixels /t REG_DWORD /d "$1" /f >/dev/null
  reg add 'HKLM\System\CurrentControlSet\Hardware Profiles\Current\Software\Fonts' /v LogPixels /t REG_DWORD /d "$1" /f >/dev/null
  wineserver -k 2>/dev/null
  timeout 10 wineserver -w 2>/dev/null
  wineserver -p
}

# The same windows at 96 and at 192 pixels per inch (200%).
windows_at_double_scale() {
  local m96 r96 rw rh fw fh
  measure_windows 96 || return
  m96=$M r96=$R
  expect "main window at 96 (w h)" "379 269" "$(cut -d' ' -f3,4 <<<"$m96")"
  expect "button height at 96" 25 "$B"
  expect "group box at 96" "217 120" "$G"
  screen_scale 192
  measure_windows 192 || return
  expect "main window at 192 (w h)" "758 538" "$(cut -d' ' -f3,4 <<<"$M")"
  expect "button height at 192" 50 "$B"
  expect "group box at 192" "434 240" "$G"
  # The window's frame is the system's: the client area doubles, the frame
  # may not.
  read -r rw rh <<<"$R"
  read -r fw fh <<<"$r96"
  fw=$((2 * fw - 2 * 236)) fh=$((2 * fh - 2 * 295))
  expect_range "rate window width at 192 (twice 236 plus a frame)" "$rw" $((472 + fw / 2)) $((472 + fw))
  expect_range "rate window height at 192 (twice 295 plus a frame)" "$rh" $((590 + fh / 2)) $((590 + fh))
  expect_no_box "no error box"
}

# Connected late on last month's last day, dropped after midnight: last
# month counts the session up to midnight, this month from it, and the
# history shows last month's share ending at midnight.
session_across_the_turn() {
  local m0 m1 last d0 d1
  m0=$(date +%Y%m)
  m1=$(month_back 1)
  last=$(date -d "$(date +%Y-%m-01) -1 day" +%d)
  read_locale
  write_month_log "$m1" "1 10:00:00 C" "1 10:30:00 D" "$last 23:30:00 C"
  write_month_log "$m0" "1 00:45:00 D"
  start_program || return
  wait_tray_icon || return
  show_main_window || return
  expect "this month's box, from midnight (45 min)" "Minuto(s): 45|Horas(s): 1|Dias(s): 0" "$(totals)"
  expect "last month's box, up to midnight (30 + 30 min)" "Minuto(s): 60|Horas(s): 1|Dias(s): 0" "$(previous_totals)"
  open_history || return
  wait_until 5 eval '[ "$(rows_of @100,60 | wc -l)" -ge 2 ]'
  probe select "$HIST" @100,60 1 >/dev/null
  d0="$DS${m0:4:2}$DS${m0:0:4}"
  d1="$DS${m1:4:2}$DS${m1:0:4}"
  wait_until 5 eval '[ "$(selected_of @100,60)" = 1 ] && rows_of @100,200 | grep -q "^01"'
  expect "last month's sessions, the last one ending at midnight" \
    "01${d1} 10${TS}00${TS}00|01${d1} 10${TS}30${TS}00|0:30:00;${last}${d1} 23${TS}30${TS}00|01${d0} 00${TS}00${TS}00|0:30:00" \
    "$(rows_of @100,200 | paste -sd';')"
  expect_no_box "no error box"
}

# "x y w h" of a control of the history by its component name.
history_rect() {  # name
  probe names "$HIST" | awk -F'\t' -v n="$1" '$1 == n { for (i = 2; i <= NF; i++) if ($i ~ /^rect=/) { sub(/^rect=/, "", $i); gsub(/,/, " ", $i); print $i; exit } }'
}

# Each column of a list of the history where its header and its widest cell
# have the room they take in the list's font (and the header's margins):
# "caption width needed" of those that have not, none when all fit.
cut_columns() {  # name
  probe columns "$HIST" "name:$1" | awk -F'|' '{ need = ($3 > $4 ? $3 : $4) + 12; if ($2 < need) print $1, $2, need }'
}
history_tariff() {  # on|off
  local v
  for v in PrecoPlano PrecoHoraExcedente PrecoHora PrecoHoraReduzida TaxaConexao Incremento PeriodoReduzidoDom \
    PeriodoReduzidoSeg PeriodoReduzidoTer PeriodoReduzidoQua PeriodoReduzidoQui PeriodoReduzidoSex PeriodoReduzidoSab; do
    if [ "$1" = on ]; then
      reg add 'HKCU\Software\Tovri\Linkhora' /v "$v" /t REG_DWORD /d "$([ "$v" = Incremento ] && echo 60 || echo 0)" /f >/dev/null
    else
      reg delete 'HKCU\Software\Tovri\Linkhora' /v "$v" /f >/dev/null 2>&1
    fi
  done
  # A plan dear enough for the widest cost the column is laid out for.
  [ "$1" = on ] && reg add 'HKCU\Software\Tovri\Linkhora' /v PrecoPlano /t REG_DWORD /d 9999999 /f >/dev/null
  return 0
}

# The history on a screen of 1280 x 1024 (a display of its own) at five
# scales: it grows with the scale while it fits, and at 288 (1500 x 1434 at
# full scale) it takes the largest scale at which it fits the screen. Then
# with a tariff, opened again: wider by the cost's column, still inside the
# screen; from 96 up no header or figure cut, with or without it.
history_at_other_scales() {
  local dpi x y w h lx ly lw lh last=0 lastwide=0 xvfb list
  wine_display_start 151 199 "$S/xvfb-1280.log" 1280x1024 || {
    fail "no 1280 x 1024 display could be started"
    return
  }
  xvfb=$XVFB_PID
  export DISPLAY=":$XVFB_DISPLAY"
  SCREEN_W=1280 SCREEN_H=1024
  read_locale
  write_month_log "$(date +%Y%m)" "1 10:00:00 C" "1 11:00:00 D" "2 09:00:00 C" "2 13:30:00 D" "3 20:00:00 C" "3 22:00:00 D"
  for dpi in 72 96 144 192 288; do
    screen_scale "$dpi"
    start_program || break
    wait_tray_icon || break
    show_main_window "$dpi" || break
    read -r x y w h <<<"$(probe wait FLinkhora 1 | rect_of)"
    step "$dpi: main window $x $y $w $h"
    expect "$dpi: the main window inside the screen" yes "$([ "$x" -ge 0 ] && [ "$y" -ge 0 ] && [ $((x + w)) -le 1280 ] && [ $((y + h)) -le 1024 ] && echo yes || echo "no: $x $y $w $h")"
    mouse_click FLinkhora name:RxSpeedButton7 || break
    probe wait "$HIST" 5 visible >/dev/null || {
      fail "$dpi: the right arrow did not show the history window"
      break
    }
    wait_until 5 eval '[ "$(rows_of name:ListaSessoes | wc -l)" -ge 3 ]' || fail "$dpi: the month's sessions were not listed"
    read -r x y w h <<<"$(probe wait "$HIST" 1 | rect_of)"
    read -r lx ly lw lh <<<"$(history_rect ListaPeriodos)"
    step "$dpi: history $x $y $w $h, list of months $lw x $lh"
    expect "$dpi: the history inside the screen" yes "$([ "$x" -ge 0 ] && [ "$y" -ge 0 ] && [ $((x + w)) -le 1280 ] && [ $((y + h)) -le 1024 ] && echo yes || echo "no: $x $y $w $h")"
    if [ "$dpi" -le 192 ]; then
      expect "$dpi: the list of months (484 x 122 at 96)" "$(((484 * dpi + 48) / 96)) $(((122 * dpi + 48) / 96))" "$lw $lh"
    else
      expect_range "$dpi: the list of months, wider than at 192 and narrower than at full scale" "$lw" $((last + 1)) $((484 * 3 - 1))
    fi
    last=$lw
    # At 72 (the least scale, for a screen too small for more) the fonts and
    # the header's margins do not shrink as the columns do.
    [ "$dpi" -ge 96 ] && for list in ListaPeriodos ListaSessoes; do
      expect "$dpi: the columns of $list that cut their header or a figure" "" "$(cut_columns $list)"
    done
    screenshot "history-at-$dpi" "$HIST"

    probe close "$HIST"
    probe gone "$HIST" 5 >/dev/null || fail "$dpi: the history did not close"
    history_tariff on
    mouse_click FLinkhora name:RxSpeedButton7 || break
    probe wait "$HIST" 5 visible >/dev/null || {
      fail "$dpi: the history did not open again"
      break
    }
    wait_until 5 eval '[ "$(probe columns "$HIST" name:ListaPeriodos | grep -c "^Custo|")" -eq 1 ]' ||
      fail "$dpi: no cost column with a tariff"
    wait_until 5 eval '[ "$(rows_of name:ListaSessoes | wc -l)" -ge 3 ]' || fail "$dpi: the month's sessions were not listed again"
    read -r x y w h <<<"$(probe wait "$HIST" 1 | rect_of)"
    read -r lx ly lw lh <<<"$(history_rect ListaPeriodos)"
    step "$dpi: history with a tariff $x $y $w $h, list of months $lw x $lh"
    expect "$dpi: the history with a tariff inside the screen" yes "$([ "$x" -ge 0 ] && [ "$y" -ge 0 ] && [ $((x + w)) -le 1280 ] && [ $((y + h)) -le 1024 ] && echo yes || echo "no: $x $y $w $h")"
    if [ "$dpi" -le 192 ]; then
      expect "$dpi: the list of months with a tariff (564 x 122 at 96)" "$(((564 * dpi + 48) / 96)) $(((122 * dpi + 48) / 96))" "$lw $lh"
    else
      expect_range "$dpi: the list of months with a tariff, wider than at 192" "$lw" $((lastwide + 1)) $((564 * 3 - 1))
    fi
    lastwide=$lw
    [ "$dpi" -ge 96 ] && for list in ListaPeriodos ListaSessoes; do
      expect "$dpi: with a tariff, the columns of $list that cut their header or a figure" "" "$(cut_columns $list)"
    done
    screenshot "history-tariff-at-$dpi" "$HIST"
    history_tariff off
    probe click FLinkhora Fechar >>"$S/steps.log"
    wait_until 10 program_gone || {
      fail "$dpi: \"Fechar\" did not end the program"
      break
    }
  done
  expect_no_box "no error box"
  wine_server_stop
  wine_display_stop "$xvfb"
}
