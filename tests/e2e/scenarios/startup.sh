# Starting the program: in an empty folder, with Windows (the machine's and
# the user's Run key, the tray menu), from the system folder as a logon start
# does, and a second copy in the same folder.

SCENARIOS+=(
  "start_in_empty_folder|start in an empty directory: hidden, tray tip, no file|30"
  "start_with_windows_switch|start with Windows: button and tray menu, hidden and shown|25"
  "start_with_windows_user_key|start with Windows registered under the user's Run key|20"
  "logon_start_in_system32|started in system32: the logs go beside the program|35"
  "two_copies_in_one_folder|two copies started in one folder with a connection listed: one runs, each line once|75"
  "two_copies_by_two_drive_letters|the folder reached again through a second drive letter: the second copy ends, each line once|75"
)

USER_RUNKEY='HKCU\Software\Microsoft\Windows\CurrentVersion\Run'

user_run_value() {
  local out
  if out=$(reg query "$USER_RUNKEY" /v "Tovri Linkhora"); then
    sed -n 's/^ *Tovri Linkhora *REG_SZ *//p' <<<"$out"
  else
    echo "<absent>"
  fi
}

# The caption of the start-with-Windows button.
switch_caption() {
  probe texts FLinkhora | awk -F'\t' '$8 ~ /^text=(Inicializar|N\\xE3o inicializar)$/ { sub(/^text=/, "", $8); print $8; exit }'
}
app_windows() { probe windows all | grep -c $'\tclass=TApplication\t'; }

start_in_empty_folder() {
  start_program || return
  wait_tray_icon || return
  local pid
  pid=$(app_pid)
  expect "visible windows of the program after start" "" \
    "$(probe windows | awk -F'\t' -v p="pid=$pid" '$2 == p { print $3 " " $8 }')"
  expect "tray tip after start" "Linkhora" "$(tray_tip)"
  wait_polls 1 || return
  expect "files in the log directory after the first poll: the folder's lock only" "Linkhora.lck" "$(ls -A "$LOG")"
  expect "files beside the program after the first poll" "linkhora.exe rasapi32.dll rnaph.dll" "$(ls "$BIN" | paste -sd' ')"
  expect_no_box "no error box after the first poll" 2
  probe click FLinkhora Arquivo >>"$S/steps.log"
  # Nothing is to happen: watch for a while for Notepad or a box.
  if probe wait class:Notepad 5 >/dev/null; then fail "\"Arquivo\" with no month log started Notepad"; fi
  expect "windows after \"Arquivo\" with no month log" "" "$(visible_windows)"
  expect "files after \"Arquivo\" with no month log" "Linkhora.lck" "$(ls -A "$LOG")"
  expect_no_box "no error box"
  program_running || fail "the program is no longer running"
}

start_with_windows_switch() {
  local win_exe off on mx my mw mh
  win_exe="Z:${BIN//\//\\}\\linkhora.exe"
  off=$(menu_width_for "Inicializar com Windows" "Limite mensal..." "Tarifa..." "Fechar")
  on=$(menu_width_for "N\\xE3o inicializar com Windows" "Limite mensal..." "Tarifa..." "Fechar")
  step "menu widths: off $off, on $on"
  [ -n "$off" ] && [ "$off" != "$on" ] || fail "cannot tell the menu captions apart by width: '$off' and '$on'"
  start_program || return
  wait_tray_icon || return
  expect "Run value at start" "<absent>" "$(run_value)"
  expect "the button at start" "Inicializar" "$(text_of FLinkhora RxSpeedButton1)"

  # From the tray menu, the main window hidden.
  read -r mx my mw mh <<<"$(open_tray_menu)"
  expect "tray menu width at start (\"Inicializar com Windows\")" "$off" "$mw"
  expect "tray menu items (height of four)" "$(probe menuwidth a b c d | awk '{ print $2 }')" "$mh"
  menu_choose "$mx" "$my" "$mw" "$mh" 1
  expect_soon 10 "Run value after the menu item (window hidden)" "\"$win_exe\"" run_value
  expect_soon 10 "the button after the menu item (window hidden)" "N\\xE3o inicializar" text_of FLinkhora RxSpeedButton1
  read -r mx my mw mh <<<"$(open_tray_menu)"
  expect "tray menu width after the switch (\"N\\xE3o inicializar com Windows\")" "$on" "$mw"
  close_menu

  # From the button, the main window shown.
  show_main_window || return
  mouse_click FLinkhora "N\\xE3o inicializar"
  expect_soon 10 "Run value after the button (window shown)" "<absent>" run_value
  expect_soon 10 "the button after the button" "Inicializar" text_of FLinkhora RxSpeedButton1
  read -r mx my mw mh <<<"$(open_tray_menu)"
  expect "tray menu width after the button" "$off" "$mw"
  close_menu
  mouse_click FLinkhora "Inicializar"
  expect_soon 10 "Run value after the button again" "\"$win_exe\"" run_value
  expect_soon 10 "the button after the button again" "N\\xE3o inicializar" text_of FLinkhora RxSpeedButton1

  # "Fechar" from the tray menu, the window hidden; the next start reads the registry.
  mouse_click FLinkhora Esconder
  probe gone FLinkhora 5 >/dev/null || fail "\"Esconder\" did not hide the main window"
  read -r mx my mw mh <<<"$(open_tray_menu)"
  menu_choose "$mx" "$my" "$mw" "$mh" 4
  wait_until 10 program_gone || {
    fail "the tray menu's \"Fechar\" did not end the program"
    return
  }
  wait_until 5 eval '[ -z "$(tray_icon_pos)" ]' || fail "the tray icon stayed after the program ended"
  start_program || return
  wait_tray_icon || return
  expect "the button at the next start (registered)" "N\\xE3o inicializar" "$(text_of FLinkhora RxSpeedButton1)"
  read -r mx my mw mh <<<"$(open_tray_menu)"
  expect "tray menu width at the next start (registered)" "$on" "$mw"
  close_menu
  expect_no_box "no error box"
}

