# The connection log while the program runs: a connection comes up and goes
# away (connect and disconnect lines, the marker and its heartbeat, the tray
# tip and icon), a dialling connection and a failed listing, 150 connections
# listed at once, and the polls through rnaph.dll when rasapi32.dll lacks
# the RAS functions.

SCENARIOS+=(
  "connect_line_and_heartbeat|a connection appears: connect line, marker, tip, next heartbeat|35"
  "disconnect_line_and_tip|the connection ends: disconnect line, marker gone, tip|45"
  "dialling_and_listing_error|dialling opens a session, a listing error closes it (other regional separators)|55"
  "many_connections_listed|150 connections listed at once|35"
  "rnaph_fallback|a rasapi32.dll without the RAS functions: the polls go to rnaph.dll|45"
)

connect_line_and_heartbeat() {
  start_program || return
  wait_tray_icon || return
  local still t0 t1 log s1 m1 m2 tip e1
  still=$(icon_hash)
  t0=$(now)
  set_control "conn 1 8192 0 | modem | Modem1"
  if ! wait_until 40 eval 'exists "$LOG/$MARKER" && [ -n "$(ls "$LOG"/Linkhora\ [0-9]*.tvx 2>/dev/null)" ]'; then
    fail "no month log and marker within 40 s of the connection"
    return
  fi
  t1=$(now)
  expect_range "seconds from the connection to its connect line (two polls at most)" $((t1 - t0)) 0 32
  settle
  log=$(ls "$LOG"/Linkhora\ [0-9]*.tvx | head -1)
  s1=$(nth_stamp "$log" 1)
  m1=$(nth_stamp "$LOG/$MARKER" 1)
  expect_stamp "the connect line's stamp" "$s1" "$t0" "$t1"
  expect "the month log's name" "Linkhora $(key_of "$s1").tvx" "$(basename "$log")"
  expect_log "the month log after the connection" "$log" "C:$s1"
  expect_marker "the marker after the connection" "$m1" "$s1"
  expect_range "seconds between the marker's and the connect line's stamps" "$(stamp_gap "$m1" "$s1")" 0 1
  e1=$(epoch_of "$s1")
  tip=$(tray_tip)
  expect_in "the tray tip while connected" "$tip" "Conectado desde $s1" "Conectado desde $(stamp_at $((e1 + 1)))"
  expect_soon 10 "Panel2 while connected" "$tip" text_of FLinkhora Panel2
  local pictures
  pictures=$(icon_pictures 7 | grep -vx "$still")
  expect_range "pictures of the animated tray icon over 7 s (the static face excluded)" "$(grep -c . <<<"$pictures")" 2 40
  if ! wait_until 20 eval '[ "$(nth_stamp "$LOG/$MARKER" 1)" != "$m1" ]'; then
    fail "the marker was not rewritten at the next poll"$'\n'"    found: $(esc_file "$LOG/$MARKER")"
  else
    settle
    m2=$(nth_stamp "$LOG/$MARKER" 1)
    expect_marker "the marker after the next poll" "$m2" "$s1"
    expect_range "seconds between two heartbeats" "$(stamp_gap "$m1" "$m2")" 14 17
  fi
  expect_log "the month log after the next poll" "$log" "C:$s1"
  expect "files in the log directory" "Linkhora $(key_of "$s1").tvx|Linkhora Conectado.tvx|Linkhora.lck|ras-control.txt" "$(LC_ALL=C ls "$LOG" | paste -sd'|')"
  expect_no_box "no error box"
}

disconnect_line_and_tip() {
  set_control "conn 1 8192 0 | modem | Modem1"
  start_program || return
  wait_tray_icon || return
  local still t0 t1 log s1 s2 e2 tip
  still=$(icon_hash)
  wait_polls 1 || return
  if ! exists "$LOG/$MARKER"; then
    fail "no marker after the first poll with a connection listed"
    return
  fi
  log=$(month_log)
  s1=$(nth_stamp "$log" 1)
  t0=$(now)
  set_control ""
  if ! wait_until 20 has_lines "$log" 2; then
    fail "no disconnect line within 20 s of the connection's end"$'\n'"    found: $(esc_file "$log")"
    return
  fi
  t1=$(now)
  settle
  s2=$(nth_stamp "$log" 2)
  expect_stamp "the disconnect line's stamp" "$s2" "$t0" "$t1"
  expect_range "seconds between connect and disconnect (one poll)" "$(stamp_gap "$s1" "$s2")" 14 17
  expect_log "the month log after the connection ended" "$log" "C:$s1" "D:$s2"
  wait_until 2 missing "$LOG/$MARKER" || fail "the marker is still there after the disconnect line"$'\n'"    found: $(esc_file "$LOG/$MARKER")"
  e2=$(epoch_of "$s2")
  tip=$(tray_tip)
  expect_in "the tray tip after the connection ended" "$tip" "Desconectado em $s2" "Desconectado em $(stamp_at $((e2 + 1)))"
  expect_soon 10 "Panel2 after the connection ended" "$tip" text_of FLinkhora Panel2
  expect "the tray icon after the connection ended (static face, over 7 s)" "$still" "$(icon_pictures 7 | paste -sd' ')"
  expect "files in the log directory" "Linkhora $(key_of "$s1").tvx|Linkhora.lck|ras-control.txt" "$(LC_ALL=C ls "$LOG" | paste -sd'|')"
  expect_no_box "no error box"
}

