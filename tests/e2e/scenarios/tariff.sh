# The tariff: set in the registry before the start beside an allowance, with
# a prepared log, the cycle's cost in the tray tip's second line, in the
# history's cost columns and in the export's bytes; and its box from the
# tray menu, typed into.

SCENARIOS+=(
  "tariff_cost_where_the_hours_are|a plan of 20 h for R\$ 29,90, R\$ 2,50 an hour beyond, 23 h 10 min used: R\$ 37,82 in the tip, the history and the export|110"
  "tariff_box_from_tray_menu|the tariff's box from the tray menu: a price that does not read refused, a tariff saved and priced in the tip|60"
)

TARIFF_KEY='HKCU\Software\Tovri\Linkhora'
TARIFF_BOX="Tarifa"

# Money as in Brazil: "R$ 1.234,56".
use_brazilian_money() {
  local key='HKCU\Control Panel\International'
  reg add "$key" /v sCurrency /d 'R$' /f >/dev/null
  reg add "$key" /v iCurrency /d 2 /f >/dev/null
  reg add "$key" /v iNegCurr /d 9 /f >/dev/null
  reg add "$key" /v iCurrDigits /d 2 /f >/dev/null
  reg add "$key" /v sMonDecimalSep /d , /f >/dev/null
  reg add "$key" /v sMonThousandSep /d . /f >/dev/null
}

tariff_set() {  # name value
  reg add "$TARIFF_KEY" /v "$1" /t REG_DWORD /d "$2" /f >/dev/null
}
tariff_value() {  # name
  reg query "$TARIFF_KEY" /v "$1" | awk -v n="$1" '$1 == n { printf "%d", $3; f = 1 } END { if (!f) print "<absent>" }'
}

# A balloon, or a box where Wine shows none (pressed away): its text.
tariff_warning() {  # seconds
  local end=$(($(now) + $1)) text out
  while [ "$(now)" -lt "$end" ]; do
    text=$(balloon_text)
    [ -n "$text" ] && { echo "$text"; return; }
    out=$(probe box Linkhora 0)
    if grep -q '^caption=' <<<"$out"; then
      probe dismiss Linkhora 1 >/dev/null
      sed -n 's/^text=//p' <<<"$out"
      return
    fi
    sleep 0.3
  done
}

