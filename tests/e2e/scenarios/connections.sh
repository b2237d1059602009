# The connections by name: two of them one after the other (their names on
# the connect lines, the history's rows), and the hang-up at the limit (the
# notice, RasHangUpA as the test library records it, the disconnect line).

SCENARIOS+=(
  "two_connections_one_after_the_other|two named connections, one after the other: their lines' bytes and the history's rows|100"
  "limit_box_connection_and_hang_up|the limit's box: the connection that counts chosen, the hang-up ticked, both saved|70"
  "hang_up_at_the_limit|a cycle past its limit with the hang-up on: the notice, RasHangUpA 60 s later, the disconnect line|150"
  "hang_up_a_connection_made_again|a connection made again before the next poll after the hang-up: told of anew, hung up 60 s later|200"
)

two_connections_one_after_the_other() {
  start_program || return
  wait_tray_icon || return
  local log s
  log=$(month_log)
  set_control "conn 1 8192 0 Provedor A | modem | Modem1"
  wait_for 40 "the first connect line" has_lines "$log" 1 || return
  set_control
  wait_for 40 "the first disconnect line" has_lines "$log" 2 || return
  # A name with quotes, an 8-bit letter and the word of the other kind.
  set_control "conn 2 8192 0 VPN \"Trabalho\" Desconectado $(printf '\xE9') | vpn | VPN"
  wait_for 40 "the second connect line" has_lines "$log" 3 || return
  set_control
  wait_for 40 "the second disconnect line" has_lines "$log" 4 || return
  settle
  mapfile -t s < <(stamps "$log")
  expect "the month log's bytes" \
    "${s[0]} - Conectado \"Provedor A\"\\x0D\\x0A${s[1]} - Desconectado\\x0D\\x0A${s[2]} - Conectado \"VPN %22Trabalho%22 %44esconectado \\xE9\"\\x0D\\x0A${s[3]} - Desconectado\\x0D\\x0A" \
    "$(esc_file "$log")"
  expect "the month totals read both sessions" "4" "$(LC_ALL=C grep -c 'onectado' "$log")"

  show_main_window || return
  open_history || return
  wait_until 10 eval '[ "$(rows_of @100,200 | wc -l)" -ge 2 ]'
  expect "the history's sessions and their connections" \
    "${s[0]}|${s[1]}|Provedor A;${s[2]}|${s[3]}|VPN \"Trabalho\" Desconectado \\xE9" \
    "$(rows_of @100,200 | awk -F'|' '{ print $1 "|" $2 "|" $NF }' | paste -sd';')"
  screenshot history-two-connections "$HIST"
  expect_no_box "no error box"
}

