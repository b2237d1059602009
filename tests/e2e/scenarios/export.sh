# The history's export: a prepared month's sessions through the system's
# Save As box into a CSV file, with the regional list separator and decimal
# mark of a Brazilian spreadsheet.

SCENARIOS+=(
  "export_of_a_month|a prepared month's sessions exported from the history as CSV, byte for byte|45"
  "export_refused_targets|the export refuses a name the program keeps a file under, and a read-only file: one box each, nothing written|60"
)

# A time of day by the regional time separator.
hms() { echo "${1//:/$TS}"; }

export_of_a_month() {
  local ym d
  ym=$(date -d "$(date +%Y-%m-01) -1 month" +%Y%m)
  read_locale
  use_brazilian_lists
  # A session of 90.5 minutes, one across midnight, one never closed.
  d="$DS${ym:4:2}$DS${ym:0:4}"
  printf '%s\r\n' "01$d $(hms 10:00:00) - Conectado" "01$d $(hms 11:30:30) - Desconectado" \
    "02$d $(hms 23:30:00) - Conectado" "03$d $(hms 00:30:00) - Desconectado" \
    "05$d $(hms 08:00:00) - Conectado" >"$LOG/Linkhora $ym.tvx"
  start_program || return
  wait_tray_icon || return
  show_main_window || return
  open_history || return
  probe click "$HIST" "Exportar..." >/dev/null || {
    fail "no button Exportar... in the history window"
    return
  }
  accept_save_as "Exportar sess\\xF5es" 15 || return
  local csv="$LOG/Linkhora $ym.csv"
  wait_for 10 "the exported file" exists "$csv"
  expect "the exported month, byte for byte" \
    "$(csv_bytes "01$d $(hms 10:00:00)|01$d $(hms 11:30:30)|90${DM}50" \
      "02$d $(hms 23:30:00)|03$d $(hms 00:30:00)|60${DM}00" \
      "05$d $(hms 08:00:00)||")" \
    "$(esc_file "$csv")"
  expect "no half file beside it" "<no file>" "$(esc_file "$csv.tmp")"
  expect_no_box "no error box"
}

# The Save As box, titled TITLE, given the name NAME typed over the one it
# proposes.
save_as_named() {  # title name
  if ! probe wait "class:#32770/$1" 15 visible >/dev/null; then
    fail "no Save As box \"$1\" within 15 s"
    return 1
  fi
  xdotool key End shift+Home
  xdotool type --delay 30 "$2"
  xdotool key Return
}

export_refused_targets() {
  local temp="Linkhora Conectado.tvx.tmp" ro="$LOG/somente leitura.csv"
  write_log "$(month_log)" "1 10:00:00 C" "1 11:00:00 D"
  printf 'antigo\r\n' >"$ro"
  chmod a-w "$ro"
  start_program || return
  wait_tray_icon || return
  show_main_window || return
  open_history || return

  # The marker's temporary: the program's next heartbeat would replace it.
  probe click "$HIST" "Exportar..." >/dev/null || return
  save_as_named "Exportar sess\\xF5es" "$temp" || return
  dismiss_box "the marker's temporary as the export's target" 10 || return
  [[ "$BOX_TEXT" == *"$temp \\xE9 um arquivo do Linkhora; escolha outro nome." ]] ||
    fail "the box for the marker's temporary: $BOX_TEXT"
  expect "no file under the marker's temporary's name" "<no file>" "$(esc_file "$LOG/$temp")"
  expect_no_box "a second box for the marker's temporary" 2

  # A read-only file: the Save As box asks whether to replace it (Return: yes).
  probe click "$HIST" "Exportar..." >/dev/null || return
  save_as_named "Exportar sess\\xF5es" "$(basename "$ro")" || return
  local end=$(($(now) + 10)) asked
  while [ "$(now)" -lt "$end" ] && ! probe box Linkhora 0 | grep -q '^caption='; do
    asked=$(probe box "Exportar sess\\xF5es" 0)
    if grep -qiE '^button=&?(yes|sim)$' <<<"$asked"; then
      step "the Save As box asks before replacing: yes"
      xdotool key Return
    fi
    sleep 0.3
  done
  dismiss_box "a read-only file as the export's target" 10 || return
  [[ "$BOX_TEXT" == "N\\xE3o foi poss\\xEDvel gravar "*"somente leitura.csv."* ]] ||
    fail "the box for the read-only file: $BOX_TEXT"
  expect "the read-only file, kept" "antigo\\x0D\\x0A" "$(esc_file "$ro")"
  expect "no half file beside it" "<no file>" "$(esc_file "$ro.tmp")"
  expect_no_box "a second box for the read-only file" 2
  chmod u+w "$ro"
}
