#!/usr/bin/env bash
# Installs what a fresh Debian 12 machine lacks to build, test and run
# Linkhora. Safe to run again: it asks apt only for what is missing. Runs as
# root, or through sudo when there is one.
#
#   scripts/setup.sh          everything the default test run needs
#   scripts/setup.sh i686     that, and 32-bit Wine for the shipped program's runs
#   scripts/setup.sh bench    only what the native build of the benchmarks needs
#   scripts/setup.sh release  only what scripts/release.sh needs
#
# It also makes 32-bit Linux programs run (32-bit Wine and the -m32 unit
# tests need them): where the kernel refuses them ("Exec format error") it
# registers qemu's user-mode emulator for them through binfmt_misc. A machine
# that runs them itself is left alone. Where that cannot be done (no right to
# mount or register), it says so; the -m32 unit tests are then skipped, and
# the i686 part fails.
#
# 32-bit Wine only for the i686 part: installed, it makes every 64-bit
# prefix set up its 32-bit half too, minutes under the emulator.
set -euo pipefail
source "$(dirname "$0")/lib/env.sh"
source "$ROOT/scripts/lib/toolchains.sh"
source "$ROOT/scripts/lib/binfmt.sh"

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
  # the unit tests built -m32, and the emulator for kernels that do not run
  # 32-bit programs
  g++-multilib qemu-user-static
)
toolchain_packages=()
while read -r _ package; do toolchain_packages+=("$package"); done < <(toolchain_tools)
packages+=("${toolchain_packages[@]}")

case "${1:-}" in
  "") ;;
  i686) packages+=(wine32:i386) ;;  # the shipped program's runs
  bench) packages=("${bench_packages[@]}") ;;
  # the 32-bit build, the version record's reader and the zip (python3's zipfile)
  release) packages=(cmake ninja-build git python3 coreutils binutils-mingw-w64 "${toolchain_packages[@]}") ;;
  *)
    echo "usage: scripts/setup.sh [i686|bench|release]" >&2
    exit 2
    ;;
esac

as_root=()
if [ "$(id -u)" -ne 0 ]; then
  if command -v sudo >/dev/null; then
    as_root=(sudo)
  else
    as_root=(no_root)
  fi
fi
no_root() {
  echo "setup: cannot run $*: run scripts/setup.sh as root (there is no sudo)" >&2
  exit 1
}

missing=()
for p in "${packages[@]}"; do
  [[ " ${missing[*]} " == *" $p "* ]] && continue
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done

if ((${#missing[@]} == 0)); then
  echo "setup: everything is installed"
else
  echo "setup: installing ${missing[*]}"
  # wine32:i386 comes from the i386 half of the archive.
  if [[ " ${missing[*]} " == *":i386 "* ]] && ! dpkg --print-foreign-architectures | grep -qx i386; then
    "${as_root[@]}" dpkg --add-architecture i386
  fi
  # env passes the setting through sudo, which would drop it.
  "${as_root[@]}" env DEBIAN_FRONTEND=noninteractive apt-get update -q
  "${as_root[@]}" env DEBIAN_FRONTEND=noninteractive \
    apt-get install -y -q --no-install-recommends "${missing[@]}"
fi
case "${1:-}" in bench | release) exit 0 ;; esac

# A tiny static 32-bit program: does this machine run it?
runs_32bit() {
  local dir rc
  dir=$(mktemp -d)
  printf 'int main(void) { return 0; }\n' >"$dir/t.c"
  gcc -m32 -static -o "$dir/t" "$dir/t.c" || {
    rm -rf "$dir"
    echo "setup: cannot build a 32-bit program (gcc -m32 -static; g++-multilib)" >&2
    exit 1
  }
  "$dir/t" 2>/dev/null
  rc=$?
  rm -rf "$dir"
  return $rc
}
runs_32bit && exit 0
binfmt=/proc/sys/fs/binfmt_misc
register_qemu() {
  echo "setup: this kernel does not run 32-bit programs: registering qemu-i386 for them"
  [ -e "$binfmt/register" ] || "${as_root[@]}" mount -t binfmt_misc binfmt_misc "$binfmt" || return 1
  if [ ! -e "$binfmt/qemu-i386" ]; then
    i386_rule qemu-i386 /usr/bin/qemu-i386-static | "${as_root[@]}" tee "$binfmt/register" >/dev/null || return 1
  fi
  [ "$(head -1 "$binfmt/qemu-i386" 2>/dev/null)" = enabled ] || {
    echo "setup: qemu-i386 is registered but disabled ($binfmt/qemu-i386)" >&2
    return 1
  }
  runs_32bit
}
register_qemu && exit 0
echo "setup: 32-bit programs cannot be made to run here; the -m32 unit tests will be skipped" >&2
# The shipped program's runs cannot do without them.
[ "${1:-}" != i686 ] || exit 1
exit 0
