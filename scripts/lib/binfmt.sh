# The binfmt_misc rule for 32-bit x86 programs (sourced by setup.sh, and by
# emulated.sh inside its namespace).

# i386 ELF executables and shared objects (e_type 2 or 3), as qemu's own
# binfmt configuration has it; binfmt_misc itself reads the \x escapes.
I386_MAGIC='\x7fELF\x01\x01\x01\x00\x00\x00\x00\x00\x00\x00\x00\x00\x02\x00\x03\x00'
I386_MASK='\xff\xff\xff\xff\xff\xfe\xfe\x00\xff\xff\xff\xff\xff\xff\xff\xff\xfe\xff\xff\xff'

# The line that registers INTERPRETER under NAME for them, for
# binfmt_misc/register. F: the kernel opens the interpreter now, so it is
# found inside chroots and namespaces too (and may be deleted at once).
i386_rule() {  # name interpreter
  printf ':%s:M::%s:%s:%s:F' "$1" "$I386_MAGIC" "$I386_MASK" "$2"
}
