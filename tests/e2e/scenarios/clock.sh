# The time that passed, against the wall clock: the program stopped across a
# gap (a sleep, kill -STOP) with the link gone or still up at the wake, and
# its clock moved while it runs (libfaketime for the program alone).

SCENARIOS+=(
  "stopped_across_a_gap|the program stopped 50 s with the link up, then again with it gone at the wake: one session, closed at the last poll that saw it|200"
  "clock_jumps_forward|the clock moved an hour forward during a session: closed at the poll before, a new one at the poll after|90"
  "clock_back_in_a_short_session_then_forward|the clock set back 50 s right after dialling in and the link gone at the next poll, then forward again and a second session: the first pair of no time, live, the second whole, no box|110"
  "summer_time_ends_during_a_session|the end of summer time (Europe/Berlin) during a session: closed at the poll before, a new one at the poll after|100"
)

# Stopped right after a poll is done, for a gap the 15-second timer cannot
# fill, then let go on.
stopped_for() {  # seconds
  local p
  p=$(poll_count)
  wait_polls $((p + 1)) || return 1
  suspend_program || return 1
  sleep "$1"  # the gap itself: what the scenario is about, not a wait for a result
}

stopped_across_a_gap() {
  local log s1 beat p
  set_control "conn 1 8192 0"
  start_program || return
  wait_tray_icon || return
  log=$(month_log)
  wait_until 35 has_lines "$log" 1 || {
    fail "no connect line within 35 s"
    return
  }
  s1=$(nth_stamp "$log" 1)
  stopped_for 50 || return
  resume_program
  p=$(poll_count)
  wait_polls $((p + 1)) || return
  expect_log "after a gap the link lived through: one session, still open" "$log" "C:$s1"
  stopped_for 50 || return
  beat=$(nth_stamp "$LOG/$MARKER" 1)
  set_control ""
  resume_program
  wait_until 35 has_lines "$log" 2 || {
    fail "no disconnect line within 35 s of the wake"
    return
  }
  wait_for 5 "the marker gone" missing "$LOG/$MARKER"
  expect_log "the session ends at the last poll that saw it, before the gap" "$log" "C:$s1" "D:$beat"
  expect_range "seconds from the disconnect line to the wake" "$(($(now) - $(epoch_of "$beat")))" 50 120
  expect "the status line" "Desconectado em $beat" "$(text_of FLinkhora Panel2)"
  expect_no_box "no error box"
}

# A session while the clock moves by `by` seconds just after a poll (0: it
# moves by itself, within a few polls): four lines, the first pair closed at
# the poll before the jump. JUMP_BEAT and JUMP_CONNECT: the stamps either
# side of it.
session_across_a_jump() {  # by
  local by=$1 log s1 beat p
  set_control "conn 1 8192 0"
  wait_until 60 eval 'exists "$LOG/$MARKER"' || {
    fail "no marker within 60 s of the connection"
    return 1
  }
  s1=$(nth_stamp "$LOG/$MARKER" 2)
  log="$LOG/Linkhora $(key_of "$s1").tvx"
  p=$(poll_count)
  wait_polls $((p + 1)) || return 1
  beat=$(nth_stamp "$LOG/$MARKER" 1)
  [ "$by" -eq 0 ] || move_clock "$by"
  wait_until 80 has_lines "$log" 3 || {
    fail "no new session's connect line within 80 s"$'\n'"    found: $(esc_file "$log")"
    return 1
  }
  JUMP_BEAT=$(nth_stamp "$log" 2) JUMP_CONNECT=$(nth_stamp "$log" 3)
  [ "$by" -eq 0 ] || expect "the first session's close: the heartbeat before the jump" "$beat" "$JUMP_BEAT"
  set_control ""
  wait_until 35 has_lines "$log" 4 || fail "no disconnect line within 35 s"
  wait_for 5 "the marker gone" missing "$LOG/$MARKER"
  expect_log "the session closed at the poll before the jump, a new one from the poll after it" "$log" \
    "C:$s1" "D:$JUMP_BEAT" "C:$JUMP_CONNECT" "D:$(nth_stamp "$log" 4)"
}

clock_jumps_forward() {
  start_with_faketime "$(now)" || return
  wait_tray_icon || return
  session_across_a_jump 3600 || return
  # The new session's connect line is a poll (15 s) after the last
  # heartbeat, plus the hour.
  expect_range "seconds from the last heartbeat to the new connect line" \
    "$(stamp_gap "$JUMP_BEAT" "$JUMP_CONNECT")" 3600 3640
  expect_no_box "no error box"
}

# 25/10/2026 in Berlin: at 03:00 summer time the clock reads 02:00 again.
summer_time_ends_during_a_session() {
  local turn
  turn=$(date -u -d '2026-10-25 01:00:00' +%s)
  start_with_faketime $((turn - 50)) TZ=Europe/Berlin || return
  wait_tray_icon || return
  session_across_a_jump 0 || return
  expect "the last heartbeat, before the turn" "25${DS}10${DS}2026 02${TS}59" "${JUMP_BEAT:0:16}"
  expect "the new session's connect line, after it" "25${DS}10${DS}2026 02${TS}00" "${JUMP_CONNECT:0:16}"
  expect_no_box "no error box"
}

# A time sync right after dialling in puts the clock back 50 s (under a jump)
# and the link goes at the next poll: the disconnect line never reads before
# its connect line, the pair is one of no time and the status line says so.
# The clock put forward again, the next session is an ordinary one.
clock_back_in_a_short_session_then_forward() {
  local log s1 s3 s4 p
  start_session_three_hours_back || return
  move_clock -50
  set_control ""
  p=$(poll_count)
  wait_polls $((p + 1)) || return
  wait_until 20 has_lines "$log" 2 || {
    fail "no disconnect line after the clock went back"$'\n'"    found: $(esc_file "$log")"
    return
  }
  wait_for 5 "the marker gone" missing "$LOG/$MARKER"
  expect_log "a pair of no time, never one that ends before it begins" "$log" "C:$s1" "D:$s1"
  expect "the status line" "Desconectado em $s1" "$(text_of FLinkhora Panel2)"
  move_clock 50
  set_control "conn 1 8192 0"
  wait_until 40 has_lines "$log" 3 || {
    fail "no connect line for the second session"$'\n'"    found: $(esc_file "$log")"
    return
  }
  s3=$(nth_stamp "$log" 3)
  p=$(poll_count)
  wait_polls $((p + 1)) || return
  set_control ""
  wait_until 40 has_lines "$log" 4 || {
    fail "no disconnect line for the second session"$'\n'"    found: $(esc_file "$log")"
    return
  }
  s4=$(nth_stamp "$log" 4)
  expect_log "the second session after the first" "$log" "C:$s1" "D:$s1" "C:$s3" "D:$s4"
  expect_range "seconds from the first pair to the second connect line" "$(stamp_gap "$s1" "$s3")" 1 120
  expect_range "the second session's length (s)" "$(stamp_gap "$s3" "$s4")" 15 60
  expect_no_box "no error box" 2
}
