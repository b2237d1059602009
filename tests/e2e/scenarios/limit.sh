# The monthly limit: the cycle's use as the tray tip's second line, its
# warning at the share once, and not again after a restart.

SCENARIOS+=(
  "limit_warning_once|a limit of 1 h from yesterday, 50 min used: the tip's second line, one warning, none after a restart|110"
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
  set_control "conn 1 8192 0 Provedor | modem | Modem1"
  local log lines
  log="$LOG/Linkhora $(date +%Y%m).tvx"
  lines=$(line_count "$log")

  start_program || return
  wait_tray_icon || return
  local cycle warning kind
  cycle="$(date -d "$first" +%d$DS%m) a $(date -d "$last" +%d$DS%m)"
  warning=$(limit_warning 30)
  kind=${warning%% *}
  step "Wine gives the warning as: ${kind:-nothing}"
  [ "$kind" = balloon ] && screenshot limit-balloon
  expect_in "the warning at start, as a balloon or a box" "$warning" \
    "balloon Aviso do limite mensal: 0 h 50 min de 1 h (83%) usados no ciclo de $cycle." \
    "box Aviso do limite mensal: 0 h 50 min de 1 h (83%) usados no ciclo de $cycle."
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
