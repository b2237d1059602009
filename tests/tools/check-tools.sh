#!/usr/bin/env bash
# scripts/check-tools.sh with each tool of the toolchain files hidden in turn
# (a PATH of links to everything else): it must stop with exit status 1 and
# one line naming the tool and its package; its benchmark mode must pass
# without them. Nothing is uninstalled.
set -uo pipefail
HERE="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
source "$HERE/../../scripts/lib/env.sh"
source "$ROOT/scripts/lib/toolchains.sh"

shadow=$(mktemp -d)
trap 'rm -rf "$shadow"' EXIT
# Links to every program on PATH, made once; a check takes one away.
bin="$shadow/bin"
mkdir -p "$bin"
IFS=: read -ra dirs <<<"$PATH"
for dir in "${dirs[@]}"; do
  # The first directory on PATH wins, as in a lookup: ln keeps existing links.
  [ -d "$dir" ] && ln -s "$dir"/* "$bin/" 2>/dev/null
done
failed=0
check() {  # hidden-tool expected-line
  local out rc target
  target=$(readlink "$bin/$1")
  rm -f "$bin/$1"
  out=$(PATH="$bin" "$ROOT/scripts/check-tools.sh" 2>&1)
  rc=$?
  [ -z "$target" ] || ln -s "$target" "$bin/$1"
  if [ "$rc" -eq 1 ] && [ "$out" = "$2" ]; then
    echo "ok: $1 hidden"
  else
    echo "FAIL: $1 hidden: exit $rc, output:"$'\n'"$out"$'\n'"expected:"$'\n'"$2"
    failed=$((failed + 1))
  fi
}

out=$("$ROOT/scripts/check-tools.sh" 2>&1)
if [ $? -ne 0 ]; then
  echo "FAIL: the check fails with every tool there: $out"
  failed=$((failed + 1))
fi
while read -r tool package; do
  check "$tool" "missing: $tool, from the Debian package $package (apt-get install --reinstall $package)"
done < <(toolchain_tools)
check xdotool "missing: xdotool, from the Debian package xdotool (apt-get install --reinstall xdotool)"
check qemu-i386-static "missing: qemu-i386-static, from the Debian package qemu-user-static (apt-get install --reinstall qemu-user-static)"

# The benchmarks' check asks for none of the cross tools, Wine or the display:
# with all of them hidden it still passes.
hidden=(xdotool wineserver Xvfb import x86_64-w64-mingw32-objdump qemu-i386-static)
while read -r tool _; do hidden+=("$tool"); done < <(toolchain_tools)
declare -A target
for tool in "${hidden[@]}"; do
  target[$tool]=$(readlink "$bin/$tool")
  rm -f "$bin/$tool"
done
out=$(PATH="$bin" "$ROOT/scripts/check-tools.sh" bench 2>&1)
rc=$?
for tool in "${hidden[@]}"; do [ -z "${target[$tool]}" ] || ln -s "${target[$tool]}" "$bin/$tool"; done
if [ "$rc" -eq 0 ]; then
  echo "ok: the benchmarks' check with the cross tools and Wine hidden"
else
  echo "FAIL: the benchmarks' check with the cross tools and Wine hidden: exit $rc, output:"$'\n'"$out"
  failed=$((failed + 1))
fi
echo "tool check: $failed failed"
[ "$failed" -eq 0 ]
