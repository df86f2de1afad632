/*
 * Builds a font whose strings use one byte per character from its PDF font dictionary. The
 * constructor resolves BaseFont against the standard 14 fonts, first through the alias table, and
 * takes their metrics. It then fills three 256-entry tables in a fixed order: readEncoding
 * produces glyph names, readUnicode turns those names into Unicode values, and readWidths turns
 * the Widths array, or the names, into advances. Each later step reads what an earlier one wrote,
 * so this order must be kept. Decoding indexes all three tables with the byte value, and Type 3
 * glyph procedures are found in CharProcs by glyph name.
 */
#include "pdf/content/simple_font.h"

#include <cstring>
#include <string_view>

#include "config/global_settings.h"
#include "config/mac_roman_encoding.h"
#include "pdf/content/font_stream_text.h"
#include "pdf/content/standard_font_tables.h"
#include "pdf/content/standard_fonts.h"
#include "pdf/object/pdf_array.h"
#include "pdf/object/pdf_dict.h"
#include "raster/compact_font_file.h"
#include "raster/type1_font_file.h"

namespace {

// Reads a stream whole (bounded); empty when obj is not a stream.
bool isHexDigit(char c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F'); }
bool isDigit(char c) { return c >= '0' && c <= '9'; }
bool isLetter(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
// Only a–f and A–F count here, because a digit-only pair such as "65" reads as both hex and
// decimal, so only these letters can switch readUnicode to hex mode.
bool isHexLetter(char c) { return (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F'); }
// Assumes c is a hex digit. OR-ing in 0x20 lowercases a letter, so 'B' and 'b' both give 11.
int hexValue(char c) { return isDigit(c) ? c - '0' : (c | 0x20) - 'a' + 10; }

// Decimal digits from p, stopping at the first non-digit; -1 without any.
int32_t decimalFrom(std::string_view s, size_t pos) {
  int32_t v = 0;
  size_t i = pos;
  // Accumulation stops once v reaches 100000, which keeps the value far from int32 overflow:
  // "1234567" yields 123456.
  for (; i < s.size() && isDigit(s[i]) && v < 100000; ++i) v = v * 10 + (s[i] - '0');
  return i == pos ? -1 : v;
}

// A glyph name read as a character code ("g65", "a12", "37"), or -1.
int32_t numericCharName(std::string_view n, bool hex) {
  // In hex mode only a letter followed by two hex digits, or two bare hex digits, parse as hex
  // ("Gab" is 0xAB = 171). Names of any other shape fall through to the prefixed decimal forms
  // below.
  if (hex) {
    if (n.size() == 3 && isLetter(n[0]) && isHexDigit(n[1]) && isHexDigit(n[2])) return hexValue(n[1]) * 16 + hexValue(n[2]);
    if (n.size() == 2 && isHexDigit(n[0]) && isHexDigit(n[1])) return hexValue(n[0]) * 16 + hexValue(n[1]);
  } else if (n.size() >= 2 && n.size() <= 4 && isDigit(n[0]) && isDigit(n[1])) {
    // A name of two to four characters that starts with two digits is read as a whole, so "37"
    // gives 37.
    return decimalFrom(n, 0);
  }
  // One prefix character then digits, for names of 3 to 5 characters: "g65" gives 65.
  if (n.size() >= 3 && n.size() <= 5 && isDigit(n[1]) && isDigit(n[2])) return decimalFrom(n, 1);
  // Two prefix characters then digits, for names of 4 to 6 characters: "ab12" gives 12.
  if (n.size() >= 4 && n.size() <= 6 && isDigit(n[2]) && isDigit(n[3])) return decimalFrom(n, 2);
  return -1;
}

}  // namespace

SimpleFont::SimpleFont(ObjectResolver* doc, const ByteString& tag, ObjectRef identity, FontKind kind,
                       const PdfDict& dict)
    : PdfFont(tag, identity) {
  kind_ = kind;
  PdfObject base = dict.find("BaseFont");
  if (base.isName()) {
    hasName_ = true;
    name_ = ByteString(base.getName());
    declaredName_ = name_;
    // declaredName_ keeps the name as written. name_ becomes the standard name when it is an alias
    // ("Arial,Bold" becomes "Helvetica-Bold"), and only then is the standard record looked up.
    if (const char* standard = standardFontForAlias(name_.chars())) name_ = ByteString(standard);
    standard_ = findStandardFont(name_.chars());
  }
  if (standard_) {
    ascent_ = standard_->ascent * 0.001;
    descent_ = standard_->descent * 0.001;
    for (int i = 0; i < 4; ++i) fontBox_[i] = standard_->box[i] * 0.001;
  }
  readFontDescriptor(doc, dict);
  // This is applied a second time after readFontDescriptor. Without an embedded program, the
  // standard font's ascent, descent and box overwrite whatever the descriptor set.
  if (standard_ && !hasEmbeddedProgram()) {
    ascent_ = standard_->ascent * 0.001;
    descent_ = standard_->descent * 0.001;
    for (int i = 0; i < 4; ++i) fontBox_[i] = standard_->box[i] * 0.001;
  }
  // Runs before readEncoding, which reads externalFile_ for Type 1 fonts.
  findExternalFontFile();
  PdfObject matrix = dict.find("FontMatrix");
  if (matrix.isArray()) {
    const PdfArray& a = *matrix.getArray();
    // Copies up to six entries. With a shorter array, the remaining matrix entries stay as they
    // were.
    for (int32_t i = 0; i < 6 && i < a.size(); ++i) a.getNum(i, &fontMatrix_[i]);
  }
  charProcs_ = PdfObject::makeNull();
  resources_ = PdfObject::makeNull();
  // Only Type 3 fonts keep CharProcs and Resources, and their FontBBox overrides the box set
  // earlier. For every other kind both stay Null, so glyphProcedure and glyphResources yield
  // nothing.
  if (kind_ == FontKind::Type3) {
    PdfObject box = dict.find("FontBBox");
    if (box.isArray()) {
      const PdfArray& a = *box.getArray();
      for (int32_t i = 0; i < 4 && i < a.size(); ++i) a.getNum(i, &fontBox_[i]);
    }
    PdfObject procs = dict.find("CharProcs");
    if (procs.isDict()) charProcs_ = procs;
    PdfObject res = dict.find("Resources");
    if (res.isDict()) resources_ = res;
  }
  readEncoding(doc, dict);
  readUnicode(dict);
  readWidths(dict);
  valid_ = true;
}

SimpleFont::~SimpleFont() = default;

void SimpleFont::readEncoding(ObjectResolver* doc, const PdfDict& dict) {
  const char* const* base = nullptr;
  PdfObject enc = dict.find("Encoding");
  PdfObject baseName = PdfObject::makeNull();
  if (enc.isName()) baseName = enc;
  else if (enc.isDict()) baseName = enc.getDict()->find("BaseEncoding");
  // Only these three names are taken as a base. Any other name, or none, falls through to the
  // program's built-in encoding and then to the defaults below.
  if (baseName.isName("MacRomanEncoding")) {
    base = kMacRomanEncoding;
    usesMacRoman_ = true;
    hasEncoding_ = true;
  } else if (baseName.isName("MacExpertEncoding")) {
    base = kMacExpertEncoding;
    hasEncoding_ = true;
  } else if (baseName.isName("WinAnsiEncoding")) {
    base = kWinAnsiEncoding;
    hasEncoding_ = true;
  }

  // The program's own encoding and name.
  const char* const* builtin = nullptr;
  bool fromProgram = false;
  std::unique_ptr<Type1FontFile> type1;
  std::unique_ptr<CompactFontFile> cff;
  std::optional<std::vector<uint8_t>> program;
  if (kind_ == FontKind::Type1 || kind_ == FontKind::Type1C) {
    // For Type 1 an external file takes priority. Otherwise the embedded program is read and
    // parsed as Type 1 or CFF according to kind_.
    if (kind_ == FontKind::Type1 && externalFile_) type1 = loadType1FontFile(externalFile_->chars());
    else if ((program = readEmbeddedProgram(doc))) {
      if (kind_ == FontKind::Type1)
        type1 = std::make_unique<Type1FontFile>(program->data(), static_cast<int32_t>(program->size()));
      else
        cff = std::make_unique<CompactFontFile>(program->data(), static_cast<int32_t>(program->size()));
    }
    if (type1) {
      if (const char* n = type1->name()) {
        hasEmbeddedName_ = true;
        embeddedName_ = ByteString(n);
      }
      builtin = type1->encoding();
    } else if (cff && cff->parsed()) {
      if (!cff->name().empty()) {
        hasEmbeddedName_ = true;
        embeddedName_ = ByteString(cff->name().c_str());
      }
      builtin = cff->encoding();
    }
    // A named base encoding outranks the program's own. fromProgram records that the program
    // supplied the base.
    if (!base && builtin) {
      base = builtin;
      fromProgram = true;
    }
  }
  if (!base) {
    // When nothing above applies: the standard font's encoding if no program is embedded,
    // otherwise WinAnsi for TrueType and StandardEncoding for every other kind.
    if (standard_ && !hasEmbeddedProgram()) {
      base = standard_->encoding;
      hasEncoding_ = true;
    } else {
      base = kind_ == FontKind::TrueType ? kWinAnsiEncoding : kStandardEncoding;
    }
  }
  // A null entry in the base leaves that code empty. When a Type 1C program supplied the base,
  // such gaps are filled from StandardEncoding.
  for (int i = 0; i < 256; ++i) {
    if (base[i]) encoding_[i] = base[i];
    else if (kind_ == FontKind::Type1C && fromProgram && kStandardEncoding[i]) encoding_[i] = kStandardEncoding[i];
  }

  if (enc.isDict()) {
    PdfObject diffs = enc.getDict()->find("Differences");
    if (diffs.isArray()) {
      hasEncoding_ = true;
      const PdfArray& a = *diffs.getArray();
      // An integer resets the current code, and each name takes the current code and then advances
      // it: [32 /space /exclam 128 /Euro] sets codes 32, 33 and 128. Names outside 0..255 are
      // dropped but still advance the code.
      int64_t code = 0;
      for (int32_t i = 0; i < a.size(); ++i) {
        PdfObject item = a.at(i);
        if (item.isInt()) {
          code = item.getInt();
        } else if (item.isName()) {
          if (code >= 0 && code <= 255) encoding_[code] = item.getName();
          ++code;
        }
      }
    }
  }
}

void SimpleFont::readUnicode(const PdfDict& dict) {
  GlobalSettings* settings = globalSettings();
  uint32_t table[256] = {};
  bool unmapped = false, hex = false;
  for (int i = 0; i < 256; ++i) {
    const std::string& n = encoding_[i];
    if (n.empty()) continue;
    // Without global settings every name maps to 0 here, so every name except .notdef counts as
    // unmapped.
    int u = settings ? settings->glyphNameToUnicode(n) : 0;
    table[i] = static_cast<uint32_t>(u);
    if (u == 0 && n != ".notdef") {
      unmapped = true;
      // Names shaped like "Xhh" or "hh" set the hex mode for the whole font. A single such name
      // with a–f among its last two characters (e.g. "Gab") makes every numeric name read as hex,
      // so "G65" then gives 0x65 rather than 65.
      bool shape = (n.size() == 3 && isLetter(n[0]) && isHexDigit(n[1]) && isHexDigit(n[2])) ||
                   (n.size() == 2 && isHexDigit(n[0]) && isHexDigit(n[1]));
      if (shape) {
        std::string_view digits = std::string_view(n).substr(n.size() - 2);
        if (isHexLetter(digits[0]) || isHexLetter(digits[1])) hex = true;
      }
    }
  }
  if (unmapped) {
    // Numeric names are tried in preference to the identity fallback. Without settings, numeric
    // mapping is on and identity mapping is off.
    bool numeric = settings ? settings->mapNumericCharNames() : true;
    bool unknown = settings ? settings->mapUnknownCharNames() : false;
    if (numeric) {
      for (int i = 0; i < 256; ++i) {
        const std::string& n = encoding_[i];
        if (n.empty() || table[i] || n == ".notdef") continue;
        int32_t v = numericCharName(n, hex);
        // Values above 255 are dropped: "g300" parses as 300 and leaves the entry at 0.
        if (v >= 0 && v <= 255) table[i] = static_cast<uint32_t>(v);
      }
    } else if (unknown) {
      // Identity fills every code still at 0, including codes that have no glyph name.
      for (int i = 0; i < 256; ++i)
        if (!table[i]) table[i] = static_cast<uint32_t>(i);
    }
  }
  unicode_ = CodeToUnicodeMap::from8BitTable(table);
  PdfObject toUnicode = dict.find("ToUnicode");
  // The ToUnicode stream is merged into the map built from glyph names. The callback opens by name
  // any file the stream refers to, and gives null when there are no settings.
  if (toUnicode.isStream()) {
    const std::string text = readFontStreamText(toUnicode);
    GlobalSettings* settings = globalSettings();
    unicode_->mergeToUnicodeText(
        text, 8,
        [settings](const ByteString& name) { return settings ? settings->openToUnicodeFile(name) : nullptr; });
  }
  // Unicode-to-Unicode maps by font name join here with the CMap machinery.
}

void SimpleFont::readWidths(const PdfDict& dict) {
  // Every code starts at the missing width. Codes outside FirstChar..LastChar, and entries that
  // are not numbers, keep that width.
  for (double& w : widths_) w = missingWidth_ * 0.001;
  int32_t first = 0, last = 255;
  if (!dict.findInt("FirstChar", &first) || first < 0 || first > 255) first = 0;
  if (!dict.findInt("LastChar", &last) || last < 0 || last > 255) last = 255;
  // Type 3 widths are in glyph space and are scaled by the matrix's x scale: with a matrix scale
  // of 0.01, a width of 50 becomes 0.5. All other kinds use 1/1000 units.
  const double scale = kind_ == FontKind::Type3 ? fontMatrix_[0] : 0.001;
  PdfObject widths = dict.find("Widths");
  if (widths.isArray()) {
    // Bit 1 (fixed pitch) is set here and cleared as soon as any width differs from the width at
    // FirstChar.
    flags_ |= 1;
    const PdfArray& a = *widths.getArray();
    // A short array lowers LastChar: FirstChar 32 with 10 widths gives a last code of 41. The
    // int64_t sum keeps this comparison from overflowing.
    if (static_cast<int64_t>(first) + a.size() - 1 < last) last = first + a.size() - 1;
    for (int32_t code = first; code <= last; ++code) {
      double w;
      if (a.getNum(code - first, &w)) {
        widths_[code] = w * scale;
        if (widths_[code] != widths_[first]) flags_ &= ~1;
      }
    }
    return;
  }
  // Without Widths, advances come from the standard font, or from the substitute picked by the
  // descriptor flags, and are looked up by each code's glyph name. The space glyph also sets code
  // 32 whatever the encoding names there.
  const StandardFontMetrics& source = standard_ ? *standard_ : widthSubstituteFor(flags_);
  int32_t space = source.widthOf("space");
  if (space >= 0) widths_[32] = space * 0.001;
  for (int code = 0; code < 256; ++code) {
    if (encoding_[code].empty()) continue;
    int32_t w = source.widthOf(encoding_[code]);
    if (w >= 0) widths_[code] = w * 0.001;
  }
}

// Always consumes one byte. Its value indexes both the widths and the Unicode map (up to 8
// values), and the advance is horizontal only.
int32_t SimpleFont::decodeNextChar(const char* bytes, int32_t, DecodedChar* out) const {
  uint32_t code = static_cast<uint8_t>(bytes[0]);
  out->code = code;
  out->unicodeCount = unicode_ ? unicode_->unicodeForCode(code, out->unicode, 8) : 0;
  out->dx = widths_[code];
  out->dy = 0;
  out->originX = 0;
  out->originY = 0;
  return 1;
}

// The code gives a glyph name through the encoding, and the name gives the procedure in CharProcs.
// The result is Null when either is missing.
PdfObject SimpleFont::glyphProcedure(uint32_t code) const {
  const char* name = glyphName(static_cast<int32_t>(code));
  if (!name || !charProcs_.isDict()) return PdfObject::makeNull();
  return charProcs_.getDict()->find(name);
}

const PdfDict* SimpleFont::glyphResources() const {
  return resources_.isDict() ? resources_.getDict() : nullptr;
}
