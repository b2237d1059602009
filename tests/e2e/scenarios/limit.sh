# The monthly limit: the cycle's use as the tray tip's second line, its
# warning at the share once, and not again after a restart; the box that
# sets it, typed into.

SCENARIOS+=(
  "limit_warning_once|a limit of 1 h from yesterday, 50 min used: the tip's second line, one warning, none after a restart|110"
  "limit_changed_outside|the limit edited in the registry while the program runs (another value, a value of another type, the value gone): the tip follows at the next poll, no box|110"
  "limit_box_from_tray_menu|the limit's box from the tray menu: typed letters refused, a limit saved and shown in the tip|60"
)

LIMIT_KEY='HKCU\Software\Tovri\Linkhora'

# A balloon from the tray icon, or a box where Wine shows none: "balloon
# TEXT" or "box TEXT" (the box pressed away), or nothing within the time.
limit_warning() {  # seconds
  local end=$(($(now) + $1)) text out
  while [ "$(now)" -lt "$end" ]; do
    text=$(balloon_text)
    if [ -n "$text" ]; then
      echo "balloon $text"
      return
    fi
    out=$(probe box Linkhora 0)
    if grep -q '^caption=' <<<"$out"; then
      probe dismiss Linkhora 1 >/dev/null
      echo "box $(sed -n 's/^text=//p' <<<"$out")"
      return
    fi
    sleep 0.3
  done
}

# The cycle's end at the pace so far, in whole hours as the program rounds
# them: MINUTES used since FIRST (a date, at midnight) over DAYS, now.
forecast_hours() {  # minutes first days
  awk -v m="$1" -v d="$3" -v e="$(($(date +%s) - $(date -d "$2" +%s)))" \
    'BEGIN { printf "%d", int(m * d / (e / 86400) / 60 + 0.5) }'
}