dialling_and_listing_error() {
  use_other_separators
  set_control "conn 7 2 0"
  start_program || return
  wait_tray_icon || return
  local log s1 s2 s3 t0 t1
  wait_polls 1 || return
  if ! exists "$LOG/$MARKER"; then
    fail "a connection in state 2 (dialling) opened no session at the first poll"
    return
  fi
  t1=$(now)
  log=$(month_log)
  s1=$(nth_stamp "$log" 1)
  expect_stamp "the connect line's stamp (state 2)" "$s1" $((t1 - 16)) "$t1"
  expect_log "the month log after a poll saw state 2" "$log" "C:$s1"
  expect_marker "the marker after a poll saw state 2" "$(nth_stamp "$LOG/$MARKER" 1)"
  t0=$(now)
  set_control "conn 7 2 0" "enum-error 632"
  if ! wait_until 20 has_lines "$log" 2; then
    fail "a listing that failed with code 632 did not close the session within 20 s"$'\n'"    found: $(esc_file "$log")"
    return
  fi
  t1=$(now)
  settle
  s2=$(nth_stamp "$log" 2)
  expect_stamp "the disconnect line's stamp" "$s2" "$t0" "$t1"
  wait_until 2 missing "$LOG/$MARKER" || fail "the marker is still there after the listing error"
  t0=$(now)
  set_control "conn 7 2 0"
  if ! wait_until 20 has_lines "$log" 3; then
    fail "the connection listed again opened no new session within 20 s"$'\n'"    found: $(esc_file "$log")"
    return
  fi
  t1=$(now)
  settle
  s3=$(nth_stamp "$log" 3)
  expect_stamp "the second connect line's stamp" "$s3" "$t0" "$t1"
  expect_range "seconds between the disconnect and the new connect line (one poll)" "$(stamp_gap "$s2" "$s3")" 14 17
  expect_log "the month log: session, listing error, new session" "$log" "C:$s1" "D:$s2" "C:$s3"
  expect_marker "the marker of the new session" "$(nth_stamp "$LOG/$MARKER" 1)"
  expect_no_box "no error box"
}

many_connections_listed() {
  local lines=() i
  for i in $(seq 1 150); do lines+=("conn $i 8192 0 | modem | Modem$i"); done
  set_control "${lines[@]}"
  start_program || return
  wait_tray_icon || return
  wait_polls 1 || return
  expect "files after a poll with 150 connections (the listing fails: no session)" "Linkhora.lck|ras-control.txt" "$(LC_ALL=C ls "$LOG" | paste -sd'|')"
  expect_no_box "no error box with 150 connections" 2
  program_running || {
    fail "the program ended with 150 connections listed"
    return
  }
  local t0 t1 log
  t0=$(now)
  set_control "conn 1 8192 0"
  if wait_until 45 exists "$LOG/$MARKER"; then
    t1=$(now)
    settle
    log=$(month_log)
    expect_stamp "the connect line after 150 connections became one" "$(nth_stamp "$log" 1)" "$t0" "$t1"
    expect_log "the month log" "$log" "C:$(nth_stamp "$log" 1)"
  else
    fail "one connection after 150 opened no session within 45 s"
  fi
}

# The program beside a rasapi32.dll without the RAS functions, as on a
# Windows 95 whose RAS lives in rnaph.dll: it binds rnaph.dll and logs
# through it.
rnaph_fallback() {
  if [ ! -f "$WINBUILD/bare/rasapi32.dll" ]; then
    fail "no bare test library: $WINBUILD/bare/rasapi32.dll is missing (built with the $BUILD_TARGET build)"
    return
  fi
  cp "$WINBUILD/bare/rasapi32.dll" "$BIN/rasapi32.dll"
  set_control "conn 3 8192 0"
  start_program || return
  wait_polls 1 || return
  expect "the library that answered the first poll" "rnaph RasEnumConnectionsA" "$(head -1 "$S/ras-calls.txt")"
  if ! exists "$LOG/$MARKER"; then
    fail "no marker after the first poll with a connection listed through rnaph.dll"
    return
  fi
  local log s1
  log=$(month_log)
  s1=$(nth_stamp "$log" 1)
  expect_log "the month log after the first poll" "$log" "C:$s1"
  expect_marker "the marker after the first poll" "$(nth_stamp "$LOG/$MARKER" 1)"
  set_control ""
  wait_polls 2 || return
  expect_log "the month log after the connection ended" "$log" "C:$s1" "D:$(nth_stamp "$log" 2)"
  expect "the marker after the connection ended" "<no file>" "$(esc_file "$LOG/$MARKER")"
  expect "libraries that answered the polls" "rnaph" "$(cut -d' ' -f1 "$S/ras-calls.txt" | sort -u | paste -sd' ')"
  expect_no_box "no error box"
}
