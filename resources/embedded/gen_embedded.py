#!/usr/bin/env python3
"""Writes the language files compiled into tavrel and the table that holds them.

Usage: gen_embedded.py [glyphlist.txt]
Default glyph list: src/config/gen/agl/glyphlist.txt (the Adobe Glyph List).

Outputs (all committed; the build does not run this script):
- resources/embedded/Bulgarian.nameToUnicode, Greek.nameToUnicode,
  Thai.nameToUnicode: the glyph-list names of the Cyrillic, Greek and Thai
  letters ("hex name" lines).
- resources/embedded/<encoding>.unicodeMap for the single-byte encodings
  KOI8-R, ISO-8859-7, ISO-8859-8, Windows-1255 and TIS-620 and the
  multi-byte EUC-CN, GBK, Big5, Big5ascii, EUC-JP, Shift-JIS and
  ISO-2022-CN/JP/KR, from Python's codec tables (themselves made from the
  Unicode Consortium's and the national standards' mapping files):
  "start end code" lines, Unicode ranges in ascending order.
- src/frontend/embedded_resources_data.cpp: every row of the built-in
  resource table, in table order; each file that exists here (and "rc", the
  hand-written configuration text beside this script) stored as a zlib
  stream scrambled with the table's key, the others with length 0 (absent).
"""
import os
import sys
import zlib

HERE = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.normpath(os.path.join(HERE, "..", ".."))
KEY = 0xA5

ROWS = [
    "Adobe-GB1.cidToUnicode", "ISO-2022-CN.unicodeMap", "EUC-CN.unicodeMap", "GBK.unicodeMap",
    "Adobe-CNS1.cidToUnicode", "Big5.unicodeMap", "Big5ascii.unicodeMap",
    "Bulgarian.nameToUnicode", "KOI8-R.unicodeMap", "Greek.nameToUnicode",
    "ISO-8859-7.unicodeMap", "ISO-8859-8.unicodeMap", "Windows-1255.unicodeMap",
    "Adobe-Japan1.cidToUnicode", "ISO-2022-JP.unicodeMap", "EUC-JP.unicodeMap",
    "Shift-JIS.unicodeMap", "Adobe-Korea1.cidToUnicode", "ISO-2022-KR.unicodeMap",
    "Thai.nameToUnicode", "TIS-620.unicodeMap", "rc",
]

NAME_FILES = {
    "Bulgarian": [(0x0400, 0x04FF)],
    "Greek": [(0x0370, 0x03FF), (0x1F00, 0x1FFF)],
    "Thai": [(0x0E00, 0x0E7F)],
}

SINGLE_BYTE = {
    "KOI8-R": "koi8_r",
    "ISO-8859-7": "iso8859_7",
    "ISO-8859-8": "iso8859_8",
    "Windows-1255": "cp1255",
    "TIS-620": "tis_620",
}


# Multi-byte text encodings: codec and how its codes are kept. Big5 keeps
# only the double-byte characters; Big5ascii adds ASCII as single bytes.
# The ISO 2022 maps give the 7-bit double-byte codes of the national set
# and ASCII as itself (the shift sequences are the writer's business).
MULTI_BYTE = {
    "EUC-CN": ("gb2312", {}),
    "GBK": ("gbk", {}),
    "Big5": ("big5", {"ascii_bytes": False, "lengths": (2,)}),
    "Big5ascii": ("big5", {}),
    "EUC-JP": ("euc_jp", {"lengths": (1, 2, 3)}),
    "Shift-JIS": ("shift_jis", {}),
    "ISO-2022-CN": ("gb2312", {"seven_bit": True}),
    "ISO-2022-JP": ("euc_jp", {"seven_bit": True}),
    "ISO-2022-KR": ("euc_kr", {"seven_bit": True}),
}


def glyph_list(path):
    pairs = []
    with open(path, encoding="utf-8") as f:
        for line in f:
            line = line.strip()
            if not line or line.startswith("#"):
                continue
            name, codes = line.split(";")
            codes = codes.split()
            if len(codes) == 1:
                pairs.append((name, int(codes[0], 16)))
    return pairs


def name_file(pairs, ranges):
    lines = ["%04x %s\n" % (u, name) for name, u in pairs if any(a <= u <= b for a, b in ranges)]
    return "".join(lines)


def single_byte_codes(codec):
    # Unicode value -> byte code of a single-byte codec (the lowest code
    # when several bytes decode to one character).
    by_unicode = {}
    for code in range(256):
        try:
            ch = bytes([code]).decode(codec)
        except UnicodeDecodeError:
            continue
        if len(ch) == 1:
            by_unicode.setdefault(ord(ch), bytes([code]))
    return by_unicode


