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
  touch "$template/.ready"
fi
echo "$template"
