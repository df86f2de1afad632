#include "config/mac_roman_encoding.h"

// Codes 0xAD, 0xB0, 0xB2, 0xB3, 0xB6-0xBA, 0xBD, 0xC3, 0xC5, 0xC6, 0xD7 and 0xF0
// hold Mac OS symbols that are not part of the PDF encoding; 0xDB is
// "currency", as in the PDF tables (later Mac OS versions put the euro there).
const char* const kMacRomanEncoding[256] = {
    /* 0x00 */ nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
    /* 0x08 */ nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
    /* 0x10 */ nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
    /* 0x18 */ nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
    /* 0x20 */ "space", "exclam", "quotedbl", "numbersign", "dollar", "percent", "ampersand", "quotesingle",
    /* 0x28 */ "parenleft", "parenright", "asterisk", "plus", "comma", "hyphen", "period", "slash",
    /* 0x30 */ "zero", "one", "two", "three", "four", "five", "six", "seven",
    /* 0x38 */ "eight", "nine", "colon", "semicolon", "less", "equal", "greater", "question",
    /* 0x40 */ "at", "A", "B", "C", "D", "E", "F", "G",
    /* 0x48 */ "H", "I", "J", "K", "L", "M", "N", "O",
    /* 0x50 */ "P", "Q", "R", "S", "T", "U", "V", "W",
    /* 0x58 */ "X", "Y", "Z", "bracketleft", "backslash", "bracketright", "asciicircum", "underscore",
    /* 0x60 */ "grave", "a", "b", "c", "d", "e", "f", "g",
    /* 0x68 */ "h", "i", "j", "k", "l", "m", "n", "o",
    /* 0x70 */ "p", "q", "r", "s", "t", "u", "v", "w",
    /* 0x78 */ "x", "y", "z", "braceleft", "bar", "braceright", "asciitilde", nullptr,
    /* 0x80 */ "Adieresis", "Aring", "Ccedilla", "Eacute", "Ntilde", "Odieresis", "Udieresis", "aacute",
    /* 0x88 */ "agrave", "acircumflex", "adieresis", "atilde", "aring", "ccedilla", "eacute", "egrave",
    /* 0x90 */ "ecircumflex", "edieresis", "iacute", "igrave", "icircumflex", "idieresis", "ntilde", "oacute",
    /* 0x98 */ "ograve", "ocircumflex", "odieresis", "otilde", "uacute", "ugrave", "ucircumflex", "udieresis",
    /* 0xA0 */ "dagger", "degree", "cent", "sterling", "section", "bullet", "paragraph", "germandbls",
    /* 0xA8 */ "registered", "copyright", "trademark", "acute", "dieresis", nullptr, "AE", "Oslash",
    /* 0xB0 */ nullptr, "plusminus", nullptr, nullptr, "yen", "mu", nullptr, nullptr,
    /* 0xB8 */ nullptr, nullptr, nullptr, "ordfeminine", "ordmasculine", nullptr, "ae", "oslash",
    /* 0xC0 */ "questiondown", "exclamdown", "logicalnot", nullptr, "florin", nullptr, nullptr, "guillemotleft",
    /* 0xC8 */ "guillemotright", "ellipsis", "space", "Agrave", "Atilde", "Otilde", "OE", "oe",
    /* 0xD0 */ "endash", "emdash", "quotedblleft", "quotedblright", "quoteleft", "quoteright", "divide", nullptr,
    /* 0xD8 */ "ydieresis", "Ydieresis", "fraction", "currency", "guilsinglleft", "guilsinglright", "fi", "fl",
    /* 0xE0 */ "daggerdbl", "periodcentered", "quotesinglbase", "quotedblbase", "perthousand", "Acircumflex", "Ecircumflex", "Aacute",
    /* 0xE8 */ "Edieresis", "Egrave", "Iacute", "Icircumflex", "Idieresis", "Igrave", "Oacute", "Ocircumflex",
    /* 0xF0 */ nullptr, "Ograve", "Uacute", "Ucircumflex", "Ugrave", "dotlessi", "circumflex", "tilde",
    /* 0xF8 */ "macron", "breve", "dotaccent", "ring", "cedilla", "hungarumlaut", "ogonek", "caron",
};
