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
  refuse=$1
  shift
  binfmt=/proc/sys/fs/binfmt_misc
  mount -t binfmt_misc binfmt_misc "$binfmt"
  # i386 ELF executables and shared objects, as scripts/setup.sh registers them.
  magic="\x7fELF\x01\x01\x01\x00\x00\x00\x00\x00\x00\x00\x00\x00\x02\x00\x03\x00"
  mask="\xff\xff\xff\xff\xff\xfe\xfe\x00\xff\xff\xff\xff\xff\xff\xff\xff\xfe\xff\xff\xff"
  if [ -n "$refuse" ]; then
    # An interpreter that is no program: the kernel answers ENOEXEC. F opens
    # it now, so it may go at once.
    not=$(mktemp)
    echo "not a program" >"$not"
    chmod +x "$not"
    printf ":refuse-i386:M::%s:%s:%s:F" "$magic" "$mask" "$not" >"$binfmt/register"
    rm -f "$not"
  else
    printf ":qemu-i386:M::%s:%s:/usr/bin/qemu-i386-static:F" "$magic" "$mask" >"$binfmt/register"
  fi
  exec "$@"
' emulated "$refuse" "$@"
