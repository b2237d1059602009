# Wine prefixes, virtual displays and wineservers for the scripts that run
# Windows programs here: scripts/run.sh, scripts/test.sh and the end-to-end
# scenarios (sourced, after env.sh).

# The template prefix, made once per build folder; every run works in a copy.
# Prints its path. wow64: a 64-bit prefix made while 32-bit Wine is installed,
# so it has its 32-bit half, for the shipped 32-bit program: its services and
# tray host stay 64-bit, which matters where qemu runs 32-bit code (minutes
# to set up there all the same: hence the copy kept under build/).
wine_template() {  # [win64|wow64]
  local template="$BUILD/wine/template"
  [ "${1:-}" != wow64 ] || template="$BUILD/wine/template-wow64"
  if [ ! -f "$template/.ready" ]; then
    rm -rf "$template"
    mkdir -p "$(dirname "$template")" || return 1
    # No debugger for a process that crashes on the way: under qemu winedbg
    # cannot look into it and never ends, nor would the wait below.
    WINEPREFIX="$template" WINEARCH=win64 WINEDLLOVERRIDES="$WINEDLLOVERRIDES;winedbg.exe=d" \
      "$WINE64" wineboot -i >/dev/null 2>&1 || true
    WINEPREFIX="$template" wineserver -w || return 1
    if [ "${1:-}" = wow64 ] && [ ! -f "$template/drive_c/windows/syswow64/kernel32.dll" ]; then
      echo "the prefix has no 32-bit half: is 32-bit Wine (wine32:i386) installed?" >&2
      return 1
    fi
    # Wine's own fonts (MS Sans Serif and friends) are not found where Debian
    # puts them: copy them into the prefix.
    if [ -d /usr/share/wine/fonts ]; then
      cp -n /usr/share/wine/fonts/* "$template/drive_c/windows/Fonts/" 2>/dev/null || true
    fi
    touch "$template/.ready" || return 1
  fi
  echo "$template"
}

# A copy of the template at DIR: its files as hard links, the registry files
# (rewritten by the wineserver) as copies. With "full", every file is copied,
# for programs that may write into the prefix's own files.
wine_prefix_copy() {  # template dir [full]
  local template=$1 dir=$2
  mkdir -p "$dir"
  if [ "${3:-}" = full ]; then
    cp -a "$template/." "$dir/"
  else
    cp -al "$template/." "$dir/"
    rm -f "$dir"/*.reg
    cp "$template"/*.reg "$dir/"
  fi
  rm -f "$dir/wineserver" "$dir/.ready"
}

# Ends the wineserver of $WINEPREFIX and every Windows process under it, and
# removes the folder of its socket.
wine_server_stop() {
  local server
  timeout 10 wineserver -k 2>/dev/null
  timeout 10 wineserver -w 2>/dev/null
  server=$(cat "$WINEPREFIX/wineserver" 2>/dev/null)
  # Debian's wine keeps the server's socket in a temporary folder named here.
  [ -n "$server" ] && [[ $server == wine-* ]] && rm -rf "${TMPDIR:-/tmp}/$server"
  return 0
}

# Starts an Xvfb on the first free display number from FIRST to LAST, in a
# session of its own so that Ctrl+C reaches only the script, which stops the
# programs before the display. Sets XVFB_PID and XVFB_DISPLAY (the number);
# false when none could be started.
wine_display_start() {  # first last log-file [WxH]
  local n i screen=${4:-1024x768}
  XVFB_PID=""
  XVFB_DISPLAY=""
  for n in $(seq "$1" "$2"); do
    [ -e "/tmp/.X$n-lock" ] || [ -e "/tmp/.X11-unix/X$n" ] && continue
    setsid Xvfb ":$n" -screen 0 "${screen}x24" -nolisten tcp >"$3" 2>&1 &
    XVFB_PID=$!
    for i in $(seq 1 100); do
      [ -e "/tmp/.X11-unix/X$n" ] && break
      kill -0 "$XVFB_PID" 2>/dev/null || break
      sleep 0.1
    done
    if kill -0 "$XVFB_PID" 2>/dev/null && [ -e "/tmp/.X11-unix/X$n" ]; then
      XVFB_DISPLAY=$n
      return 0
    fi
    XVFB_PID=""
  done
  return 1
}

wine_display_stop() {  # pid
  [ -n "${1:-}" ] || return 0
  kill "$1" 2>/dev/null
  wait "$1" 2>/dev/null
  return 0
}
