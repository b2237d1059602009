# The history's export: a prepared month's sessions through the system's
# Save As box into a CSV file, with the regional list separator and decimal
# mark of a Brazilian spreadsheet.

SCENARIOS+=(
  "export_of_a_month|a prepared month's sessions exported from the history as CSV, byte for byte|45"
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
