# What a start does with what an earlier run left: the marker of a killed
# session, a marker with garbage or of a closed session, a log saved without
# its last line break, a crashed session's marker with the log held; a
# session killed after its clock went back (libfaketime for the program
# alone), and a held marker's close under a clock set back.

SPARE="Linkhora Conectado 2.tvx"

SCENARIOS+=(
  "killed_session_closed_at_start|killed during a session: the next start closes it|75"
  "garbage_and_closed_markers|a marker file with garbage, a marker of a closed session|30"
  "log_without_last_line_break|a log saved without its last line break: the watcher's and the recovery's lines on lines of their own|80"
  "crash_with_log_held_at_start|a crashed session's marker and the log held at start, a new session, a second crash: both sessions whole|90"
  "held_marker_past_the_give_up|a crashed session's marker held for three minutes while a session comes and goes: the close goes in its place|220"
  "both_markers_held|the marker and the spare of two crashed runs held while a session comes and goes, then one while held: one box for it, its heartbeat in the marker once free|300"
  "clock_set_back_then_killed|the clock set back 50 s after the connect line (under what reads as a jump), a heartbeat, kill -9: the next start closes the session at its connect stamp, no box|90"
  "summer_time_ends_then_killed|the end of summer time during a session (Europe/Berlin), kill -9: the session split at the turn, the next start closes the second, no box|110"
  "both_markers_held_at_exit|the marker and the spare of two crashed runs held through a session and the program closed with both still held: the session closed at its last heartbeat, the box in Portuguese naming the spare, and the next start closing the crashed runs in their places|300"
  "held_marker_and_the_clock_set_back|a crashed session's marker held while a session comes and goes under a clock set back: the close goes after its own connect line|230"
)

# The session the program was killed in after its clock moved back: its
# heartbeats read earlier than its connect line, and the next start closes
# it at that line's own stamp, a session of no time, never one that ends
# before it begins.
killed_after_the_clock_went_back() {  # log s1: the session's log and connect stamp
  local log=$1 s1=$2 m
  kill_program
  step "killed the program (SIGKILL)"
  wait_until 10 program_gone || fail "the program's windows stayed after SIGKILL"
  m=$(nth_stamp "$LOG/$MARKER" 1)
  expect "the marker's connect stamp" "$s1" "$(nth_stamp "$LOG/$MARKER" 2)"
  expect "the last heartbeat reads earlier than the connect line" "yes" "$([[ "${m:6:4}${m:3:2}${m:0:2}${m:11}" < "${s1:6:4}${s1:3:2}${s1:0:2}${s1:11}" ]] && echo yes || echo "no: $m")"
  set_control ""
  start_program || return
  wait_until 10 missing "$LOG/$MARKER" || fail "the marker stayed after the start"$'\n'"    found: $(esc_file "$LOG/$MARKER")"
  settle
  expect_log "the session closed at its own connect stamp" "$log" "C:$s1" "D:$s1"
  expect_no_box "no box for a clock that moved" 2
}

clock_set_back_then_killed() {
  local s1 log p
  start_session_three_hours_back || return
  expect_log "the connect line" "$log" "C:$s1"
  # A time sync right after dialling in, the clock back 50 s: under what the
  # running program takes for a jump, so the session goes on.
  move_clock -50
  p=$(poll_count)
  wait_polls $((p + 1)) || return
  expect_range "seconds from the connect line to the heartbeat" "$(stamp_gap "$s1" "$(nth_stamp "$LOG/$MARKER" 1)")" -50 -30
  killed_after_the_clock_went_back "$log" "$s1"
}