def multi_byte_codes(codec, ascii_bytes=True, seven_bit=False, lengths=(1, 2)):
    # Unicode value -> byte code of a multi-byte codec over the Basic
    # Multilingual Plane. ascii_bytes: U+0000..U+007F keep their single
    # byte. seven_bit: the double-byte codes of an EUC codec with their high
    # bits cleared (the 94 x 94 sets as ISO 2022 writes them between its
    # shifts). lengths: the code lengths kept.
    by_unicode = {}
    for u in range(0x10000):
        if 0xD800 <= u <= 0xDFFF:
            continue
        if u < 0x80:
            if ascii_bytes:
                by_unicode[u] = bytes([u])
            continue
        try:
            code = chr(u).encode(codec)
        except UnicodeEncodeError:
            continue
        # Only codes that decode back to the same character (no one-way
        # fallbacks).
        if code.decode(codec, errors="replace") != chr(u):
            continue
        if seven_bit:
            if len(code) != 2 or code[0] < 0xA1 or code[1] < 0xA1:
                continue
            code = bytes([code[0] & 0x7F, code[1] & 0x7F])
        elif len(code) not in lengths:
            continue
        by_unicode[u] = code
    return by_unicode


def unicode_map(by_unicode):
    # Runs of consecutive Unicode values with consecutive codes of the same
    # length become one "start end code" line; single values "value code".
    lines = []
    items = sorted(by_unicode.items())
    num = lambda b: int.from_bytes(b, "big")
    i = 0
    while i < len(items):
        j = i
        while (j + 1 < len(items) and items[j + 1][0] == items[j][0] + 1
               and len(items[j + 1][1]) == len(items[i][1])
               and num(items[j + 1][1]) == num(items[j][1]) + 1):
            j += 1
        if i == j:
            lines.append("%04x %s\n" % (items[i][0], items[i][1].hex()))
        else:
            lines.append("%04x %04x %s\n" % (items[i][0], items[j][0], items[i][1].hex()))
        i = j + 1
    return "".join(lines)


def write(path, text):
    with open(path, "w", encoding="ascii", newline="\n") as f:
        f.write(text)


def main():
    agl = sys.argv[1] if len(sys.argv) > 1 else os.path.join(ROOT, "src/config/gen/agl/glyphlist.txt")
    pairs = glyph_list(agl)
    for lang, ranges in NAME_FILES.items():
        write(os.path.join(HERE, lang + ".nameToUnicode"), name_file(pairs, ranges))
    for enc, codec in SINGLE_BYTE.items():
        write(os.path.join(HERE, enc + ".unicodeMap"), unicode_map(single_byte_codes(codec)))
    for enc, (codec, kwargs) in MULTI_BYTE.items():
        write(os.path.join(HERE, enc + ".unicodeMap"), unicode_map(multi_byte_codes(codec, **kwargs)))

    out = []
    out.append("// Generated by resources/embedded/gen_embedded.py; do not edit.\n")
    out.append("// The built-in resource table: each present file of resources/embedded as a\n")
    out.append("// zlib stream scrambled with kEmbeddedScrambleKey; absent rows have length 0.\n")
    out.append('#include "frontend/embedded_resources.h"\n\n')
    out.append("namespace {\n\n")
    rows = []
    for i, name in enumerate(ROWS):
        path = os.path.join(HERE, name)
        if not os.path.exists(path):
            rows.append('    {"%s", 0, nullptr},\n' % name)
            continue
        with open(path, "rb") as f:
            packed = bytes(b ^ KEY for b in zlib.compress(f.read(), 9))
        out.append("// %s\nconst unsigned char kRow%d[] = {\n" % (name, i))
        for at in range(0, len(packed), 16):
            out.append("    " + ",".join("0x%02x" % b for b in packed[at:at + 16]) + ",\n")
        out.append("};\n\n")
        rows.append('    {"%s", %d, kRow%d},\n' % (name, len(packed), i))
    out.append("}  // namespace\n\n")
    out.append("const unsigned char kEmbeddedScrambleKey = 0x%02x;\n\n" % KEY)
    out.append("const EmbeddedResource kEmbeddedResources[] = {\n")
    out.extend(rows)
    out.append("};\n\n")
    out.append("const int kEmbeddedResourceCount = %d;\n" % len(ROWS))
    write(os.path.join(ROOT, "src/frontend/embedded_resources_data.cpp"), "".join(out))


if __name__ == "__main__":
    main()