limit_warning_once() {
  # The cycle starts yesterday (a day every month has: the 28th at most), and
  # a 50-minute session yesterday is in its month log.
  local yesterday day first last session tag
  yesterday=$(date -d "$(date +%F) -1 day" +%F)
  day=$((10#$(date -d "$yesterday" +%d)))
  [ "$day" -le 28 ] || day=28
  first=$(date -d "$yesterday" +%Y-%m)-$(printf '%02d' "$day")
  last=$(date -d "$first +1 month -1 day" +%F)
  tag=$(date -d "$first" +%Y%m%d)
  reg add "$LIMIT_KEY" /v LimiteHoras /t REG_DWORD /d 1 /f >/dev/null
  reg add "$LIMIT_KEY" /v DiaInicio /t REG_DWORD /d "$day" /f >/dev/null
  session=$(date -d "$yesterday 10:00:00" +%s)
  printf '%s - Conectado\r\n%s - Desconectado\r\n' "$(stamp_at "$session")" "$(stamp_at $((session + 3000)))" \
    >"$LOG/Linkhora $(key_at "$session").tvx"
  set_control "conn 1 8192 0 | modem | Modem1"
  local log lines
  log="$LOG/Linkhora $(date +%Y%m).tvx"
  lines=$(line_count "$log")

  # No tariff: the warning tells the forecast in hours, 50 minutes times
  # the cycle's days over the days elapsed when the program reckoned it.
  local days before after
  days=$((($(date -d "$last" +%s) - $(date -d "$first" +%s)) / 86400 + 1))
  before=$(forecast_hours 50 "$first" "$days")
  start_program || return
  wait_tray_icon || return
  local cycle warning kind hours
  cycle="$(date -d "$first" +%d$DS%m) a $(date -d "$last" +%d$DS%m)"
  warning=$(limit_warning 30)
  after=$(forecast_hours 50 "$first" "$days")
  kind=${warning%% *}
  step "Wine gives the warning as: ${kind:-nothing}"
  [ "$kind" = balloon ] && screenshot limit-balloon
  hours=$(sed -n 's/.* Previs\\xE3o para o fim do ciclo: \([0-9]*\) h\.$/\1/p' <<<"$warning")
  expect_in "the warning at start, as a balloon or a box, with the forecast" "$warning" \
    "balloon Aviso do limite mensal: 0 h 50 min de 1 h (83%) usados no ciclo de $cycle. Previs\\xE3o para o fim do ciclo: $hours h." \
    "box Aviso do limite mensal: 0 h 50 min de 1 h (83%) usados no ciclo de $cycle. Previs\\xE3o para o fim do ciclo: $hours h."
  # The later the reckoning, the slower the pace: between the warning's and the start's.
  expect_range "the forecast's hours" "${hours:-0}" "$after" "$before"
  expect_soon 20 "the warning remembered for the cycle" "AvisoCiclo $tag" \
    eval "reg query '$LIMIT_KEY' /v AvisoCiclo | awk '\$1 == \"AvisoCiclo\" { printf \"%s %d\", \$1, \$3 }'"

  # The session opens at the first poll; the tip's second line is the cycle's use.
  wait_polls 1 || return
  local s1 tip
  wait_for 20 "the connect line" has_lines "$log" $((lines + 1)) || return
  s1=$(stamps "$log" | tail -1)
  tip=$(tray_tip)
  expect "the tray tip's two lines while connected" "Conectado desde $s1\\x0A0 h 50 min de 1 h (83%)" "$tip"
  expect "the status line: the state alone" "Conectado desde $s1" "$(text_of FLinkhora Panel2)"

  # Once the balloon is gone, two more polls bring no second warning.
  wait_for 40 "the balloon gone" eval '! balloon_shown' || return
  local polls
  polls=$(poll_count)
  expect "a second warning in the same run (watched over two polls)" "" "$(limit_warning 35)"
  expect_range "polls while watched" $(($(poll_count) - polls)) 2 3

  # A restart: the warning is not given again, at start or at the first poll.
  kill_program
  wait_for 10 "the program's windows gone after SIGKILL" program_gone || return
  start_program || return
  wait_tray_icon || return
  polls=$(poll_count)
  expect "a warning after the restart (watched over a poll)" "" "$(limit_warning 20)"
  expect_range "polls after the restart while watched" $(($(poll_count) - polls)) 1 2
  expect_no_box "no error box"
}

LIMIT_BOX="Limite mensal"

# Types into a field of the limit's box as the user does: a click in it,
# what it holds rubbed out, the new text.
type_into() {  # name text
  mouse_click "$LIMIT_BOX" "name:$1" || return
  xdotool key --delay 30 End BackSpace BackSpace BackSpace BackSpace BackSpace BackSpace
  xdotool type --delay 30 "$2"
}
# A control's rectangle in the box, by its component name: x y w h.
control_rect() {  # top name
  probe names "$1" | awk -F'\t' -v n="$2" '$1 == n { for (i = 2; i <= NF; i++) if ($i ~ /^rect=/) {
    sub(/^rect=/, "", $i); gsub(/,/, " ", $i); print $i; exit } }'
}
limit_value() {  # name
  reg query "$LIMIT_KEY" /v "$1" | awk -v n="$1" '$1 == n { printf "%d", $3; f = 1 } END { if (!f) print "<absent>" }'
}

# The box is laid out from its texts' widths in the face the system gives:
# each label ends before its field, and every field is inside the box.
labels_clear_of_fields() {
  local row lx lw fx fw bw
  read -r _ _ bw _ <<<"$(probe wait "$LIMIT_BOX" 1 | awk -F'\t' '{ sub(/^rect=/, "", $7); gsub(/,/, " ", $7); print $7 }')"
  for row in Horas Dia Aviso; do
    read -r lx _ lw _ <<<"$(control_rect "$LIMIT_BOX" "Label$row")"
    read -r fx _ fw _ <<<"$(control_rect "$LIMIT_BOX" "Edit$row")"
    if [ -z "$lx" ] || [ -z "$fx" ]; then
      fail "no Label$row or Edit$row in the limit's box"
    elif [ $((lx + lw)) -ge "$fx" ]; then
      fail "Label$row (x=$lx, width $lw) runs under its field (x=$fx)"
    elif [ -n "$bw" ] && [ $((fx + fw)) -gt "$bw" ]; then
      fail "Edit$row (x=$fx, width $fw) leaves the box (width $bw)"
    else
      step "Label$row ends at $((lx + lw)), its field starts at $fx and ends at $((fx + fw)) in a box $bw wide"
    fi
  done
}

