#!/usr/bin/env bash
# Runs the program (x86-64 build) under Wine, on the current display or, when
# there is none, on a virtual one. Its log files go to the current directory
# of the run: $LINKHORA_DIR, by default ./run in the project.
set -euo pipefail
source "$(dirname "$0")/env.sh"
"$ROOT/scripts/setup.sh"
"$ROOT/scripts/build.sh" win64
"$ROOT/scripts/wine-prefix.sh" >/dev/null
dir="${LINKHORA_DIR:-$ROOT/run}"
mkdir -p "$dir"
export WINEPREFIX="${WINEPREFIX:-$BUILD/wine/template}"
cd "$dir"
if [ -n "${DISPLAY:-}" ]; then
  exec "$WINE64" "$BUILD/win64/linkhora.exe"
else
  exec xvfb-run -a "$WINE64" "$BUILD/win64/linkhora.exe"
fi
