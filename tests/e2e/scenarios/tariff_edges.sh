# The tariff at its edges: its box under currency settings of other
# decimals and another symbol's place, OK on the box as it opened keeping
# every cent; values in the registry that do not read showing no cost, and a
# tariff changed there while the program runs reaching the tip and the
# history at the next poll.

SCENARIOS+=(
  "tariff_box_keeps_cents_without_decimals|the tariff's box with money of no decimals: its fields show the cents, OK keeps them|60"
  "tariff_box_keeps_cents_with_three_decimals|the tariff's box with money of three decimals, the symbol after: OK keeps the cents|60"
  "tariff_registry_values_that_do_not_read|tariff values of a wrong type or out of range show no cost; put right while the program runs, the cost comes at the next poll|120"
)

# Money as the user's regional settings write it.
use_money() {  # symbol iCurrency digits decimal-mark thousands
  local key='HKCU\Control Panel\International'
  reg add "$key" /v sCurrency /d "$1" /f >/dev/null
  reg add "$key" /v iCurrency /d "$2" /f >/dev/null
  reg add "$key" /v iCurrDigits /d "$3" /f >/dev/null
  reg add "$key" /v sMonDecimalSep /d "$4" /f >/dev/null
  reg add "$key" /v sMonThousandSep /d "$5" /f >/dev/null
}

# Odd cents in every field, the largest a field takes among them.
TARIFF_ODD_CENTS="2995 1 1234567 5 9999999 60"
set_odd_cents_tariff() {
  local names=(PrecoPlano PrecoHoraExcedente PrecoHora PrecoHoraReduzida TaxaConexao Incremento) i v
  read -ra v <<<"$TARIFF_ODD_CENTS"
  for i in "${!names[@]}"; do tariff_set "${names[$i]}" "${v[$i]}"; done
  for v in Dom Seg Ter Qua Qui Sex Sab; do tariff_set "PeriodoReduzido$v" 0; done
}
odd_cents_saved() {
  local n out=""
  for n in PrecoPlano PrecoHoraExcedente PrecoHora PrecoHoraReduzida TaxaConexao Incremento; do
    out+="$(tariff_value "$n") "
  done
  echo "${out% }"
}

# The box opened from the tray menu as the registry holds the tariff: what
# its fields show, then OK pressed on it untouched, and what is saved.
box_keeps_cents() {  # expected-fields expected-tip
  use_brazilian_lists
  set_odd_cents_tariff
  start_program || return
  wait_tray_icon || return
  expect "the tray tip: the plan's price as the settings round it" "Linkhora\\x0A0 h 0 min, $2" "$(tray_tip)"
  open_box_from_tray_menu 3 "$TARIFF_BOX" "Tarifa..." || return
  expect "the box's money fields, every cent shown" "$1" \
    "$(labels_of "$TARIFF_BOX" EditPlano EditExcedente EditHora EditReduzida EditConexao)"
  mouse_click "$TARIFF_BOX" name:BotaoOK
  probe gone "$TARIFF_BOX" 5 >/dev/null || fail "the box stayed after OK: $(text_of "$TARIFF_BOX" LabelRecusa)"
  expect "the tariff saved as it was" "$TARIFF_ODD_CENTS" "$(odd_cents_saved)"
  expect_no_box "no error box"
}

tariff_box_keeps_cents_without_decimals() {
  use_money 'R$' 2 0 , .
  box_keeps_cents "R\$ 29,95|R\$ 0,01|R\$ 12.345,67|R\$ 0,05|R\$ 99.999,99" "R\$ 30"
}

tariff_box_keeps_cents_with_three_decimals() {
  use_money kr 3 3 , ' '
  box_keeps_cents "29,950 kr|0,010 kr|12 345,670 kr|0,050 kr|99 999,990 kr" "29,950 kr"
}

# The cost of the month the history lists first, or what stands in its place.
history_first_row() { rows_of @100,60 | head -1; }
history_has_no_cost() { ! history_first_row | grep -q 'R\$'; }
history_cost() { history_first_row | awk -F'|' '{ print $NF }'; }

tariff_registry_values_that_do_not_read() {
  read_locale
  use_brazilian_money
  # 2 h 30 min this month: R$ 7,50 at R$ 3,00 an hour, and the plan.
  write_log "$(month_log)" "1 10:00:00 C" "1 12:30:00 D"
  reg add "$TARIFF_KEY" /v LimiteHoras /t REG_DWORD /d 0 /f >/dev/null
  local v
  for v in PrecoHoraExcedente PrecoHoraReduzida TaxaConexao PeriodoReduzidoDom PeriodoReduzidoSeg \
    PeriodoReduzidoTer PeriodoReduzidoQua PeriodoReduzidoQui PeriodoReduzidoSex PeriodoReduzidoSab; do
    tariff_set "$v" 0
  done
  tariff_set PrecoPlano 2990
  tariff_set Incremento 60
  # The hour's price as a text: no tariff.
  reg add "$TARIFF_KEY" /v PrecoHora /t REG_SZ /d 300 /f >/dev/null
  start_program || return
  wait_tray_icon || return
  expect "the tray tip with a price of a wrong type: no cost" "Linkhora" "$(tray_tip)"
  show_main_window || return
  open_history || return
  wait_until 5 eval '[ -n "$(history_first_row)" ]'
  history_has_no_cost || fail "the history shows a cost: $(history_first_row)"

  # Put right while it runs: the cost at the next poll, in the tip and the open history.
  tariff_set PrecoHora 300
  expect_soon 40 "the tray tip once the price reads" "Linkhora\\x0A2 h 30 min, R\$ 37,40" tray_tip
  expect_soon 10 "the open history's cost column once the price reads" "R\$ 37,40" history_cost

  # Each of these reads as no tariff again.
  local bad
  for bad in "Incremento REG_DWORD 0" "PrecoPlano REG_DWORD 10000000" \
    "PrecoHoraReduzida REG_DWORD 301" "TaxaConexao REG_BINARY 0a000000"; do
    read -r name type data <<<"$bad"
    reg add "$TARIFF_KEY" /v "$name" /t "$type" /d "$data" /f >/dev/null
    expect_soon 40 "the tray tip with $bad: no cost" "Linkhora" tray_tip
    wait_for 10 "the history without a cost with $bad" history_has_no_cost
    # Back to the tariff that reads.
    case $name in
      Incremento) tariff_set Incremento 60 ;;
      PrecoPlano) tariff_set PrecoPlano 2990 ;;
      *) tariff_set "$name" 0 ;;
    esac
    expect_soon 40 "the tray tip after $name is put right" "Linkhora\\x0A2 h 30 min, R\$ 37,40" tray_tip
    expect_soon 10 "the history's cost after $name is put right" "R\$ 37,40" history_cost
  done
  # Every price 0: a tariff that charges nothing shows nothing.
  tariff_set PrecoPlano 0
  tariff_set PrecoHora 0
  expect_soon 40 "the tray tip with every price 0" "Linkhora" tray_tip
  program_running || fail "the program ended"
  expect_no_box "no error box"
}