# 25/10/2026 in Berlin: at 03:00 summer time the clock reads 02:00 again.
summer_time_ends_then_killed() {
  local turn t1 s1 log p
  turn=$(date -u -d '2026-10-25 01:00:00' +%s)
  start_with_faketime $((turn - 600)) TZ=Europe/Berlin || return
  wait_tray_icon || return
  wait_until 60 eval '[ "$(poll_count)" -ge 1 ]' || {
    fail "no poll within 60 s"
    return
  }
  t1=$(now)
  # The next poll, 15 s after the first, sees the link 10 s before the turn.
  set_clock $((turn - 10 - (t1 + 15 - $(now))))
  set_control "conn 1 8192 0"
  p=$(poll_count)
  wait_polls $((p + 1)) || return
  wait_for 10 "the marker after the connect" exists "$LOG/$MARKER" || return
  s1=$(nth_stamp "$LOG/$MARKER" 2)
  expect "the connect line's hour, before the turn" "25${DS}10${DS}2026 02${TS}59" "${s1:0:16}"
  log="$LOG/Linkhora 202610.tvx"
  wait_polls $((p + 4)) || return
  # The running program saw the clock go back an hour: the first session
  # closed at its last heartbeat before the turn, a new one from the poll after.
  local b1 c2 m
  b1=$(nth_stamp "$log" 2)
  c2=$(nth_stamp "$log" 3)
  expect "the first session's close, before the turn" "25${DS}10${DS}2026 02${TS}59" "${b1:0:16}"
  expect "the second session's connect, after the turn" "25${DS}10${DS}2026 02${TS}0" "${c2:0:15}"
  kill_program
  step "killed the program (SIGKILL)"
  wait_until 10 program_gone || fail "the program's windows stayed after SIGKILL"
  m=$(nth_stamp "$LOG/$MARKER" 1)
  expect "the marker's connect stamp: the second session's" "$c2" "$(nth_stamp "$LOG/$MARKER" 2)"
  set_control ""
  start_program || return
  wait_until 10 missing "$LOG/$MARKER" || fail "the marker stayed after the start"$'\n'"    found: $(esc_file "$LOG/$MARKER")"
  settle
  expect_log "two sessions, the second closed at its last heartbeat" "$log" "C:$s1" "D:$b1" "C:$c2" "D:$m"
  expect_no_box "no box for a clock that moved" 2
}

killed_session_closed_at_start() {
  set_control "conn 1 8192 0"
  start_program || return
  wait_tray_icon || return
  local log s1 m t0
  wait_polls 1 || return
  if ! exists "$LOG/$MARKER"; then
    fail "no marker after the first poll with a connection listed"
    return
  fi
  log=$(month_log)
  s1=$(nth_stamp "$log" 1)
  # Three more heartbeats, so the session counts at least a minute.
  if ! wait_until 90 eval 'm=$(nth_stamp "$LOG/$MARKER" 1); [ "$(stamp_gap "$s1" "$m")" != unreadable ] && [ "$(stamp_gap "$s1" "$m")" -ge 44 ]'; then
    fail "the marker did not reach the third heartbeat after the connect line within 90 s"$'\n'"    found: $(esc_file "$LOG/$MARKER")"
    return
  fi
  kill_program
  step "killed the program (SIGKILL)"
  wait_until 10 program_gone || fail "the program's windows stayed after SIGKILL"
  # The last heartbeat is the one on file once the program is gone: another
  # poll may have come between the wait above and the kill.
  m=$(nth_stamp "$LOG/$MARKER" 1)
  expect_range "seconds from the connect line to the last heartbeat" "$(stamp_gap "$s1" "$m")" 44 600
  expect_log "the month log after the kill" "$log" "C:$s1"
  expect_marker "the marker after the kill" "$m"
  set_control ""
  start_program || return
  expect_log "the month log after the next start" "$log" "C:$s1" "D:$m"
  expect "the marker after the next start" "<no file>" "$(esc_file "$LOG/$MARKER")"
  expect "totals shown right after the start (without the recovered session)" "$(expected_totals 0)" "$(totals)"
  probe click FLinkhora name:RxSpeedButton6 >>"$S/steps.log"
  expect_soon 10 "totals after the left-arrow button" "$(expected_totals "$(stamp_gap "$s1" "$m")")" totals
  expect_no_box "no error box"
}

