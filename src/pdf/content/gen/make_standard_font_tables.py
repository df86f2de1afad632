#!/usr/bin/env python3
"""Writes src/pdf/content/standard_font_tables.cpp: the built-in encodings
(StandardEncoding, WinAnsiEncoding, MacExpertEncoding and the built-in
encodings of Symbol and ZapfDingbats) and the glyph widths of the standard 14
fonts.

Usage: make_standard_font_tables.py [afm-folder] [output.cpp]
Defaults: /usr/share/fonts/type1/urw-base35 (Debian's fonts-urw-base35), and
../standard_font_tables.cpp beside this script.

Sources, all Debian package files or files of this repository:
- the URW base-35 AFM files, metric clones of the Adobe core 14 fonts: widths,
  StandardEncoding (the codes of the AdobeStandardEncoding fonts) and the
  built-in encodings of Symbol and ZapfDingbats (their font-specific codes);
- Python's cp1252 codec with the Adobe Glyph List (src/config/gen/agl) for
  WinAnsiEncoding, with the PDF choices for codes cp1252 leaves undefined;
- MacExpertEncoding (ISO 32000-1, Annex D), written out below.
The widths tables keep the glyphs any of the encodings name, plus the Latin
Extended-A letters; Symbol and ZapfDingbats keep all their glyphs.
"""
import codecs
import os
import sys

here = os.path.dirname(os.path.abspath(__file__))
repo = os.path.normpath(os.path.join(here, "..", "..", "..", ".."))

# (PDF name, AFM file)
FONTS = [
    ("Courier", "NimbusMonoPS-Regular"),
    ("Courier-Bold", "NimbusMonoPS-Bold"),
    ("Courier-BoldOblique", "NimbusMonoPS-BoldItalic"),
    ("Courier-Oblique", "NimbusMonoPS-Italic"),
    ("Helvetica", "NimbusSans-Regular"),
    ("Helvetica-Bold", "NimbusSans-Bold"),
    ("Helvetica-BoldOblique", "NimbusSans-BoldItalic"),
    ("Helvetica-Oblique", "NimbusSans-Italic"),
    ("Symbol", "StandardSymbolsPS"),
    ("Times-Bold", "NimbusRoman-Bold"),
    ("Times-BoldItalic", "NimbusRoman-BoldItalic"),
    ("Times-Italic", "NimbusRoman-Italic"),
    ("Times-Roman", "NimbusRoman-Regular"),
    ("ZapfDingbats", "D050000L"),
]

