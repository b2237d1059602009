# Log files the program cannot read or write: a month log held open by
# another program or taken by a directory at start, the month log and marker
# held during a session, the month log held for a minute.

SCENARIOS+=(
  "held_log_at_start|unreadable month log (held open elsewhere): one error box at start|25"
  "directory_as_month_log|month log name taken by a directory: one error box at start|15"
  "held_log_and_marker_during_session|log files unwritable during a session, then writable again|85"
  "held_log_during_session|the month log held open for a minute during a connection: heartbeat goes on, one box, every line once|120"
  "held_log_at_start_while_connected|the month log held from before the start, a connection up and a limit set: one box from the start on|60"
  "unstamped_log_with_a_limit|a month log whose lines carry no stamp, a limit set: one box at start naming the file and line, none at the session's end|75"
)

# An error box at start: one, with a stop icon; the program runs on and the
# totals keep their design captions.
unreadable_log_start() {  # what
  dismiss_box "$1" 15 || return
  [[ "$BOX_TEXT" == *. ]] || fail "the error box's text does not end with a full stop: $BOX_TEXT"
  expect_no_box "a second error box at start" 5
  program_running || {
    fail "the program ended after the error box"
    return 1
  }
  wait_tray_icon
  expect "the totals labels after the failed start" "$DESIGN_TOTALS" "$(totals)"
}
held_log_at_start() {
  local log prev
  log=$(month_log)
  prev="$LOG/Linkhora 200401.tvx"
  write_log "$log" "1 10:00:00 C" "1 11:00:00 D"
  printf '05/01/2004 21:00:00 - Conectado\r\n' >"$prev"
  printf '05/01/2004 21:07:33 - 200401\r\n' >"$LOG/$MARKER"
  reg add "$RUNKEY" /v "Tovri Linkhora" /d '"C:\Linkhora\linkhora.exe"' /f >/dev/null
  (cd "$LOG" && "$WINE" "$PROBE" lock "$(basename "$log")" 120 "$S/unlock" >"$S/lock.out" 2>&1) &
  wait_until 10 grep -qs '^locked' "$S/lock.out" || {
    fail "probe could not hold the month log open: $(cat "$S/lock.out")"
    return
  }
  start_program || return
  probe box Linkhora 15 >/dev/null && screenshot error-box
  unreadable_log_start "the month log held open by another program" || return
  touch "$S/unlock"
  # The failed totals skip nothing: the captions and the recovery run, the box comes after them.
  expect "the start-with-Windows button after the failed start (registered)" "N\\xE3o inicializar" "$(text_of FLinkhora RxSpeedButton1)"
  expect "the marker (recovered all the same)" "<no file>" "$(esc_file "$LOG/$MARKER")"
  expect "the previous month's log (recovered all the same)" \
    "05/01/2004 21:00:00 - Conectado\\x0D\\x0A05/01/2004 21:07:33 - Desconectado\\x0D\\x0A" "$(esc_file "$prev")"
  wait_polls 1 || return
  expect_no_box "no error box at the first poll" 2
  program_running || fail "the program is no longer running after the first poll"
}
directory_as_month_log() {
  mkdir "$(month_log)"
  start_program || return
  unreadable_log_start "a directory named as the month log" || return
  expect "the start-with-Windows button after the failed start" "Inicializar" "$(text_of FLinkhora RxSpeedButton1)"
}

