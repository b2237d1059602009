#!/usr/bin/env bash
# Installs what a fresh Debian 12 machine lacks to build, test and run
# Linkhora. Safe to run again: it asks apt only for what is missing. Runs as
# root, or through sudo when there is one.
#
#   scripts/setup.sh          everything
#   scripts/setup.sh bench    only what the native build of the benchmarks needs
set -euo pipefail
source "$(dirname "$0")/env.sh"
source "$ROOT/scripts/toolchains.sh"

# The native build (its configuring asks for GoogleTest too) and the benchmarks.
bench_packages=(build-essential cmake ninja-build libgtest-dev libbenchmark-dev)
packages=(
  # native build, unit tests, benchmarks
  "${bench_packages[@]}" googletest
  # the cross compilers of cmake/mingw-*.cmake come below; objdump and windres
  binutils-mingw-w64 mingw-w64-tools
  # Wine (64-bit only) and its fonts, a virtual display, mouse and screenshots
  wine wine64 fonts-wine xvfb xauth xdotool imagemagick x11-utils
  # X extensions Wine's display driver loads at run time (only recommended)
  libxrender1 libxcursor1 libxi6 libxrandr2 libxfixes3 libxcomposite1 libxinerama1 libxxf86vm1
  # the scripts' own helpers (setsid, timeout, od) and the pictures' generator
  util-linux coreutils python3
)
while read -r _ package; do packages+=("$package"); done < <(toolchain_tools)

case "${1:-}" in
  "") ;;
  bench) packages=("${bench_packages[@]}") ;;
  *)
    echo "usage: scripts/setup.sh [bench]" >&2
    exit 2
    ;;
esac

missing=()
for p in "${packages[@]}"; do
  [[ " ${missing[*]} " == *" $p "* ]] && continue
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done

if ((${#missing[@]} == 0)); then
  echo "setup: everything is installed"
  exit 0
fi

echo "setup: installing ${missing[*]}"
as_root=()
if [ "$(id -u)" -ne 0 ]; then
  if ! command -v sudo >/dev/null; then
    echo "setup: cannot install ${missing[*]}: run scripts/setup.sh as root (there is no sudo)" >&2
    exit 1
  fi
  as_root=(sudo)
fi
# env passes the setting through sudo, which would drop it.
"${as_root[@]}" env DEBIAN_FRONTEND=noninteractive apt-get update -q
"${as_root[@]}" env DEBIAN_FRONTEND=noninteractive \
  apt-get install -y -q --no-install-recommends "${missing[@]}"