limit_box_from_tray_menu() {
  start_program || return
  wait_tray_icon || return
  open_box_from_tray_menu 2 "$LIMIT_BOX" "Limite mensal..." || return
  expect "the box's fields: the defaults" "0|1|80" "$(labels_of "$LIMIT_BOX" EditHoras EditDia EditAviso)"
  labels_clear_of_fields
  screenshot limit-box "$LIMIT_BOX"

  type_into EditHoras "4a"
  expect_soon 5 "the hours field as typed" "4a" text_of "$LIMIT_BOX" EditHoras
  mouse_click "$LIMIT_BOX" name:BotaoOK
  expect_soon 5 "the refusal in the box" \
    "Horas por ciclo: digite um n\\xFAmero inteiro de 0 a 744 (0 = sem limite)." text_of "$LIMIT_BOX" LabelRecusa
  probe wait "$LIMIT_BOX" 1 visible >/dev/null || fail "the box closed on a refused value"
  expect "nothing saved after the refusal" "<absent>" "$(limit_value LimiteHoras)"

  type_into EditHoras "40"
  type_into EditDia "15"
  mouse_click "$LIMIT_BOX" name:BotaoOK
  probe gone "$LIMIT_BOX" 5 >/dev/null || fail "the box stayed after OK with values that read"
  expect_soon 5 "the settings saved as DWORDs" "40 15 80" \
    eval 'echo "$(limit_value LimiteHoras) $(limit_value DiaInicio) $(limit_value AvisoPorcento)"'
  expect "the tray tip with the cycle's use" "Linkhora\\x0A0 h 0 min de 40 h (0%)" "$(tray_tip)"
  expect_no_box "no error box"
}

# As a copy in another folder, or a hand in regedit, changes it: each edit
# shows in the tip at the next poll; what the box would never write reads
# as no limit.
limit_changed_outside() {
  local yesterday day session
  yesterday=$(date -d "$(date +%F) -1 day" +%F)
  day=$((10#$(date -d "$yesterday" +%d)))
  [ "$day" -le 28 ] || day=28
  reg add "$LIMIT_KEY" /v LimiteHoras /t REG_DWORD /d 1 /f >/dev/null
  reg add "$LIMIT_KEY" /v DiaInicio /t REG_DWORD /d "$day" /f >/dev/null
  session=$(date -d "$yesterday 10:00:00" +%s)
  printf '%s - Conectado\r\n%s - Desconectado\r\n' "$(stamp_at "$session")" "$(stamp_at $((session + 3000)))" \
    >"$LOG/Linkhora $(key_at "$session").tvx"
  start_program || return
  wait_tray_icon || return
  limit_warning 30 >/dev/null
  expect_soon 20 "the tip at start" "Linkhora\\x0A0 h 50 min de 1 h (83%)" tray_tip
  local edit want
  while IFS="|" read -r -u 3 edit want; do
    eval "$edit" >/dev/null
    step "registry: $edit"
    expect_soon 40 "the tip after: $edit" "$want" tray_tip
    limit_warning 1 >/dev/null
  done 3<<'EDITS'
reg add "$LIMIT_KEY" /v LimiteHoras /t REG_DWORD /d 2 /f|Linkhora\x0A0 h 50 min de 2 h (41%)
reg add "$LIMIT_KEY" /v LimiteHoras /t REG_SZ /d 3 /f|Linkhora
reg add "$LIMIT_KEY" /v LimiteHoras /t REG_DWORD /d 1 /f|Linkhora\x0A0 h 50 min de 1 h (83%)
reg add "$LIMIT_KEY" /v LimiteHoras /t REG_DWORD /d 745 /f|Linkhora
reg add "$LIMIT_KEY" /v LimiteHoras /t REG_DWORD /d 1 /f|Linkhora\x0A0 h 50 min de 1 h (83%)
reg delete "$LIMIT_KEY" /v LimiteHoras /f|Linkhora
EDITS
  expect_no_box "no error box"
}
