#!/usr/bin/env bash
# Makes the template Wine prefix once per build folder; scenarios copy it.
set -euo pipefail
source "$(dirname "$0")/env.sh"
template="$BUILD/wine/template"
if [ ! -f "$template/.ready" ]; then
  rm -rf "$template"
  mkdir -p "$(dirname "$template")"
  WINEPREFIX="$template" "$WINE64" wineboot -i >/dev/null 2>&1 || true
  WINEPREFIX="$template" wineserver -w
  # Wine's own fonts (MS Sans Serif and friends) are not found where Debian
  # puts them: copy them into the prefix.
  if [ -d /usr/share/wine/fonts ]; then
    cp -n /usr/share/wine/fonts/* "$template/drive_c/windows/Fonts/" 2>/dev/null || true
  fi
  touch "$template/.ready"
fi
echo "$template"
