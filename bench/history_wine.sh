#!/usr/bin/env bash
# The history of a month of about 100 MB (3,000,000 lines) under Wine: the
# x86-64 program in a prefix of its own, as the e2e scenarios run it. Prints
# the time from the right arrow's click until the program takes messages
# again with the history shown, and the program's memory (VmRSS and its
# peak VmHWM of its Wine process) and CPU: before opening, open, after a
# second click on the arrow (a refresh while open), after closing, and
# opened and closed once more (what the heap keeps, not what grows).
#
#   bench/history_wine.sh        (needs scripts/build.sh win64; about two minutes)
#
# Sourced by tests/e2e/run.sh as one more file of scenarios (E2E_MORE).
if [ "${BASH_SOURCE[0]}" = "$0" ]; then
  here="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
  out="$here/../build/e2e/history_wine.txt"
  rm -f "$out"
  E2E_MORE="$here/history_wine.sh" E2E_LANES=1 "$here/../tests/e2e/run.sh" history_of_a_big_month
  status=$?
  [ -f "$out" ] && cat "$out"
  exit $status
fi

SCENARIOS+=("history_of_a_big_month|the history of a 100 MB month: time to open, memory before, open, refreshed, closed|150")

# CPU seconds (user and system) of a process so far.
cpu_of() { awk -v hz="$(getconf CLK_TCK)" '{ printf "%.2f", ($14 + $15) / hz }' "/proc/$1/stat"; }
# kB of a field of /proc/PID/status.
status_kb() { awk -v f="$2:" '$1 == f { print $2 }' "/proc/$1/status"; }
memory_row() {  # what pid [seconds cpu]
  printf '| %s | %s | %s | %s | %s |\n' "$1" "$(($(status_kb "$2" VmRSS) / 1024))" "$(($(status_kb "$2" VmHWM) / 1024))" \
    "${3:-}" "${4:-}" >>"$TABLE"
}
# The history opened with the right arrow, until the program takes messages
# again; with "posted", the arrow's click posted to it (the history covers it).
timed_open() {  # what pid [posted]
  local t0 c0 took
  t0=$(date +%s.%N)
  c0=$(cpu_of "$2")
  if [ -n "${3:-}" ]; then
    probe click FLinkhora @280,220 >/dev/null || { fail "no right arrow to click"; return 1; }
  else
    open_history || return
  fi
  took=$(seconds_to_idle "$t0")
  memory_row "$1" "$2" "$took" "$(echo "$(cpu_of "$2") $c0" | awk '{ printf "%.2f", $1 - $2 }')"
}
close_history() {  # what pid
  probe close "$HIST" >/dev/null
  wait_until 10 eval '! probe wait "$HIST" 0 visible >/dev/null' || fail "the history did not close"
  settle
  memory_row "$1" "$2"
}
# Seconds from now until the program takes a message again.
seconds_to_idle() {  # t0
  probe idle class:TApplication 300 >/dev/null || fail "the program did not take a message within 300 s"
  echo "$(date +%s.%N) $1" | awk '{ printf "%.2f", $1 - $2 }'
}

history_of_a_big_month() {
  TABLE="$E2E/history_wine.txt"
  read_locale
  local ym log pid t0
  ym=$(date +%Y%m)
  log="$LOG/Linkhora $ym.tvx"
  # 1,500,000 sessions of the current month, each day's in turn.
  awk -v ds="$DS" -v ts="$TS" -v m="${ym:4:2}" -v y="${ym:0:4}" 'BEGIN {
    for (i = 0; i < 1500000; i++) {
      d = 1 + i % 28; h = int(i / 28) % 23; mi = i % 60
      printf "%02d%s%s%s%s %02d%s%02d%s00 - Conectado\r\n", d, ds, m, ds, y, h, ts, mi, ts
      printf "%02d%s%s%s%s %02d%s%02d%s30 - Desconectado\r\n", d, ds, m, ds, y, h + 1, ts, mi, ts
    } }' >"$log"
  step "log of $(wc -c <"$log") bytes, $(wc -l <"$log") lines"
  start_program || return
  wait_tray_icon || return
  show_main_window || return
  settle
  pid=$(program_pids | head -1)
  [ -n "$pid" ] || { fail "no Unix process of the program"; return 1; }
  t0=$(date +%s.%N)
  LC_ALL=C wc -l "$log" >/dev/null
  local wc
  wc=$(echo "$(date +%s.%N) $t0" | awk '{ printf "%.2f", $1 - $2 }')
  {
    echo "history of a month of $(($(wc -c <"$log") / 1000000)) MB ($(wc -l <"$log") lines) under Wine, x86-64;"
    echo "wc -l of the same log: $wc s"
    echo
    echo "| state | VmRSS MB | VmHWM MB | s to open | CPU s |"
    echo "|---|---|---|---|---|"
  } >"$TABLE"
  memory_row "before opening" "$pid"
  timed_open "open" "$pid" || return
  expect "the sessions of the month shown" "Sess\\xF5es de $(month_caption "$ym"):" \
    "$(probe texts "$HIST" | awk -F'\t' '$3 == "class=TLabel" { sub(/^text=/, "", $8); print $8 }' | grep '^Sess')"
  # The arrow again, the history open: a refresh.
  timed_open "after a refresh while open" "$pid" posted || return
  close_history "after closing" "$pid"
  timed_open "opened again" "$pid" || return
  close_history "closed again" "$pid"
  step "$(cat "$TABLE")"
}