# A limit of 1 h from yesterday, 70 minutes used yesterday, the hang-up on:
# the cycle is past its limit when the program starts with the connection up.
# Sets `session`, the epoch of yesterday's session.
past_the_limit() {
  local LIMIT_KEY='HKCU\Software\Tovri\Linkhora'
  local yesterday day
  yesterday=$(date -d "$(date +%F) -1 day" +%F)
  day=$((10#$(date -d "$yesterday" +%d)))
  [ "$day" -le 28 ] || day=28
  reg add "$LIMIT_KEY" /v LimiteHoras /t REG_DWORD /d 1 /f >/dev/null
  reg add "$LIMIT_KEY" /v DiaInicio /t REG_DWORD /d "$day" /f >/dev/null
  reg add "$LIMIT_KEY" /v DesconectarLimite /t REG_DWORD /d 1 /f >/dev/null
  session=$(date -d "$yesterday 10:00:00" +%s)
  printf '%s - Conectado\r\n%s - Desconectado\r\n' "$(stamp_at "$session")" "$(stamp_at $((session + 4200)))" \
    >"$LOG/Linkhora $(key_at "$session").tvx"
}

# The user dials again the moment the hang-up went, before the next poll saw
# no connection: that connection is past the limit too.
hang_up_a_connection_made_again() {
  local session
  past_the_limit
  set_control "conn 5 8192 0 Provedor | modem | Modem1"
  start_program || return
  wait_tray_icon || return
  if ! wait_until 120 eval 'grep -qs "RasHangUpA 5" "$S/ras-calls.txt"'; then
    fail "no RasHangUpA of the first connection"
    return
  fi
  set_control "conn 6 8192 0 Provedor | modem | Modem1"
  local again
  again=$(now)
  if ! wait_until 120 eval 'grep -qs "RasHangUpA 6" "$S/ras-calls.txt"'; then
    fail "the connection made again was never hung up: $(grep RasHangUpA "$S/ras-calls.txt" | paste -sd,)"
    return
  fi
  # Told first: at its first poll, then 60 s.
  expect_range "seconds from the connection made again to its hang-up" $(($(now) - again)) 50 100
  expect "the hang-ups, one each" "rasapi32 RasHangUpA 5;rasapi32 RasHangUpA 6" \
    "$(grep RasHangUpA "$S/ras-calls.txt" | paste -sd';')"
  expect_no_box "no error box"
}

hang_up_at_the_limit() {
  local session
  past_the_limit
  set_control "conn 5 8192 0 Provedor | modem | Modem1"
  local log lines notice
  log=$(month_log)
  [ "$(key_at "$session")" = "$(date +%Y%m)" ] && lines=2 || lines=0
  notice="Limite mensal atingido: a conex\\xE3o ser\\xE1 encerrada em 60 segundos. Para mant\\xEA-la neste ciclo, escolha \"Manter conex\\xE3o\" no menu do \\xEDcone."

  start_program || return
  wait_tray_icon || return
  wait_for 40 "the connect line" has_lines "$log" $((lines + 1)) || return
  if ! wait_until 20 eval '[ "$(balloon_text)" = "$notice" ]'; then
    fail "no notice of the hang-up: $(balloon_text)"
    return
  fi
  local told hung
  told=$(now)
  screenshot hang-up-notice
  expect "no hang-up while the countdown runs" "" "$(grep RasHangUpA "$S/ras-calls.txt")"
  if ! wait_until 90 eval 'grep -q "RasHangUpA" "$S/ras-calls.txt"'; then
    fail "no RasHangUpA within 90 s of the notice"
    return
  fi
  hung=$(now)
  expect_range "seconds from the notice to the hang-up" $((hung - told)) 50 80
  expect "the hang-up the test library recorded" "rasapi32 RasHangUpA 5" "$(grep RasHangUpA "$S/ras-calls.txt")"
  wait_for 40 "the disconnect line" has_lines "$log" $((lines + 2)) || return
  settle
  local c d before=""
  c=$(nth_stamp "$log" $((lines + 1)))
  d=$(nth_stamp "$log" $((lines + 2)))
  [ "$lines" = 2 ] && before="$(stamp_at "$session") - Conectado\\x0D\\x0A$(stamp_at $((session + 4200))) - Desconectado\\x0D\\x0A"
  expect "the month log's bytes" "$before$c - Conectado \"Provedor\"\\x0D\\x0A$d - Desconectado\\x0D\\x0A" "$(esc_file "$log")"
  expect_range "seconds from the hang-up to the disconnect line" $(($(epoch_of "$d") - hung)) -1 17
  # Never twice in the cycle for a connection that stays down.
  wait_polls 2 || return
  expect "hang-ups in all" "1" "$(grep -c RasHangUpA "$S/ras-calls.txt")"
  expect_no_box "no error box"
}

limit_box_connection_and_hang_up() {
  local key='HKCU\Software\Tovri\Linkhora' box="Limite mensal"
  set_control "conn 3 8192 0 Provedor B | modem | Modem1"
  start_program || return
  wait_tray_icon || return
  wait_polls 1 || return
  open_box_from_tray_menu 2 "$box" "Limite mensal..." || return
  expect "the hang-up's box, offered and clear" "Desconectar ao atingir o limite" "$(text_of "$box" CaixaDesconectar)"
  mouse_click "$box" name:CaixaDesconectar || return
  # The connection up now is among the choices, after "Todas".
  mouse_click "$box" name:ComboConexao || return
  xdotool key --delay 80 Down Return
  screenshot limit-box-connections "$box"
  mouse_click "$box" name:BotaoOK || return
  probe gone "$box" 5 >/dev/null || fail "the box stayed after OK"
  local value
  expect_soon 5 "the hang-up saved" "1" eval "reg query '$key' /v DesconectarLimite | awk '\$1 == \"DesconectarLimite\" { printf \"%d\", \$3 }'"
  value=$(reg query "$key" /v ConexaoLimite | awk '$1 == "ConexaoLimite" { $1 = ""; $2 = ""; sub(/^  */, ""); print }')
  expect "the connection that counts" "Provedor B" "$value"
  expect_no_box "no error box"
}
