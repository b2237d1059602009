# The month totals of prepared logs in the main window: shown and hidden
# again, with other regional separators, and of a log edited by hand.

SCENARIOS+=(
  "main_window_totals|month totals of a prepared log, main window shown|15"
  "main_window_totals_other_separators|month totals with a full stop as thousands separator|15"
  "totals_of_edited_log|a month log with lines edited by hand|15"
)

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
  show_main_window || return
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
  probe gone FLinkhora 10 >/dev/null || fail "hiding the main window by $2: it is still shown"
  expect "the program's visible windows after hiding the main window by $2" "" "$(program_windows)"
  expect_no_box "no error box"
}
main_window_totals() {
  totals_scenario main-window double-click
}
main_window_totals_other_separators() {
  use_other_separators
  totals_scenario main-window-other-separators button
}

totals_of_edited_log() {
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

  # Lines written under other separators count: a stamp is digits at fixed places.
  printf '%s\r\n' "01.$(date +%m).$(date +%Y) 09.00.00 - Conectado" "01.$(date +%m).$(date +%Y) 09.30.00 - Desconectado" >"$log"
  start_program || return
  wait_tray_icon || return
  expect_no_box "no error box for lines written under other separators" 1
  expect "totals of lines written under other separators (30 minutes)" "$(expected_totals $((30 * 60)))" "$(totals)"
  kill_program
  wait_for 10 "the program's windows gone after SIGKILL" program_gone || return

  # A counted pair whose stamp does not read: one error box, the labels stay.
  printf '%s\r\n' "01$DS$(date +%m)$DS$(date +%Y) 0O${TS}00${TS}00 - Conectado" "01$DS$(date +%m)$DS$(date +%Y) 09${TS}30${TS}00 - Desconectado" >"$log"
  start_program || return
  dismiss_box "a month log with an unreadable stamp" 15 || return
  step "box text: $BOX_TEXT"
  expect_no_box "a second error box" 3
  expect "totals after an unreadable stamp" "$DESIGN_TOTALS" "$(totals)"
  program_running || fail "the program ended after the conversion error"
}