garbage_and_closed_markers() {
  local log
  log=$(month_log)
  write_log "$log" "1 10:00:00 C" "1 11:00:00 D"
  printf '\xef\xbb\xbf\x00\x01\x02 marker? \xff\xfe\x1a\r-- 2004\x00\x81\r\r\n\x00\x00\x00%.0s' 1 2 3 4 5 6 >"$LOG/$MARKER"
  cp "$LOG/$MARKER" "$S/marker.orig"
  local before
  before=$(esc_file "$log")
  start_program || return
  wait_tray_icon || return
  expect_no_box "no error box for a marker with garbage" 2
  expect "the month log after a start with a garbage marker" "$before" "$(esc_file "$log")"
  # A marker of no month names no log: it goes, and nothing is written.
  expect "the garbage marker after the start" "<no file>" "$(esc_file "$LOG/$MARKER")"
  expect "totals with a garbage marker" "$(expected_totals 3600)" "$(totals)"
  local t0 t1 s
  t0=$(now)
  set_control "conn 1 8192 0"
  if wait_until 45 has_lines "$log" 3; then
    t1=$(now)
    settle
    s=$(nth_stamp "$log" 3)
    expect_stamp "the connect line after the garbage marker" "$s" "$t0" "$t1"
    expect_marker "the marker rewritten over the garbage" "$(nth_stamp "$LOG/$MARKER" 1)"
  else
    fail "no session opened after a start with a garbage marker"$'\n'"    found: $(esc_file "$log")"
  fi
  kill_program
  wait_for 10 "the program's windows gone after SIGKILL" program_gone || return

  # A marker whose month log already ends with its disconnect line (stopped
  # between the two steps): nothing is added, the marker goes.
  rm -f "$LOG/ras-control.txt"
  local closed="$LOG/Linkhora 200401.tvx"
  printf '05/01/2004 21:00:00 - Conectado\r\n05/01/2004 21:07:33 - Desconectado\r\n' >"$closed"
  printf '05/01/2004 21:07:33 - 200401\r\n' >"$LOG/$MARKER"
  start_program || return
  expect "a closed session's month log after the start" \
    "05/01/2004 21:00:00 - Conectado\\x0D\\x0A05/01/2004 21:07:33 - Desconectado\\x0D\\x0A" "$(esc_file "$closed")"
  expect "the marker of a closed session after the start" "<no file>" "$(esc_file "$LOG/$MARKER")"
  expect_no_box "no error box"
}

log_without_last_line_break() {
  local log t0 s1 m
  log=$(month_log)
  write_log "$log" "1 10:00:00 C" "1 11:00:00 D"
  truncate -s -2 "$log"  # saved without its last line break
  start_program || return
  wait_tray_icon || return
  t0=$(now)
  set_control "conn 1 8192 0"
  if ! wait_until 35 has_lines "$log" 3; then
    fail "no connect line within 35 s"$'\n'"    found: $(esc_file "$log")"
    return
  fi
  settle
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
  settle
  expect_log "the recovery's line after a log without its last line break" "$log" \
    "C:$(nth_stamp "$log" 1)" "D:$(nth_stamp "$log" 2)" "C:$s1" "D:$m"
  probe click FLinkhora name:RxSpeedButton6 >>"$S/steps.log"
  expect_soon 10 "totals count the recovered session" \
    "$(expected_totals $((3600 + $(stamp_gap "$s1" "$m"))))" totals
  expect_no_box "no error box"
}

crash_with_log_held_at_start() {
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
  (cd "$LOG" && "$WINE" "$PROBE" lock "$(basename "$log")" 150 "$S/unlock" >"$S/lock.out" 2>&1) &
  wait_until 10 grep -qs '^locked' "$S/lock.out" || {
    fail "probe could not hold the month log open: $(cat "$S/lock.out")"
    return
  }
  step "month log held open"
  start_program || return
  dismiss_box "the recovery with the month log held" 15 || return
  wait_tray_icon || return
  set_control "conn 1 8192 0"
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
  settle
  expect_log "both sessions, each line once, in order" "$log" "C:$c0" "D:$b0" "C:$s1" "D:$beat"
  expect_no_box "no error box after the start" 2
}

