#!/usr/bin/env bash
# Runs a command (a shell by default) as on a machine whose kernel runs no
# 32-bit code: in a user and mount namespace with a binfmt_misc of its own
# (Linux 6.7 or later), where 32-bit ELF programs run under qemu-i386-static,
# or with --refuse fail with "Exec format error" (what scripts/setup.sh then
# meets, and answers by registering qemu itself).
#
#   scripts/emulated.sh [--refuse] [command...]
#   scripts/emulated.sh scripts/test.sh i686
set -euo pipefail
refuse=""
if [ "${1:-}" = --refuse ]; then
  refuse=1
  shift
fi
[ $# -gt 0 ] || set -- bash
exec unshare --user --map-root-user --mount bash -c '
  set -e
  # The rule scripts/setup.sh registers.
  source "$1"
  refuse=$2
  shift 2
  binfmt=/proc/sys/fs/binfmt_misc
  mount -t binfmt_misc binfmt_misc "$binfmt"
  if [ -n "$refuse" ]; then
    # An interpreter that is no program: the kernel answers ENOEXEC.
    not=$(mktemp)
    echo "not a program" >"$not"
    chmod +x "$not"
    i386_rule refuse-i386 "$not" >"$binfmt/register"
    rm -f "$not"
  else
    i386_rule qemu-i386 /usr/bin/qemu-i386-static >"$binfmt/register"
  fi
  exec "$@"
' emulated "$(cd "$(dirname "$0")" && pwd)/lib/binfmt.sh" "$refuse" "$@"