# MacExpertEncoding, octal code -> glyph name.
MAC_EXPERT = {
    0o040: "space", 0o041: "exclamsmall", 0o042: "Hungarumlautsmall", 0o043: "centoldstyle",
    0o044: "dollaroldstyle", 0o045: "dollarsuperior", 0o046: "ampersandsmall", 0o047: "Acutesmall",
    0o050: "parenleftsuperior", 0o051: "parenrightsuperior", 0o052: "twodotenleader",
    0o053: "onedotenleader", 0o054: "comma", 0o055: "hyphen", 0o056: "period", 0o057: "fraction",
    0o060: "zerooldstyle", 0o061: "oneoldstyle", 0o062: "twooldstyle", 0o063: "threeoldstyle",
    0o064: "fouroldstyle", 0o065: "fiveoldstyle", 0o066: "sixoldstyle", 0o067: "sevenoldstyle",
    0o070: "eightoldstyle", 0o071: "nineoldstyle", 0o072: "colon", 0o073: "semicolon",
    0o075: "threequartersemdash", 0o077: "questionsmall", 0o104: "Ethsmall", 0o107: "onequarter",
    0o110: "onehalf", 0o111: "threequarters", 0o112: "oneeighth", 0o113: "threeeighths",
    0o114: "fiveeighths", 0o115: "seveneighths", 0o116: "onethird", 0o117: "twothirds",
    0o126: "ff", 0o127: "fi", 0o130: "fl", 0o131: "ffi", 0o132: "ffl", 0o133: "parenleftinferior",
    0o135: "parenrightinferior", 0o136: "Circumflexsmall", 0o137: "hypheninferior",
    0o140: "Gravesmall", 0o173: "colonmonetary", 0o174: "onefitted", 0o175: "rupiah",
    0o176: "Tildesmall", 0o201: "asuperior", 0o202: "centsuperior", 0o207: "Aacutesmall",
    0o210: "Agravesmall", 0o211: "Acircumflexsmall", 0o212: "Adieresissmall", 0o213: "Atildesmall",
    0o214: "Aringsmall", 0o215: "Ccedillasmall", 0o216: "Eacutesmall", 0o217: "Egravesmall",
    0o220: "Ecircumflexsmall", 0o221: "Edieresissmall", 0o222: "Iacutesmall", 0o223: "Igravesmall",
    0o224: "Icircumflexsmall", 0o225: "Idieresissmall", 0o226: "Ntildesmall", 0o227: "Oacutesmall",
    0o230: "Ogravesmall", 0o231: "Ocircumflexsmall", 0o232: "Odieresissmall", 0o233: "Otildesmall",
    0o234: "Uacutesmall", 0o235: "Ugravesmall", 0o236: "Ucircumflexsmall", 0o237: "Udieresissmall",
    0o241: "eightsuperior", 0o242: "fourinferior", 0o243: "threeinferior", 0o244: "sixinferior",
    0o245: "eightinferior", 0o246: "seveninferior", 0o247: "Scaronsmall", 0o251: "centinferior",
    0o252: "twoinferior", 0o254: "Dieresissmall", 0o256: "Caronsmall", 0o257: "osuperior",
    0o260: "fiveinferior", 0o262: "commainferior", 0o263: "periodinferior", 0o264: "Yacutesmall",
    0o266: "dollarinferior", 0o271: "Thornsmall", 0o273: "nineinferior", 0o274: "zeroinferior",
    0o275: "Zcaronsmall", 0o276: "AEsmall", 0o277: "Oslashsmall", 0o300: "questiondownsmall",
    0o301: "oneinferior", 0o302: "Lslashsmall", 0o311: "Cedillasmall", 0o317: "OEsmall",
    0o320: "figuredash", 0o321: "hyphensuperior", 0o326: "exclamdownsmall", 0o330: "Ydieresissmall",
    0o332: "onesuperior", 0o333: "twosuperior", 0o334: "threesuperior", 0o335: "foursuperior",
    0o336: "fivesuperior", 0o337: "sixsuperior", 0o340: "sevensuperior", 0o341: "ninesuperior",
    0o342: "zerosuperior", 0o344: "esuperior", 0o345: "rsuperior", 0o346: "tsuperior",
    0o351: "isuperior", 0o352: "ssuperior", 0o353: "dsuperior", 0o361: "lsuperior",
    0o362: "Ogoneksmall", 0o363: "Brevesmall", 0o364: "Macronsmall", 0o365: "bsuperior",
    0o366: "nsuperior", 0o367: "msuperior", 0o370: "commasuperior", 0o371: "periodsuperior",
    0o372: "Dotaccentsmall", 0o373: "Ringsmall",
}
for i in range(26):
    MAC_EXPERT[0o141 + i] = chr(ord("A") + i) + "small"

# WinAnsiEncoding codes that cp1252 leaves undefined or the PDF table names
# differently from the first Adobe Glyph List name.
WIN_ANSI_FIXED = {127: "bullet", 129: "bullet", 141: "bullet", 143: "bullet", 144: "bullet",
                  157: "bullet", 160: "space", 173: "hyphen", 0x2D: "hyphen", 0xB5: "mu",
                  0xAF: "macron", 0xB7: "periodcentered", 0x27: "quotesingle", 0x60: "grave"}


def read_afm(path):
    """[(code, name, width)] for every glyph of an AFM file."""
    glyphs = []
    with open(path, encoding="latin-1") as f:
        for line in f:
            if not line.startswith("C "):
                continue
            fields = {}
            for part in line.split(";"):
                words = part.split()
                if len(words) >= 2:
                    fields[words[0]] = words[1]
            glyphs.append((int(fields["C"]), fields["N"], int(round(float(fields["WX"])))))
    return glyphs


def read_agl(path):
    """Unicode value -> glyph names, in list order (single-value names only)."""
    names = {}
    by_name = {}
    with open(path, encoding="utf-8") as f:
        for line in f:
            if line.startswith("#") or ";" not in line:
                continue
            name, values = line.strip().split(";")
            values = values.split()
            if len(values) == 1:
                names.setdefault(int(values[0], 16), []).append(name)
                by_name[name] = int(values[0], 16)
    return names, by_name


