#!/usr/bin/env bash
# Makes the README's picture of the main window again: runs the demo (a
# scripted session under Wine) and copies its screenshot to docs/.
set -euo pipefail
source "$(dirname "$0")/env.sh"
"$ROOT/scripts/run.sh" --demo
mkdir -p "$ROOT/docs"
cp "$ROOT/run/linkhora-main.png" "$ROOT/docs/main-window.png"
echo "docs/main-window.png: $(identify -format '%wx%h' "$ROOT/docs/main-window.png" 2>/dev/null)"
