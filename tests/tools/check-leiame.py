#!/usr/bin/env python3
"""Checks the user's text against the program it ships with.

  check-leiame.py LEIAME.txt VERSION PROGRAM...

LEIAME.txt: Windows-1252, every line ended by CR LF and at most 72
characters (Notepad shows it without wrapping); every text within double
quotes is one of the program's own, so its bytes must appear in one of
the PROGRAM files (the built program or its libraries, where string
literals stand whole); a quote may run over a line break, read as one
blank; every "versão a.b.c.d" it names is VERSION's. Prints each fault and
exits 1 when there is one.
"""
import re
import sys

WIDTH = 72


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
        if len(line) > WIDTH:
            yield "line %d: %d characters, more than %d" % (n, len(line), WIDTH)
    if text.count('"') % 2:
        yield "a double quote without its pair"
    for quote in re.findall(r'"([^"]*)"', text):
        said = re.sub(r"\s*\r\n\s*", " ", quote)
        wanted = said.encode("cp1252")
        if not wanted or not any(wanted in p for p in programs):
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
    with open(sys.argv[2]) as f:
        version = f.readline().strip()
    programs = []
    for path in sys.argv[3:]:
        with open(path, "rb") as f:
            programs.append(f.read())
    found = list(faults(text, version, programs))
    for fault in found:
        print("%s: %s" % (sys.argv[1], fault))
    sys.exit(1 if found else 0)


main()
