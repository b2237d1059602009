#!/usr/bin/env bash
# LEIAME.txt against the program (tests/tools/check-leiame.py), and the check
# itself on copies spoiled one way each: it must refuse every one of them,
# naming the fault.
#
#   tests/tools/check-leiame.sh PROGRAM...   (default: the native build's core library)
set -uo pipefail
HERE="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
source "$HERE/../../scripts/lib/env.sh"

programs=("$@")
((${#programs[@]})) || programs=("$BUILD/native/liblinkhora_core.a")
check() { python3 "$HERE/check-leiame.py" "$1" "$ROOT/VERSION" "${programs[@]}"; }

failed=0
if out=$(check "$ROOT/LEIAME.txt"); then
  echo "ok: LEIAME.txt"
else
  echo "FAIL: LEIAME.txt:"$'\n'"$out"
  failed=1
fi

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
version=$(head -1 "$ROOT/VERSION")
# name|how the copy is spoiled (a python expression on the bytes t)|what the check must say
cases=(
  'a quote the program lacks|t.replace(b"\"Fechar\"", b"\"Sair\"", 1)|quotes "Sair", which is not a text of the program'
  'a quote one letter off|t.replace(b"\"Limite mensal...\"", b"\"Limite Mensal...\"", 1)|quotes "Limite Mensal..."'
  'a quote without its pair|t.replace(b"\"Esconder\"", b"\"Esconder", 1)|a double quote without its pair'
  'LF line ends|t.replace(b"\r\n", b"\n")|a line break that is not CR LF'
  'written in UTF-8|t.decode("cp1252").encode("utf-8")|UTF-8, not Windows-1252'
  'a line too long for Notepad|t.replace(b"\r\n", b" " * 80 + b"\r\n", 1)|more than 72'
  'another version|t.replace(b"o '"$version"'", b"o 9.9.9.9")|names version 9.9.9.9, VERSION says '"$version"
)
for c in "${cases[@]}"; do
  IFS='|' read -r name spoil says <<<"$c"
  python3 -c 'import sys; t = open(sys.argv[1], "rb").read(); open(sys.argv[2], "wb").write('"$spoil"')' \
    "$ROOT/LEIAME.txt" "$work/LEIAME.txt"
  out=$(check "$work/LEIAME.txt")
  rc=$?
  if [ $rc -eq 1 ] && [[ "$out" == *"$says"* ]]; then
    echo "ok: refused: $name"
  else
    echo "FAIL: not refused as it should be: $name: exit $rc, output:"$'\n'"$out"$'\n'"expected to contain: $says"
    failed=1
  fi
done
exit $failed