# Wine lets every user write HKEY_LOCAL_MACHINE, so the refused write cannot
# be played here: what runs is the reading and removing of a registration
# under the user's key next to the machine's.
start_with_windows_user_key() {
  local win_exe
  win_exe="Z:${BIN//\//\\}\\linkhora.exe"
  reg add "$USER_RUNKEY" /v "Tovri Linkhora" /d "\"$win_exe\"" /f >/dev/null
  start_program || return
  wait_tray_icon || return
  expect "the button at start, registered under the user" "N\\xE3o inicializar" "$(switch_caption)"
  probe click FLinkhora "N\\xE3o inicializar" >>"$S/steps.log"
  wait_until 10 eval '[ "$(user_run_value)" = "<absent>" ]' || fail "the user's Run value stayed after turning off"
  expect "the machine's Run value after turning off" "<absent>" "$(run_value)"
  expect "the button after turning off" "Inicializar" "$(switch_caption)"
  probe click FLinkhora "Inicializar" >>"$S/steps.log"
  wait_until 10 eval '[ "$(run_value)" != "<absent>" ]' || fail "turning on wrote no Run value"
  expect "the machine's Run value after turning on (it may be written here)" "\"$win_exe\"" "$(run_value)"
  expect "the user's Run value after turning on" "<absent>" "$(user_run_value)"
  expect "the button after turning on" "N\\xE3o inicializar" "$(switch_caption)"
  expect_no_box "no error box"
}

# Started with the system folder as its current directory, as Windows starts
# the programs of the Run keys: the logs go beside the program.
logon_start_in_system32() {
  local sys="$WINEPREFIX/drive_c/windows/system32" since="$S/before-start" log
  [ -d "$sys" ] || {
    fail "no system32 folder in the prefix: $sys"
    return
  }
  touch "$since"
  # The test RAS library reads its control file from the current directory,
  # which is the program's folder once it has moved there.
  printf '%s\n' "conn 1 8192 0 Provedor | modem | Modem1" >"$BIN/ras-control.txt"
  ( (cd "$sys" && exec "$WINE" "$BIN/linkhora.exe" >>"$S/program.out" 2>&1) &)
  STARTED=$(now)
  step "program started in $sys"
  probe wait class:TApplication 30 >/dev/null || {
    fail "the program did not start: no window of class TApplication after 30 s"
    return
  }
  log="$BIN/Linkhora $(date +%Y%m).tvx"
  if wait_until 40 eval 'exists "$BIN/$MARKER" && has_lines "$log" 1'; then
    settle
    expect_log "the month log beside the program" "$log" "C:$(nth_stamp "$log" 1)"
  else
    fail "no connect line beside the program within 40 s (files there: $(ls "$BIN" | paste -sd' '))"
  fi
  expect "files of the program in system32" "" "$(find "$sys" -maxdepth 1 -iname 'linkhora*' | paste -sd' ')"
  expect "files written in system32 since the start" "" "$(find "$sys" -newer "$since" -type f | paste -sd' ')"
  expect "files in the log directory" "" "$(ls -A "$LOG")"
  expect_no_box "no error box"
}

# A second copy started (by the command given) while the first runs with a
# connection listed: the first copy's window comes up, one copy runs, and
# the session's lines are on file once.
second_copy_ends() {  # what command...
  local what=$1 log s1 s2
  shift
  set_control "conn 1 8192 0 Provedor"
  start_program || return
  wait_tray_icon || return
  ( (cd "$LOG" && exec "$@" >>"$S/program2.out" 2>&1) &)
  step "second copy started: $what"
  probe wait FLinkhora 20 visible >/dev/null || fail "the first copy's main window did not come up within 20 s"
  wait_until 20 eval '[ "$(app_windows)" -eq 1 ]' || fail "two copies still run 20 s after the second started"
  screenshot "two-copies-$what" FLinkhora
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
  expect_log "the month log of two copies, $what (each line once)" "$log" "C:$s1" "D:$s2"
  expect "copies running" 1 "$(app_windows)"
  expect_no_box "no error box"
}

two_copies_in_one_folder() { second_copy_ends "same-folder" "$WINE" "$BIN/linkhora.exe"; }

# The same folder as R:\ (a drive letter made on it, as subst or a mapped
# network drive gives): the second copy finds the folder held and ends,
# having asked the first to show its window.
two_copies_by_two_drive_letters() {
  ln -sfn "$LOG" "$WINEPREFIX/dosdevices/r:"
  second_copy_ends "second-drive-letter" "$WINE" cmd /c "cd /d R:\\ && Z:${BIN//\//\\}\\linkhora.exe"
}
