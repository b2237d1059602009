# The program beside a rasapi32.dll without the RAS functions, as on a
# Windows 95 whose RAS lives in rnaph.dll: it binds rnaph.dll and logs
# through it.
s15a() {
  if [ ! -f "$WIN64/bare/rasapi32.dll" ]; then
    fail "no bare test library: $WIN64/bare/rasapi32.dll is missing (built with the win64 build)"
    return
  fi
  cp "$WIN64/bare/rasapi32.dll" "$BIN/rasapi32.dll"
  set_control "conn 3 8192 0 Provedor"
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
SCENARIOS+=("s15a|a rasapi32.dll without the RAS functions: the polls go to rnaph.dll|45")
