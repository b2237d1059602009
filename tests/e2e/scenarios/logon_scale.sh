# Start with Windows for a user, the folder a logon start works in, and the
# windows at another screen scale.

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

# Wine lets every user write HKEY_LOCAL_MACHINE, so the refused write cannot
# be played here: what runs is the reading and removing of a registration
# under the user's key next to the machine's.
s13a() {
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
s13b() {
  local sys="$WINEPREFIX/drive_c/windows/system32" since="$S/before-start" log
  [ -d "$sys" ] || {
    fail "no system32 folder in the prefix: $sys"
    return
  }
  touch "$since"
  # The test RAS library reads its control file from the current directory,
  # which is the program's folder once it has moved there.
  printf '%s\n' "conn 1 8192 0 Provedor | modem | Modem1" >"$BIN/ras-control.txt"
  ( (cd "$sys" && exec "$WINE64" "$BIN/linkhora.exe" >>"$S/program.out" 2>&1) &)
  STARTED=$(now)
  step "program started in $sys"
  probe wait class:TApplication 30 >/dev/null || {
    fail "the program did not start: no window of class TApplication after 30 s"
    return
  }
  log="$BIN/Linkhora $(date +%Y%m).tvx"
  if wait_until 40 eval 'exists "$BIN/$MARKER" && has_lines "$log" 1'; then
    sleep 0.3
    expect_log "the month log beside the program" "$log" "C:$(nth_stamp "$log" 1)"
  else
    fail "no connect line beside the program within 40 s (files there: $(ls "$BIN" | paste -sd' '))"
  fi
  expect "files of the program in system32" "" "$(find "$sys" -maxdepth 1 -iname 'linkhora*' | paste -sd' ')"
  expect "files written in system32 since the start" "" "$(find "$sys" -newer "$since" -type f | paste -sd' ')"
  expect "files in the log directory" "" "$(ls -A "$LOG")"
  expect_no_box "no error box"
}

# Letters of the banner shown now (single-letter labels), as a count.
letters_shown() {
  probe texts FLinkhora | awk -F'\t' '$3 == "class=TLabel" && length($8) == 6 && $6 == "own=1" { n++ } END { print n + 0 }'
}
rect_of() {  # probe line -> "x y w h"
  awk -F'\t' '{ sub(/^rect=/, "", $7); gsub(/,/, " ", $7); print $7; exit }'
}
child_rect() {  # top text -> "x y w h" of the child with that text
  probe texts "$1" | awk -F'\t' -v t="text=$2" '$8 == t { sub(/^rect=/, "", $7); gsub(/,/, " ", $7); print $7; exit }'
}

# Shows both windows at the prefix's scale, measures them and takes their
# pictures: main window "x y w h", button height, group box "w h", rate
# window "w h" into M, B, G, R.
measure_windows() {  # label
  local rate="Taxa real de conex\\xE3o" x y
  start_program || return 1
  wait_tray_icon || return 1
  tray_double_click
  probe wait FLinkhora 5 visible >/dev/null || {
    fail "$1: a double-click on the tray icon did not show the main window"
    return 1
  }
  M=$(probe wait FLinkhora 1 | rect_of)
  B=$(child_rect FLinkhora Esconder | awk '{ print $4 }')
  wait_until 10 eval '[ "$(letters_shown)" -ge 30 ]' || step "$1: the banner never stood complete"
  screenshot "s13c-main-$1" FLinkhora
  probe click FLinkhora Velocidade >>"$S/steps.log"
  probe wait "$rate" 5 visible >/dev/null || {
    fail "$1: \"Velocidade\" did not show the rate window"
    return 1
  }
  read -r x y R <<<"$(probe wait "$rate" 1 | rect_of)"
  G=$(child_rect "$rate" " Recebidos " | awk '{ print $3, $4 }')
  screenshot "s13c-rate-$1" "$rate"
  step "$1: main $M, button height $B, rate window $R, group box $G"
  probe click FLinkhora Fechar >>"$S/steps.log"
  wait_until 10 program_gone || {
    fail "$1: \"Fechar\" did not end the program"
    return 1
  }
}

# The same windows at 96 and at 192 pixels per inch (200%).
s13c() {
  local m96 r96 rw rh fw fh
  measure_windows 96 || return
  m96=$M r96=$R
  expect "main window at 96 (w h)" "379 269" "$(cut -d' ' -f3,4 <<<"$m96")"
  expect "button height at 96" 25 "$B"
  expect "group box at 96" "217 120" "$G"
  reg add 'HKCU\Control Panel\Desktop' /v LogPixels /t REG_DWORD /d 192 /f >/dev/null
  reg add 'HKLM\System\CurrentControlSet\Hardware Profiles\Current\Software\Fonts' /v LogPixels /t REG_DWORD /d 192 /f >/dev/null
  wineserver -k 2>/dev/null
  timeout 10 wineserver -w 2>/dev/null
  wineserver -p
  measure_windows 192 || return
  expect "main window at 192 (w h)" "758 538" "$(cut -d' ' -f3,4 <<<"$M")"
  expect "button height at 192" 50 "$B"
  expect "group box at 192" "434 240" "$G"
  # The window's frame is the system's: the client area doubles, the frame
  # may not.
  read -r rw rh <<<"$R"
  read -r fw fh <<<"$r96"
  fw=$((2 * fw - 2 * 236)) fh=$((2 * fh - 2 * 295))
  expect_range "rate window width at 192 (twice 236 plus a frame)" "$rw" $((472 + fw / 2)) $((472 + fw))
  expect_range "rate window height at 192 (twice 295 plus a frame)" "$rh" $((590 + fh / 2)) $((590 + fh))
  expect_no_box "no error box"
}

SCENARIOS+=(
  "s13a|start with Windows registered under the user's Run key|20"
  "s13b|started in system32: the logs go beside the program|35"
  "s13c|main and rate windows at 96 and at 192 pixels per inch|60"
)