held_log_and_marker_during_session() {
  set_control "conn 1 8192 0 Provedor"
  start_program || return
  wait_tray_icon || return
  local log s1 t1 s2 s3 s4 b1 b2 boxes=0
  wait_polls 1 || return
  if ! exists "$LOG/$MARKER"; then
    fail "no marker after the first poll with a connection listed"
    return
  fi
  t1=$(now)
  log=$(month_log)
  s1=$(nth_stamp "$log" 1)
  # Both files held open with no sharing: nobody can write, replace or delete them.
  (cd "$LOG" && "$WINE" "$PROBE" lock "$(basename "$log")" 120 "$S/unlock" >"$S/lock1.out" 2>&1) &
  (cd "$LOG" && "$WINE" "$PROBE" lock "$MARKER" 120 "$S/unlock" >"$S/lock2.out" 2>&1) &
  wait_until 10 eval 'grep -qs "^locked" "$S/lock1.out" && grep -qs "^locked" "$S/lock2.out"' || {
    fail "probe could not hold the files open: $(cat "$S"/lock*.out)"
    return
  }
  step "month log and marker held open"
  # Poll 2: the heartbeat cannot replace the marker.
  dismiss_box "the heartbeat with the marker held open" 20 && {
    b1=$BOX_TIME
    boxes=$((boxes + 1))
    step "box 1: $BOX_TEXT"
  }
  set_control ""
  # Poll 3: the disconnect line cannot be appended; it is owed. The fault
  # lasts, so no second box.
  wait_until 20 eval '[[ "$(text_at FLinkhora 2 247)" == " Desconectado em"* || "$(text_at FLinkhora 2 247)" == "Desconectado em"* ]]' ||
    fail "the poll with the files held open did not see the disconnect within 20 s: $(text_at FLinkhora 2 247)"
  b2=$(now)
  expect_no_box "a second box while the fault lasts" 3
  expect_log "the month log while held open" "$log" "C:$s1"
  touch "$S/unlock"
  wait_for 10 "probe releasing the files" eval 'grep -qs "^released" "$S/lock1.out" && grep -qs "^released" "$S/lock2.out"' || return
  step "files released"
  set_control "conn 1 8192 0 Provedor"
  # Poll 4: the owed disconnect line, then a new session.
  if ! wait_until 20 has_lines "$log" 3; then
    fail "after the files came back, the owed line and the new session were not written within 20 s"$'\n'"    found: $(esc_file "$log")"
    expect_no_box "error boxes after the files came back"
    return
  fi
  settle
  set_control ""
  # Poll 5: the new session closes.
  wait_until 20 has_lines "$log" 4 || fail "the second session was not closed within 20 s"
  settle
  s2=$(nth_stamp "$log" 2)
  s3=$(nth_stamp "$log" 3)
  s4=$(nth_stamp "$log" 4)
  expect_log "the month log after the files came back (every line once, in order)" "$log" "C:$s1" "D:$s2" "C:$s3" "D:$s4"
  expect_range "seconds from the connect line to the owed disconnect line's stamp (the failed poll, two polls later)" "$(stamp_gap "$s1" "$s2")" 29 32
  expect_range "seconds from the connect line to the new session (four polls)" "$(stamp_gap "$s1" "$s3")" 44 47
  expect_range "seconds from the connect line to the last disconnect (five polls)" "$(stamp_gap "$s1" "$s4")" 59 62
  wait_until 2 missing "$LOG/$MARKER" || fail "the marker is still there after the last disconnect"$'\n'"    found: $(esc_file "$LOG/$MARKER")"
  expect "error boxes" 1 "$boxes"
  expect_no_box "no more error boxes" 3
  expect "files in the log directory" "Linkhora $(key_of "$s1").tvx|Linkhora.lck|ras-control.txt" "$(LC_ALL=C ls "$LOG" | paste -sd'|')"
}

