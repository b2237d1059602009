#!/usr/bin/env python3
"""Checks the user's text against the program it ships with.

  check-leiame.py LEIAME.txt VERSION PROGRAM...

LEIAME.txt: Windows-1252, every line ended by CR LF and at most 72
columns (a tab runs to the next multiple of 8, as Notepad shows it);
program texts within plain double quotes, never typographic ones; every
such text is one of the program's own, a whole string of a PROGRAM's
constant data (the .rodata sections of ELF objects or archives, the
.rdata sections of a PE program or COFF objects; symbol names are not
texts), allowing the program's own leading blank and trailing ":" or
blank; a quote may run over a line break, read as one blank; every
"versão a.b.c.d" it names is VERSION's. Prints each fault and exits 1
when there is one.
"""
import re
import struct
import sys

WIDTH = 72
TAB = 8


def elf_sections(b):
    wide = b[4] == 2
    if b[5] != 1:
        raise ValueError("big-endian ELF")
    if wide:
        shoff, = struct.unpack_from("<Q", b, 0x28)
        shentsize, shnum, shstrndx = struct.unpack_from("<HHH", b, 0x3A)
        fmt = "<IIQQQQ"
    else:
        shoff, = struct.unpack_from("<I", b, 0x20)
        shentsize, shnum, shstrndx = struct.unpack_from("<HHH", b, 0x2E)
        fmt = "<IIIIII"
    heads = [struct.unpack_from(fmt, b, shoff + i * shentsize) for i in range(shnum)]
    names = heads[shstrndx]
    for name, kind, _flags, _addr, offset, size in heads:
        if kind != 1:  # SHT_PROGBITS: data the program carries
            continue
        start = names[4] + name
        yield b[start:b.index(b"\0", start)].decode("latin-1"), b[offset:offset + size]


def coff_sections(b, at):
    """The sections of a COFF header at b[at:] (an object, or a PE image's)."""
    count, = struct.unpack_from("<H", b, at + 2)
    symbols, nsymbols, optional = struct.unpack_from("<IIH", b, at + 8)
    table = at + 20 + optional
    for i in range(count):
        raw = b[table + 40 * i:table + 40 * i + 40]
        name = raw[:8].rstrip(b"\0").decode("latin-1")
        vsize, _va, rsize, offset = struct.unpack_from("<IIII", raw, 8)
        if name.startswith("/"):  # a long name, in the string table
            start = symbols + 18 * nsymbols + int(name[1:])
            name = b[start:b.index(b"\0", start)].decode("latin-1")
        size = min(vsize, rsize) if optional and vsize else rsize
        yield name, b[offset:offset + size]


def ar_members(b):
    at = 8
    while at + 60 <= len(b):
        size = int(b[at + 48:at + 58])
        name = b[at:at + 16].rstrip()
        if name not in (b"/", b"//", b"/SYM64/", b"__.SYMDEF"):
            yield b[at + 60:at + 60 + size]
        at += 60 + size + (size & 1)


def string_data(b):
    """The constant data of a program, an object or an archive of them."""
    if b.startswith(b"!<arch>\n"):
        for member in ar_members(b):
            yield from string_data(member)
        return
    if b.startswith(b"\x7fELF"):
        sections, wanted = elf_sections(b), (".rodata",)
    elif b.startswith(b"MZ"):
        pe, = struct.unpack_from("<I", b, 0x3C)
        if b[pe:pe + 4] != b"PE\0\0":
            raise ValueError("an MZ file that is not a PE program")
        sections, wanted = coff_sections(b, pe + 4), (".rdata", ".rodata")
    elif b[:2] in (b"\x4c\x01", b"\x64\x86"):  # COFF objects: i386, x86-64
        sections, wanted = coff_sections(b, 0), (".rdata", ".rodata")
    else:
        return
    for name, data in sections:
        if name.startswith(wanted):
            yield data


def has_text(wanted, data):
    return re.search(b"\0 ?" + re.escape(wanted) + b":? ?\0", data) is not None


def faults(text_bytes, version, programs):
    if any(b >= 0x80 for b in text_bytes):
        try:
            text_bytes.decode("utf-8")
            yield "UTF-8, not Windows-1252"
            return
        except UnicodeDecodeError:
            pass
    try:
        text = text_bytes.decode("cp1252")
    except UnicodeDecodeError as e:
        yield "not Windows-1252: byte 0x%02X at %d" % (text_bytes[e.start], e.start)
        return
    if not text.endswith("\r\n"):
        yield "does not end with CR LF"
    lines = text.split("\r\n")
    for n, line in enumerate(lines, 1):
        if "\r" in line or "\n" in line:
            yield "line %d: a line break that is not CR LF" % n
        columns = len(line.expandtabs(TAB))
        if columns > WIDTH:
            yield "line %d: %d columns, more than %d" % (n, columns, WIDTH)
        if "\u201c" in line or "\u201d" in line:
            yield "line %d: a typographic quote; program texts take plain double quotes" % n
    if text.count('"') % 2:
        yield "a double quote without its pair"
    for quote in re.findall(r'"([^"]*)"', text):
        said = re.sub(r"\s*\r\n\s*", " ", quote)
        wanted = said.encode("cp1252")
        if not wanted or not any(has_text(wanted, p) for p in programs):
            yield 'quotes "%s", which is not a text of the program' % said
    named = re.findall(r"[Vv]ers[\u00e3a]o (\d+(?:\.\d+)+)", text)
    if not named:
        yield "names no version"
    for v in named:
        if v != version:
            yield "names version %s, VERSION says %s" % (v, version)


def main():
    if len(sys.argv) < 4:
        sys.exit(__doc__)
    with open(sys.argv[1], "rb") as f:
        text = f.read()
    with open(sys.argv[2], "rb") as f:
        version = f.readline().decode("ascii", "replace").strip()
    programs = []
    for path in sys.argv[3:]:
        with open(path, "rb") as f:
            # A NUL before each section, so that its first string stands whole.
            data = [b"\0" + d for d in string_data(f.read())]
        if not data:
            sys.exit("%s: no constant data found (not an ELF, PE or COFF program, object or archive)" % path)
        programs.extend(data)
    found = list(faults(text, version, programs))
    for fault in found:
        print("%s: %s" % (sys.argv[1], fault))
    sys.exit(1 if found else 0)


main()
