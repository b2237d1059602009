# Last month's box, the history window and the "Sobre" box, on a folder with
# three prepared months. Sourced by run.sh.

SCENARIOS+=(
  "s14a|three prepared months: both month boxes, the history window, its months, sessions and chart|40"
  "s14b|the Sobre box: texts, screenshot, OK|25"
)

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

HIST="Hist\\xF3rico"
rows_of() { probe rows "$HIST" "$1" | grep -v '^selected='; }
selected_of() { probe rows "$HIST" "$1" | sed -n 's/^selected=//p'; }

s14a() {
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
  tray_double_click
  probe wait FLinkhora 5 visible >/dev/null || {
    fail "a double-click on the tray icon did not show the main window"
    return
  }
  expect "the current month's box" "Minuto(s): 120|Horas(s): 2|Dias(s): 0" "$(totals)"
  expect "last month's box" "Minuto(s): 90|Horas(s): 2|Dias(s): 0" "$(previous_totals)"
  screenshot history-main-window FLinkhora

  mouse_click FLinkhora @280,220 || return
  probe wait "$HIST" 5 visible >/dev/null || {
    fail "the right arrow did not show the history window"
    return
  }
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

s14b() {
  read_locale
  write_month_log "$(date +%Y%m)" "1 10:00:00 C" "1 11:00:00 D"
  start_program || return
  wait_tray_icon || return
  tray_double_click
  probe wait FLinkhora 5 visible >/dev/null || {
    fail "a double-click on the tray icon did not show the main window"
    return
  }
  mouse_click FLinkhora Sobre || return
  probe wait "Sobre o Linkhora" 5 visible >/dev/null || {
    fail "the Sobre button did not show the box"
    return
  }
  local texts folder
  texts=$(probe texts "Sobre o Linkhora")
  folder=$(cd "$LOG" && "$WINE64" winepath -w "$LOG" 2>/dev/null | tr -d '\r')
  expect "the Sobre box's labels" "Linkhora|Vers\\xE3o 1.0.0.0|Tovri Desenvolvimento de Software|Pasta dos registros:|$(sed 's/\\/\\x5C/g' <<<"$folder")" \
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