# A crashed session's marker held (a backup program) for longer than the
# polls wait for it, while a later session comes and goes: the later lines
# go on file first, and once the marker can be read its session's close goes
# in its place, after its own connect line and before the later session.
# With a clock (epoch) the program starts under it, set back before the
# held heartbeat, so the later session's stamps read earlier than it. With
# "spare", a spare marker of an earlier crashed run is held too: a session
# after the lines stopped waiting has no marker to go to, one box tells it,
# and its next heartbeat after the hold goes into the marker.
held_marker_while_a_session_comes_and_goes() {  # [epoch] [spare]
  local log y m c0 b0 k s1 s2 c2 b2 s3 s4 spare=${2:-} earlier
  y=$(date +%Y)
  m=$(date +%m)
  log="$LOG/Linkhora $y$m.tvx"
  c0="01$DS$m$DS$y 10${TS}00${TS}00"
  b0="01$DS$m$DS$y 10${TS}30${TS}15"
  k=$(key_of "$c0")
  if [ -n "$spare" ]; then
    c2="01$DS$m$DS$y 10${TS}40${TS}00"
    b2="01$DS$m$DS$y 10${TS}50${TS}15"
    write_log "$log" "1 10:00:00 C" "1 10:40:00 C"
    printf '%s - %s\r\n%s - %s\r\n' "$b2" "$k" "$c2" "$k" >"$LOG/$SPARE"
    earlier=("C:$c0" "C:$c2")
  else
    write_log "$log" "1 10:00:00 C"
    earlier=("C:$c0")
  fi
  printf '%s - %s\r\n%s - %s\r\n' "$b0" "$k" "$c0" "$k" >"$LOG/$MARKER"
  (cd "$LOG" && "$WINE" "$PROBE" lock "$MARKER" 400 "$S/unlock" >"$S/lock.out" 2>&1) &
  [ -z "$spare" ] || (cd "$LOG" && "$WINE" "$PROBE" lock "$SPARE" 400 "$S/unlock" >"$S/lock2.out" 2>&1) &
  wait_until 10 grep -qs '^locked' "$S/lock.out" || {
    fail "probe could not hold the marker open: $(cat "$S/lock.out")"
    return
  }
  [ -z "$spare" ] || wait_until 10 grep -qs '^locked' "$S/lock2.out" || {
    fail "probe could not hold the spare marker open: $(cat "$S/lock2.out")"
    return
  }
  step "marker held open${spare:+, and the spare}"
  if [ -n "${1:-}" ]; then
    start_with_faketime "$1" || return
  else
    start_program || return
  fi
  dismiss_box "the marker held at start" 15 || return
  wait_tray_icon || return
  set_control "conn 1 8192 0"
  wait_polls 2 || return
  set_control ""
  wait_polls 4 || return
  # After eight polls the later lines no longer wait for the marker.
  wait_until 180 has_lines "$log" $((${#earlier[@]} + 2)) || {
    fail "the later session's lines did not go on file while the marker was held"$'\n'"    found: $(esc_file "$log")"
    return
  }
  s1=$(nth_stamp "$log" $((${#earlier[@]} + 1)))
  s2=$(nth_stamp "$log" $((${#earlier[@]} + 2)))
  [ -z "${1:-}" ] ||
    expect_range "the later session's connect line, seconds before the held heartbeat" "$(stamp_gap "$s1" "$b0")" 1 1800
  expect_log "the later session on file while the marker is held" "$log" "${earlier[@]}" "C:$s1" "D:$s2"
  expect "the held marker, untouched" "$b0 - $k\x0D\x0A$c0 - $k\x0D\x0A" "$(esc_file "$LOG/$MARKER")"
  if [ -n "$spare" ]; then
    expect "the held spare, untouched" "$b2 - $k\x0D\x0A$c2 - $k\x0D\x0A" "$(esc_file "$LOG/$SPARE")"
    set_control "conn 1 8192 0"
    dismiss_box "a session with both markers held" 60 || return
    [[ "$BOX_TEXT" == *"$SPARE"* ]] || fail "the box does not name the spare marker: $BOX_TEXT"
    expect_no_box "a second box while both stay held" 20
    s3=$(nth_stamp "$log" $((${#earlier[@]} + 3)))
  fi
  touch "$S/unlock"
  wait_until 5 grep -qs '^released' "$S/lock.out"
  [ -z "$spare" ] || wait_until 5 grep -qs '^released' "$S/lock2.out"
  step "marker released${spare:+, and the spare}"
  if [ -n "$spare" ]; then
    wait_until 40 eval '[ "$(nth_stamp "$LOG/$MARKER" 2)" = "$s3" ]' ||
      fail "the running session's heartbeat did not go into the marker after the release"$'\n'"    found: $(esc_file "$LOG/$MARKER")"
    set_control ""
  fi
  wait_until 40 missing "$LOG/$MARKER" || fail "the marker stayed after it was released"$'\n'"    found: $(esc_file "$LOG/$MARKER")"
  settle
  if [ -n "$spare" ]; then
    s4=$(nth_stamp "$log" 8)
    expect_log "both crashed sessions closed in their places, then this run's two" "$log" \
      "C:$c0" "D:$b0" "C:$c2" "D:$b2" "C:$s1" "D:$s2" "C:$s3" "D:$s4"
    wait_for 5 "the spare gone" missing "$LOG/$SPARE"
  else
    expect_log "the crashed session closed in its place, after its own connect line" "$log" "C:$c0" "D:$b0" "C:$s1" "D:$s2"
  fi
  expect_no_box "no error box after the release" 2
}

held_marker_past_the_give_up() { held_marker_while_a_session_comes_and_goes; }
both_markers_held() { held_marker_while_a_session_comes_and_goes "" spare; }
held_marker_and_the_clock_set_back() {
  held_marker_while_a_session_comes_and_goes "$(date -d "$(date +%Y-%m)-01 10:05:00" +%s)"
}

# Both markers held (a backup program) through a session, and the program
# closed while they still are: nowhere took a heartbeat, and the exit closes
# the session at its last poll, as a later start would. Once they are free,
# the next start closes the two crashed runs in their places, with no box.
both_markers_held_at_exit() {
  local log y m c0 b0 c2 b2 k s1 s2 after first
  y=$(date +%Y)
  m=$(date +%m)
  log="$LOG/Linkhora $y$m.tvx"
  c0="01$DS$m$DS$y 10${TS}00${TS}00"
  b0="01$DS$m$DS$y 10${TS}30${TS}15"
  c2="01$DS$m$DS$y 10${TS}40${TS}00"
  b2="01$DS$m$DS$y 10${TS}50${TS}15"
  k=$(key_of "$c0")
  write_log "$log" "1 10:00:00 C" "1 10:40:00 C"
  printf '%s - %s\r\n%s - %s\r\n' "$b0" "$k" "$c0" "$k" >"$LOG/$MARKER"
  printf '%s - %s\r\n%s - %s\r\n' "$b2" "$k" "$c2" "$k" >"$LOG/$SPARE"
  (cd "$LOG" && "$WINE" "$PROBE" lock "$MARKER" 400 "$S/unlock" >"$S/lock.out" 2>&1) &
  (cd "$LOG" && "$WINE" "$PROBE" lock "$SPARE" 400 "$S/unlock" >"$S/lock2.out" 2>&1) &
  wait_until 10 grep -qs '^locked' "$S/lock.out" && wait_until 10 grep -qs '^locked' "$S/lock2.out" || {
    fail "probe could not hold both markers open: $(cat "$S/lock.out" "$S/lock2.out")"
    return
  }
  step "marker and spare held open"
  start_program || return
  dismiss_box "the marker held at start" 15 || return
  wait_tray_icon || return
  # Past the polls the lines wait for the marker (eight), then a session.
  wait_polls 10 200 || return
  set_control "conn 1 8192 0"
  dismiss_box "a session with both markers held" 60 || return
  first=${BOX_TEXT%%\\x0A*}
  expect "the box's first line" "N\\xE3o foi poss\\xEDvel acessar o arquivo $SPARE (erro 32)." "$first"
  [ "$first" != "$BOX_TEXT" ] && [ -n "${BOX_TEXT#*\\x0A}" ] || fail "no system's words under the first line: $BOX_TEXT"
  wait_until 30 has_lines "$log" 3 || {
    fail "the session's connect line did not go on file"$'\n'"    found: $(esc_file "$log")"
    return
  }
  s1=$(nth_stamp "$log" 3)
  wait_polls $(($(poll_count) + 2)) || return
  expect_no_box "a second box while both stay held" 0
  show_main_window || return
  mouse_click FLinkhora Fechar
  wait_until 20 program_gone || {
    fail "Fechar did not end the program"
    return
  }
  after=$(now)
  step "closed with both markers held"
  expect_log "the session closed at the exit" "$log" "C:$c0" "C:$c2" "C:$s1" "D:$(nth_stamp "$log" 4)"
  s2=$(nth_stamp "$log" 4)
  # Its last poll: after its connect line, no later than the exit.
  expect_range "the close after the connect line (s)" "$(stamp_gap "$s1" "$s2")" 15 120
  expect_range "the close before the exit (s)" $((after - $(epoch_of "$s2"))) 0 60
  expect "the held marker, untouched" "$b0 - $k\x0D\x0A$c0 - $k\x0D\x0A" "$(esc_file "$LOG/$MARKER")"
  expect "the held spare, untouched" "$b2 - $k\x0D\x0A$c2 - $k\x0D\x0A" "$(esc_file "$LOG/$SPARE")"
  touch "$S/unlock"
  wait_until 5 grep -qs '^released' "$S/lock.out"
  wait_until 5 grep -qs '^released' "$S/lock2.out"
  step "marker and spare released"
  start_program || return
  wait_until 30 missing "$LOG/$MARKER" || fail "the marker stayed after the start"$'\n'"    found: $(esc_file "$LOG/$MARKER")"
  wait_for 10 "the spare gone" missing "$LOG/$SPARE"
  settle
  expect_log "both crashed runs closed in their places, then the one closed at its exit" "$log" \
    "C:$c0" "D:$b0" "C:$c2" "D:$b2" "C:$s1" "D:$s2"
  expect_no_box "no error box at the start after the release" 2
}
