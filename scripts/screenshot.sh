#!/usr/bin/env bash
# Makes the README's pictures of the main window, the history, the limit's
# box, the tariff's box and the history with a tariff again:
# runs the demo (a scripted session under Wine) and copies its screenshots
# to docs/.
set -euo pipefail
source "$(dirname "$0")/lib/env.sh"
"$ROOT/scripts/run.sh" --demo
mkdir -p "$ROOT/docs"
cp "$ROOT/run/linkhora-main.png" "$ROOT/docs/main-window.png"
echo "docs/main-window.png: $(identify -format '%wx%h' "$ROOT/docs/main-window.png" 2>/dev/null)"
cp "$ROOT/run/linkhora-history.png" "$ROOT/docs/history-window.png"
echo "docs/history-window.png: $(identify -format '%wx%h' "$ROOT/docs/history-window.png" 2>/dev/null)"
cp "$ROOT/run/linkhora-limit.png" "$ROOT/docs/limit-box.png"
echo "docs/limit-box.png: $(identify -format '%wx%h' "$ROOT/docs/limit-box.png" 2>/dev/null)"
cp "$ROOT/run/linkhora-tariff.png" "$ROOT/docs/tariff-box.png"
echo "docs/tariff-box.png: $(identify -format '%wx%h' "$ROOT/docs/tariff-box.png" 2>/dev/null)"
cp "$ROOT/run/linkhora-history-tariff.png" "$ROOT/docs/history-tariff.png"
echo "docs/history-tariff.png: $(identify -format '%wx%h' "$ROOT/docs/history-tariff.png" 2>/dev/null)"
