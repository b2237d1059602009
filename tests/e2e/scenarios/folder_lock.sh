# The folder's lock file in the hands of another program: one that shares
# nothing when the first copy starts, one that only reads it.

SCENARIOS+=(
  "lock_held_when_the_first_copy_starts|Linkhora.lck held, sharing nothing, as the first copy starts: it runs and polls, writing nothing but one box until the release, then its lines with their stamps; a copy by a second drive letter ends|150"
  "lock_open_for_reading|Linkhora.lck open for reading by another program: the program runs, polls and logs|60"
)

lock_path() { echo "Z:${LOG//\//\\}\\Linkhora.lck"; }
app_windows() { probe windows all | grep -c $'\tclass=TApplication\t'; }

lock_held_when_the_first_copy_starts() {
  local log s1 s2 up released
  : >"$LOG/Linkhora.lck"
  hold_file "$(lock_path)" none || return
  set_control "conn 1 8192 0"
  up=$(now)
  ( (cd "$LOG" && exec "$WINE" "$BIN/linkhora.exe" >>"$S/program.out" 2>&1) &)
  step "copy A started"
  probe wait class:TForm/FLinkhora 60 >/dev/null || {
    fail "copy A made no main window within 60 s while another program held the lock"
    return
  }
  # While the file is held A watches the link and writes nothing in the
  # folder: its lines are owed, and one box says why.
  wait_polls 2 || return
  expect "files while the lock is held" "Linkhora.lck" "$(ls -A "$LOG" | grep -v '^ras-control.txt$')"
  dismiss_box "the lock file held" 20 || return
  [[ "$BOX_TEXT" == *Linkhora.lck* ]] || fail "the box does not name Linkhora.lck: $BOX_TEXT"
  wait_polls $(($(poll_count) + 1)) || return
  expect_no_box "one box for the hold"
  expect "files while the lock is held, later" "Linkhora.lck" "$(ls -A "$LOG" | grep -v '^ras-control.txt$')"
  released=$(now)
  release_file
  log=$(month_log)
  wait_until 35 has_lines "$log" 1 || {
    fail "no connect line within 35 s of the release"
    return
  }
  # Stamped by the first poll that saw the link, not by the release.
  expect_stamp "the connect line" "$(nth_stamp "$log" 1)" "$up" "$((released - 1))"
  wait_for 10 "copy A's name in the lock" eval 'grep -q "^Linkhora:" "$LOG/Linkhora.lck"' || return
  wait_tray_icon || return
  ln -sfn "$LOG" "$WINEPREFIX/dosdevices/r:"
  ( (cd "$LOG" && exec "$WINE" cmd /c "cd /d R:\\ && Z:${BIN//\//\\}\\linkhora.exe" >>"$S/program2.out" 2>&1) &)
  step "copy B started through R:"
  probe wait FLinkhora 20 visible >/dev/null || fail "copy A's main window did not come up within 20 s of B's start"
  wait_until 20 eval '[ "$(app_windows)" -eq 1 ]' || fail "two copies still run 20 s after B started"
  log=$(month_log)
  wait_until 35 has_lines "$log" 1 || {
    fail "no connect line within 35 s"
    return
  }
  set_control ""
  wait_until 35 has_lines "$log" 2 || fail "no disconnect line within 35 s"
  wait_polls $(($(poll_count) + 1)) || return
  s1=$(nth_stamp "$log" 1)
  s2=$(nth_stamp "$log" 2)
  expect_log "the month log (each line once)" "$log" "C:$s1" "D:$s2"
  expect "copies running" 1 "$(app_windows)"
  expect "no second lock" "" "$(ls -A "$LOG" | grep -ix 'linkhora 2.lck')"
  expect_no_box "no error box"
}

lock_open_for_reading() {
  local log
  printf 'Linkhora:Z:/ANTES' >"$LOG/Linkhora.lck"
  hold_file "$(lock_path)" read || return
  set_control "conn 1 8192 0"
  start_program || return
  wait_tray_icon || return
  log=$(month_log)
  wait_until 35 has_lines "$log" 1 || {
    fail "no connect line within 35 s while another program reads the lock"
    return
  }
  wait_for 5 "the marker" exists "$LOG/$MARKER"
  expect_log "the month log while the lock is read" "$log" "C:$(nth_stamp "$log" 1)"
  expect "copies running" 1 "$(app_windows)"
  release_file
  expect_no_box "no error box"
}
