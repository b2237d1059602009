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
# Without a CR: a VERSION saved on Windows names the same version.
version=$(head -1 "$ROOT/VERSION" | tr -d '\r')
# name|how the copy is spoiled (a python expression on the bytes t)|what the check must say
cases=(
  'a quote the program lacks|t.replace(b"\"Fechar\"", b"\"Sair\"", 1)|quotes "Sair", which is not a text of the program'
  'a caption inside a longer text|t.replace(b"\"Inicializar\"", b"\"Inicializar com\"", 1)|quotes "Inicializar com"'
  'a quote cut short|t.replace(b"\"Limite mensal atingido:\"", b"\"Limite mensal ating\"", 1)|quotes "Limite mensal ating"'
  'a quote one letter off|t.replace(b"\"Limite mensal...\"", b"\"Limite Mensal...\"", 1)|quotes "Limite Mensal..."'
  'a quote without its pair|t.replace(b"\"Esconder\"", b"\"Esconder", 1)|a double quote without its pair'
  'typographic quotes|t.replace(b"\"Esconder\"", b"\x93Esconder\x94", 1)|a typographic quote'
  'LF line ends|t.replace(b"\r\n", b"\n")|a line break that is not CR LF'
  'written in UTF-8|t.decode("cp1252").encode("utf-8")|UTF-8, not Windows-1252'
  'a line too long for Notepad|t.replace(b"\r\n", b" " * 80 + b"\r\n", 1)|more than 72'
  'tabs past the width|t.replace(b"\r\n", b"\t" * 8 + b"\r\n", 1)|line 1: 80 columns, more than 72'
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

# The program spoiled instead: its "Inicializar" button renamed, the text
# still inside "Inicializar com Windows". The real LEIAME.txt must be
# refused, however many times the word stands inside longer texts.
spoilt=()
for p in "${programs[@]}"; do
  copy="$work/$(basename "$p")"
  python3 -c 'import sys; b = open(sys.argv[1], "rb").read(); open(sys.argv[2], "wb").write(b.replace(b"\0Inicializar\0", b"\0Inicializer\0"))' \
    "$p" "$copy"
  spoilt+=("$copy")
done
out=$(python3 "$HERE/check-leiame.py" "$ROOT/LEIAME.txt" "$ROOT/VERSION" "${spoilt[@]}")
rc=$?
says='quotes "Inicializar", which is not a text of the program'
if [ $rc -eq 1 ] && [[ "$out" == *"$says"* ]]; then
  echo "ok: refused: a program whose caption was renamed"
else
  echo "FAIL: not refused as it should be: a program whose caption was renamed: exit $rc, output:"$'\n'"$out"$'\n'"expected to contain: $says"
  failed=1
fi

# A VERSION saved on Windows (CR LF) names the same version.
printf '%s\r\n' "$version" >"$work/VERSION"
if out=$(python3 "$HERE/check-leiame.py" "$ROOT/LEIAME.txt" "$work/VERSION" "${programs[@]}"); then
  echo "ok: a VERSION with CR LF"
else
  echo "FAIL: a VERSION with CR LF:"$'\n'"$out"
  failed=1
fi
exit $failed