held_log_during_session() {
  local log t0 t1 s1 s2 beat beats="" most=0 n end
  log=$(month_log)
  write_log "$log" "1 10:00:00 C" "1 11:00:00 D"
  start_program || return
  wait_tray_icon || return
  (cd "$LOG" && "$WINE" "$PROBE" lock "$(basename "$log")" 150 "$S/unlock" >"$S/lock.out" 2>&1) &
  wait_until 10 grep -qs '^locked' "$S/lock.out" || {
    fail "probe could not hold the month log open: $(cat "$S/lock.out")"
    return
  }
  step "month log held open"
  t0=$(now)
  set_control "conn 1 8192 0 Provedor"
  # About a minute: the box is left open; the heartbeat must go on.
  end=$((t0 + 62))
  while [ "$(now)" -lt "$end" ]; do
    n=$(open_boxes)
    [ "$n" -gt "$most" ] && most=$n
    beat=$(nth_stamp "$LOG/$MARKER" 1 2>/dev/null)
    [ -n "$beat" ] && [[ "$beats" != *"$beat"* ]] && beats+="$beat|"
    sleep 1
  done
  step "heartbeats while held: $beats"
  expect "error boxes open at once, at most" 1 "$most"
  expect_range "distinct heartbeats while the log was held (about four polls)" \
    "$(tr '|' '\n' <<<"${beats%|}" | grep -c .)" 3 5
  expect "the month log while held open" "$(log_bytes "C:$(nth_stamp "$log" 1)" "D:$(nth_stamp "$log" 2)")" "$(esc_file "$log")"
  touch "$S/unlock"
  wait_until 5 grep -qs '^released' "$S/lock.out"
  step "month log released"
  if ! wait_until 20 has_lines "$log" 3; then
    fail "the owed connect line was not written within 20 s of the release"$'\n'"    found: $(esc_file "$log")"
    return
  fi
  t1=$(now)
  set_control ""
  wait_until 20 has_lines "$log" 4 || fail "no disconnect line within 20 s"
  wait_until 5 missing "$LOG/$MARKER" || fail "the marker stayed after the disconnect"$'\n'"    found: $(esc_file "$LOG/$MARKER")"
  settle
  s1=$(nth_stamp "$log" 3)
  s2=$(nth_stamp "$log" 4)
  expect_stamp "the connect line's stamp (the poll that saw the connection, while held)" "$s1" "$t0" $((t0 + 16))
  expect_log "the month log after the release (each line once, in order)" "$log" \
    "C:$(nth_stamp "$log" 1)" "D:$(nth_stamp "$log" 2)" "C:$s1" "D:$s2"
  expect_range "seconds the session lasted (from before the release to after it)" "$(stamp_gap "$s1" "$s2")" \
    $((t1 - t0 - 16)) $((t1 - t0 + 35))
  [ "$most" -ge 1 ] && dismiss_box "the box of the held log" 5 && step "box text: $BOX_TEXT"
  [[ "${BOX_TEXT:-}" == *"Linkhora $(key_of "$s1").tvx"* ]] ||
    fail "the error box does not name the month log"$'\n'"    found: ${BOX_TEXT:-}"
  expect_no_box "no box after the fault has cleared" 2
}

held_log_at_start_while_connected() {
  local log
  log=$(month_log)
  write_log "$log" "1 10:00:00 C" "1 11:00:00 D"
  reg add 'HKCU\Software\Tovri\Linkhora' /v LimiteHoras /t REG_DWORD /d 40 /f >/dev/null
  set_control "conn 1 8192 0 Provedor"
  (cd "$LOG" && "$WINE" "$PROBE" lock "$(basename "$log")" 120 "$S/unlock" >"$S/lock.out" 2>&1) &
  wait_until 10 grep -qs '^locked' "$S/lock.out" || {
    fail "probe could not hold the month log open: $(cat "$S/lock.out")"
    return
  }
  start_program || return
  dismiss_box "the month log held from before the start" 15 || return
  [[ "$BOX_TEXT" == *"Linkhora $(date +%Y%m).tvx"* ]] || fail "the box at start does not name the month log: $BOX_TEXT"
  # The first polls cannot write the connect line: the same fault, no box.
  wait_polls 2 || return
  expect_no_box "a second box while the log is held" 3
  touch "$S/unlock"
  wait_for 10 "probe releasing the month log" grep -qs '^released' "$S/lock.out" || return
  wait_for 20 "the owed connect line" has_lines "$log" 3 || return
  expect_no_box "a box once the log is free" 2
}

unstamped_log_with_a_limit() {
  local log
  log=$(month_log)
  printf ' - Conectado\r\n - Desconectado\r\n' >"$log"
  reg add 'HKCU\Software\Tovri\Linkhora' /v LimiteHoras /t REG_DWORD /d 40 /f >/dev/null
  set_control "conn 1 8192 0 Provedor"
  start_program || return
  dismiss_box "a month log without stamps" 15 || return
  expect "the box at start: the file, the line, the stamp" \
    "Linkhora $(date +%Y%m).tvx, linha 1: ' - Conectado' is not a valid date and time." "$BOX_TEXT"
  expect_no_box "a second box at start" 3
  wait_for 20 "the connect line" has_lines "$log" 3 || return
  set_control ""
  # The session's end reads the totals again: the same fault, no box.
  wait_for 20 "the disconnect line" has_lines "$log" 4 || return
  expect_no_box "a box at the session's end" 3
  wait_polls $(($(poll_count) + 1)) || return
  expect_no_box "a box at the poll after" 2
}