def font_specific_encoding(glyphs):
    enc = [None] * 256
    for code, name, _ in glyphs:
        if 32 <= code <= 126 or 160 <= code <= 255:
            enc[code] = name
    return enc


def main():
    afm_dir = sys.argv[1] if len(sys.argv) > 1 else "/usr/share/fonts/type1/urw-base35"
    out_path = sys.argv[2] if len(sys.argv) > 2 else os.path.join(here, "..", "standard_font_tables.cpp")
    agl_names, agl_by_name = read_agl(os.path.join(repo, "src", "config", "gen", "agl", "glyphlist.txt"))
    afms = {pdf: read_afm(os.path.join(afm_dir, urw + ".afm")) for pdf, urw in FONTS}
    sans_names = {name for _, name, _ in afms["Helvetica"]}

    standard = font_specific_encoding(afms["Helvetica"])
    symbol = font_specific_encoding(afms["Symbol"])
    dingbats = font_specific_encoding(afms["ZapfDingbats"])
    win_ansi = [None] * 256
    for code in range(32, 256):
        if code in WIN_ANSI_FIXED:
            win_ansi[code] = WIN_ANSI_FIXED[code]
            continue
        try:
            u = ord(bytes([code]).decode("cp1252"))
        except UnicodeDecodeError:
            continue
        candidates = [n for n in agl_names.get(u, []) if n in sans_names] or agl_names.get(u, [])
        if candidates:
            win_ansi[code] = candidates[0]
    mac_expert = [MAC_EXPERT.get(c) for c in range(256)]

    # Glyphs whose widths are kept for the text fonts.
    wanted = set(n for enc in (standard, win_ansi) for n in enc if n)
    with open(os.path.join(repo, "src", "config", "mac_roman_encoding.cpp")) as f:
        for line in f:
            for word in line.split('"')[1::2]:
                wanted.add(word)
    wanted |= {n for n, u in agl_by_name.items() if 0x100 <= u < 0x180}
    wanted |= {"Delta", "lozenge", "notequal", "lessequal", "greaterequal", "partialdiff",
               "summation", "radical", "commaaccent", "Euro", "fi", "fl", "dotlessi"}

    out = []
    w = out.append
    w("// Generated by src/pdf/content/gen/make_standard_font_tables.py from the URW base-35")
    w("// AFM files (Debian fonts-urw-base35) and the Adobe Glyph List; do not edit.")
    w('#include "pdf/content/standard_font_tables.h"')
    w("")

    def encoding(name, enc):
        w("const char* const %s[256] = {" % name)
        for row in range(0, 256, 8):
            cells = ", ".join('"%s"' % n if n else "nullptr" for n in enc[row:row + 8])
            w("    /* 0x%02X */ %s," % (row, cells))
        w("};")
        w("")

    encoding("kStandardEncoding", standard)
    encoding("kWinAnsiEncoding", win_ansi)
    encoding("kMacExpertEncoding", mac_expert)
    encoding("kSymbolEncoding", symbol)
    encoding("kZapfDingbatsEncoding", dingbats)

    w("namespace {")
    w("")
    idents = []
    for pdf, _ in FONTS:
        ident = "k" + pdf.replace("-", "") + "Widths"
        idents.append(ident)
        keep_all = pdf in ("Symbol", "ZapfDingbats")
        widths = {}
        for _, name, width in afms[pdf]:
            if keep_all or name in wanted:
                widths[name] = width
        w("// %s: %d glyphs, sorted by name." % (pdf, len(widths)))
        w("const GlyphWidth %s[] = {" % ident)
        items = sorted(widths.items(), key=lambda kv: kv[0].encode())
        for i in range(0, len(items), 4):
            w("    " + " ".join('{"%s", %d},' % kv for kv in items[i:i + 4]))
        w("};")
        w("")
    w("}  // namespace")
    w("")
    w("const GlyphWidthTable kStandardFontWidths[14] = {")
    for (pdf, _), ident in zip(FONTS, idents):
        w("    {%s, static_cast<int32_t>(sizeof(%s) / sizeof(%s[0]))},  // %s" % (ident, ident, ident, pdf))
    w("};")
    with open(out_path, "w") as f:
        f.write("\n".join(out) + "\n")


if __name__ == "__main__":
    main()
