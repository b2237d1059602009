# The connection log under lasting faults (sourced by run.sh): a month log
# held open by another program for a minute, two copies in one folder, a
# log saved without its last line break, a crash while a start's recovery
# is still owed.

SCENARIOS+=(
  "s12a|the month log held open for a minute during a connection: heartbeat goes on, one box, every line once|120"
  "s12b|two copies started in one folder with a connection listed: one runs, each line once|75"
  "s12c|a log saved without its last line break: the watcher's and the recovery's lines on lines of their own|80"
  "s12d|a crashed session's marker and the log held at start, a new session, a second crash: both sessions whole|90"
)

# Error boxes of the program open now.
open_boxes() { probe windows | awk -F'\t' '$3 == "class=#32770" && $8 == "text=Linkhora"' | grep -c .; }
app_windows() { probe windows all | grep -c $'\tclass=TApplication\t'; }

s12a() {
  local log t0 t1 s1 s2 beat beats="" most=0 n end
  log=$(month_log)
  write_log "$log" "1 10:00:00 C" "1 11:00:00 D"
  start_program || return
  wait_tray_icon || return
  (cd "$LOG" && "$WINE64" "$PROBE" lock "$(basename "$log")" 150 "$S/unlock" >"$S/lock.out" 2>&1) &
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
  sleep 0.3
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

s12b() {
  local log s1 s2
  set_control "conn 1 8192 0 Provedor"
  start_program || return
  wait_tray_icon || return
  # The second copy, in the same folder.
  ( (cd "$LOG" && exec "$WINE64" "$BIN/linkhora.exe" >>"$S/program2.out" 2>&1) &)
  step "second copy started"
  probe wait FLinkhora 20 visible >/dev/null || fail "the first copy's main window did not come up within 20 s"
  wait_until 20 eval '[ "$(app_windows)" -eq 1 ]' || fail "two copies still run 20 s after the second started"
  screenshot s12b-first-copy-shown FLinkhora
  log=$(month_log)
  wait_until 35 has_lines "$log" 1 || {
    fail "no connect line within 35 s"
    return
  }
  set_control ""
  wait_until 35 has_lines "$log" 2 || fail "no disconnect line within 35 s"
  wait_until 5 missing "$LOG/$MARKER" || fail "the marker stayed after the disconnect"
  # One more poll: a second copy would add its lines now.
  wait_polls $(($(poll_count) + 1)) || return
  s1=$(nth_stamp "$log" 1)
  s2=$(nth_stamp "$log" 2)
  expect_log "the month log of two copies in one folder (each line once)" "$log" "C:$s1" "D:$s2"
  expect "copies running" 1 "$(app_windows)"
  expect_no_box "no error box"
}

s12c() {
  local log t0 s1 m
  log=$(month_log)
  write_log "$log" "1 10:00:00 C" "1 11:00:00 D"
  truncate -s -2 "$log"  # saved without its last line break
  start_program || return
  wait_tray_icon || return
  t0=$(now)
  set_control "conn 1 8192 0 Provedor"
  if ! wait_until 35 has_lines "$log" 3; then
    fail "no connect line within 35 s"$'\n'"    found: $(esc_file "$log")"
    return
  fi
  sleep 0.3
  s1=$(nth_stamp "$log" 3)
  expect_stamp "the connect line's stamp" "$s1" "$t0" $((t0 + 32))
  expect_log "the watcher's line after a log without its last line break" "$log" \
    "C:$(nth_stamp "$log" 1)" "D:$(nth_stamp "$log" 2)" "C:$s1"
  # Killed during the session; the log loses its last line break again.
  wait_until 20 eval '[ "$(nth_stamp "$LOG/$MARKER" 1)" != "$s1" ]'
  kill_program
  wait_until 10 program_gone || fail "the program's windows stayed after SIGKILL"
  m=$(nth_stamp "$LOG/$MARKER" 1)  # the last heartbeat, read once nothing can poll any more
  set_control ""
  truncate -s -2 "$log"
  start_program || return
  wait_until 10 missing "$LOG/$MARKER" || fail "the marker stayed after the start"
  sleep 0.3
  expect_log "the recovery's line after a log without its last line break" "$log" \
    "C:$(nth_stamp "$log" 1)" "D:$(nth_stamp "$log" 2)" "C:$s1" "D:$m"
  probe click FLinkhora name:RxSpeedButton6 >>"$S/steps.log"
  expect_soon 10 "totals count the recovered session" \
    "$(expected_totals $((3600 + $(stamp_gap "$s1" "$m"))))" totals
  expect_no_box "no error box"
}

s12d() {
  local log y m c0 b0 k s1 beat
  log=$(month_log)
  y=$(date +%Y)
  m=$(date +%m)
  c0="01$DS$m$DS$y 10${TS}00${TS}00"
  b0="01$DS$m$DS$y 10${TS}30${TS}00"
  k=$(key_of "$c0")
  # A session cut off by a crash: its connect line, and its marker.
  write_log "$log" "1 10:00:00 C"
  printf '%s - %s\r\n%s - %s\r\n' "$b0" "$k" "$c0" "$k" >"$LOG/$MARKER"
  (cd "$LOG" && "$WINE64" "$PROBE" lock "$(basename "$log")" 150 "$S/unlock" >"$S/lock.out" 2>&1) &
  wait_until 10 grep -qs '^locked' "$S/lock.out" || {
    fail "probe could not hold the month log open: $(cat "$S/lock.out")"
    return
  }
  step "month log held open"
  start_program || return
  dismiss_box "the recovery with the month log held" 15 || return
  wait_tray_icon || return
  set_control "conn 1 8192 0 Provedor"
  # The new session's marker carries the crashed session's close.
  if ! wait_until 35 grep -qsF "$b0 - $k $c0 - $k" "$LOG/$MARKER"; then
    fail "the new session's marker does not carry the crashed session"$'\n'"    found: $(esc_file "$LOG/$MARKER")"
    return
  fi
  s1=$(nth_stamp "$LOG/$MARKER" 2)
  step "marker: $(esc_file "$LOG/$MARKER")"
  expect "error boxes open while the log stays held" 0 "$(open_boxes)"
  expect_log "the month log while held" "$log" "C:$c0"
  kill_program
  wait_until 10 program_gone || fail "the program's windows stayed after SIGKILL"
  beat=$(nth_stamp "$LOG/$MARKER" 1)
  set_control ""
  touch "$S/unlock"
  wait_until 5 grep -qs '^released' "$S/lock.out"
  step "month log released"
  start_program || return
  wait_until 10 missing "$LOG/$MARKER" || fail "the marker stayed after the start"$'\n'"    found: $(esc_file "$LOG/$MARKER")"
  sleep 0.3
  expect_log "both sessions, each line once, in order" "$log" "C:$c0" "D:$b0" "C:$s1" "D:$beat"
  expect_no_box "no error box after the start" 2
}
