#!/usr/bin/env python3
"""Reads a Windows program's version record back from its file, apart from the
tools that wrote it: the numbers of VS_FIXEDFILEINFO and the strings, and the
version the program's manifest gives itself.

  version-resource.py PROGRAM.exe            every field, "name<TAB>value" a line
  version-resource.py PROGRAM.exe FIELD      that field's value alone (exit 1 if none)

FIELD: FILEVERSION, PRODUCTVERSION (the numbers, a.b.c.d) or a string's name
(FileVersion, ProductVersion, ...) or ManifestVersion (the assemblyIdentity of
the manifest, resource 24/1). Strings are printed as Windows-1252 bytes.
"""
import struct
import sys
import xml.etree.ElementTree as ET


def resource(pe, kind, ident):
    (lfanew,) = struct.unpack_from("<I", pe, 0x3C)
    if pe[lfanew:lfanew + 4] != b"PE\0\0":
        raise ValueError("not a PE file")
    coff = lfanew + 4
    sections, opt_size = struct.unpack_from("<H12xH", pe, coff + 2)
    opt = coff + 20
    (magic,) = struct.unpack_from("<H", pe, opt)
    dirs = opt + (96 if magic == 0x10B else 112)
    rsrc_rva, _ = struct.unpack_from("<II", pe, dirs + 2 * 8)
    table = []
    for i in range(sections):
        vsize, va, raw_size, raw = struct.unpack_from("<IIII", pe, opt + opt_size + 40 * i + 8)
        table.append((va, max(vsize, raw_size), raw))

    def offset(rva):
        for va, size, raw in table:
            if va <= rva < va + size:
                return rva - va + raw
        raise ValueError("address 0x%x in no section" % rva)

    base = offset(rsrc_rva)

    def entries(at):
        named, ids = struct.unpack_from("<HH", pe, base + at + 12)
        for i in range(named + ids):
            yield struct.unpack_from("<II", pe, base + at + 16 + 8 * i)

    def child(at, wanted=None):
        for name, target in entries(at):
            if wanted is None or name == wanted:
                return target
        raise ValueError("no resource %d/%d" % (kind, ident))

    types = child(0, kind)
    names = child(types & 0x7FFFFFFF, ident)
    data = child(names & 0x7FFFFFFF)
    rva, size = struct.unpack_from("<II", pe, base + data)
    return pe[offset(rva):offset(rva) + size]


def align(n):
    return (n + 3) & ~3


def nodes(rec, at, end):
    while at + 6 <= end:
        length, value_length, text = struct.unpack_from("<HHH", rec, at)
        if length < 6:
            return
        key_end = rec.find(b"\0\0", at + 6)
        while (key_end - at) % 2:
            key_end = rec.find(b"\0\0", key_end + 1)
        key = rec[at + 6:key_end].decode("utf-16-le")
        value = align(key_end + 2)
        value_end = value + (2 * value_length if text else value_length)
        yield key, rec[value:value_end], text, align(value_end), at + length
        at = align(at + length)


def manifest_version(manifest):
    ns = "{urn:schemas-microsoft-com:asm.v1}"
    identity = ET.fromstring(manifest).find(ns + "assemblyIdentity")
    return [] if identity is None else [("ManifestVersion", identity.get("version", ""))]


def fields(rec):
    out = []
    for key, value, _, children, end in nodes(rec, 0, len(rec)):
        sig, _, fms, fls, pms, pls = struct.unpack_from("<IIIIII", value)
        assert sig == 0xFEEF04BD, "no VS_FIXEDFILEINFO"
        for name, ms, ls in (("FILEVERSION", fms, fls), ("PRODUCTVERSION", pms, pls)):
            out.append((name, "%d.%d.%d.%d" % (ms >> 16, ms & 0xFFFF, ls >> 16, ls & 0xFFFF)))
        for info, _, _, info_children, info_end in nodes(rec, children, end):
            if info != "StringFileInfo":
                continue
            for _, _, _, table_children, table_end in nodes(rec, info_children, info_end):
                for name, text, _, _, _ in nodes(rec, table_children, table_end):
                    out.append((name, text.decode("utf-16-le").rstrip("\0")))
    return out


def main():
    if len(sys.argv) not in (2, 3):
        sys.exit(__doc__)
    with open(sys.argv[1], "rb") as f:
        pe = f.read()
    found = fields(resource(pe, 16, 1))  # RT_VERSION
    try:
        found += manifest_version(resource(pe, 24, 1))  # RT_MANIFEST
    except ValueError:
        pass
    out = sys.stdout.buffer
    if len(sys.argv) == 2:
        for name, value in found:
            out.write(("%s\t%s\n" % (name, value)).encode("cp1252"))
        return
    for name, value in found:
        if name == sys.argv[2]:
            out.write((value + "\n").encode("cp1252"))
            return
    sys.exit(1)


main()