tariff_cost_where_the_hours_are() {
  local yesterday day first last session cycle
  read_locale
  use_brazilian_lists
  use_brazilian_money
  # The cycle starts yesterday (the 28th at most); 23 h 10 min online yesterday.
  yesterday=$(date -d "$(date +%F) -1 day" +%F)
  day=$((10#$(date -d "$yesterday" +%d)))
  [ "$day" -le 28 ] || day=28
  first=$(date -d "$yesterday" +%Y-%m)-$(printf '%02d' "$day")
  last=$(date -d "$first +1 month -1 day" +%F)
  reg add "$TARIFF_KEY" /v LimiteHoras /t REG_DWORD /d 20 /f >/dev/null
  reg add "$TARIFF_KEY" /v DiaInicio /t REG_DWORD /d "$day" /f >/dev/null
  local v
  for v in PrecoHora PrecoHoraReduzida TaxaConexao PeriodoReduzidoDom PeriodoReduzidoSeg PeriodoReduzidoTer \
    PeriodoReduzidoQua PeriodoReduzidoQui PeriodoReduzidoSex PeriodoReduzidoSab; do
    tariff_set "$v" 0
  done
  tariff_set PrecoPlano 2990
  tariff_set PrecoHoraExcedente 250
  tariff_set Incremento 60
  session=$(date -d "$yesterday 00:00:00" +%s)
  local s1 s2
  s1=$(stamp_at "$session")
  s2=$(stamp_at $((session + 23 * 3600 + 600)))
  printf '%s - Conectado\r\n%s - Desconectado\r\n' "$s1" "$s2" >"$LOG/Linkhora $(key_at "$session").tvx"

  start_program || return
  wait_tray_icon || return
  # The whole limit passed: its warning, and where the cycle is heading.
  cycle="$(date -d "$first" +%d$DS%m) a $(date -d "$last" +%d$DS%m)"
  local warning
  warning=$(tariff_warning 30)
  step "the warning: $warning"
  [[ "$warning" == "Limite mensal atingido: 23 h 10 min de 20 h (115%) usados no ciclo de $cycle. "*" Previs\\xE3o para o fim do ciclo: "*" h, R\$ "*"." ]] ||
    fail "the warning with the forecast: $warning"
  expect "the tray tip: the hours and the cost" "Linkhora\\x0A23 h de 20 h, R\$ 37,82" "$(tray_tip)"

  show_main_window || return
  open_history || return
  wait_until 5 eval '[ "$(rows_of @100,60 | wc -l)" -ge 1 ]'
  expect "the current cycle's cost" "R\$ 37,82" "$(rows_of @100,60 | head -1 | awk -F'|' '{ print $NF }')"
  expect "the session's cost: 3 h 10 min beyond the allowance" "R\$ 7,92" \
    "$(rows_of @100,200 | head -1 | awk -F'|' '{ print $NF }')"
  local forecast
  forecast=$(labels_of "$HIST" LabelPrevisao)
  [[ "$forecast" == "Previs\\xE3o para o fim do ciclo: "*" h, R\$ "* ]] || fail "the forecast above the list: $forecast"
  screenshot tariff-history "$HIST"

  probe click "$HIST" "Exportar..." >/dev/null || {
    fail "no button Exportar... in the history window"
    return
  }
  accept_save_as "Exportar sess\\xF5es" 15 || return
  local csv
  wait_until 10 eval '[ -n "$(ls "$LOG"/*.csv 2>/dev/null)" ]'
  csv=$(ls "$LOG"/*.csv 2>/dev/null | head -1)
  expect "the export with its cost column, byte for byte" \
    "In\\xEDcio${LS}Fim${LS}Minutos${LS}Custo${LS}Conex\\xE3o\\x0D\\x0A${s1}${LS}${s2}${LS}1390${DM}00${LS}7${DM}92${LS}\\x0D\\x0A" \
    "$(esc_file "$csv")"
  expect_no_box "no error box"
}

# Types into a field of the tariff's box as the user does.
tariff_type() {  # name text
  mouse_click "$TARIFF_BOX" "name:$1" || return
  xdotool key --delay 20 End shift+Home BackSpace
  xdotool type --delay 30 "$2"
}

tariff_box_from_tray_menu() {
  use_brazilian_money
  start_program || return
  wait_tray_icon || return
  open_box_from_tray_menu 3 "$TARIFF_BOX" "Tarifa..." || return
  expect "the box's fields: no tariff" "||0" "$(labels_of "$TARIFF_BOX" EditPlano EditHora EditIncremento)"
  screenshot tariff-box "$TARIFF_BOX"

  tariff_type EditPlano "29.90"
  mouse_click "$TARIFF_BOX" name:BotaoOK
  expect_soon 5 "the refusal in the box" \
    "Pre\\xE7o do plano: digite um valor de at\\xE9 R\$ 99.999,99, como R\$ 29,90 (vazio = nada)." \
    text_of "$TARIFF_BOX" LabelRecusa
  probe wait "$TARIFF_BOX" 1 visible >/dev/null || fail "the box closed on a refused value"
  expect "nothing saved after the refusal" "<absent>" "$(tariff_value PrecoPlano)"

  tariff_type EditPlano "R\$ 29,90"
  tariff_type EditExcedente "2,50"
  tariff_type EditIncremento "1"
  tariff_type EditPeriodoSab "00-06,14-24"
  mouse_click "$TARIFF_BOX" name:BotaoOK
  probe gone "$TARIFF_BOX" 5 >/dev/null || fail "the box stayed after OK with values that read"
  expect_soon 5 "the tariff saved as DWORDs" "2990 250 60 $(((1 << 6) - 1 + (1 << 24) - (1 << 14)))" \
    eval 'echo "$(tariff_value PrecoPlano) $(tariff_value PrecoHoraExcedente) $(tariff_value Incremento) $(tariff_value PeriodoReduzidoSab)"'
  expect "the tray tip with the cycle's cost" "Linkhora\\x0A0 h 0 min, R\$ 29,90" "$(tray_tip)"
  expect_no_box "no error box"
}
