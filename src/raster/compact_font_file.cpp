/*
 * Parses a CFF font held in memory into its header indexes, Top DICT, Private DICTs, charset,
 * FDSelect and encoding, and writes it back out as a Type 1 font. parse runs from each constructor
 * and reads these parts in a fixed order, since later parts depend on earlier ones: the charset
 * needs the glyph count from CharStrings, and the encoding needs the charset. A failure at any
 * step leaves parsed_ false, so glyphName, cidToGlyphMap and writeAsType1 give empty results and
 * the factory functions return null. Reads go through FontDataReader with an ok flag and
 * checkRegion, and operand and Font DICT counts are clamped to fixed limits.
 */
#include "raster/compact_font_file.h"

#include <algorithm>
#include <cmath>

#include "raster/compact_charstring_converter.h"
#include "raster/font_file_limits.h"
#include "raster/font_name_tables.h"
#include "util/byte_string.h"

namespace {

// Top DICT and Private DICT operators (escaped ones as 1200 + second byte).
enum DictOp : int {
  kOpVersion = 0, kOpNotice = 1, kOpFullName = 2, kOpFamilyName = 3, kOpWeight = 4,
  kOpFontBBox = 5, kOpBlueValues = 6, kOpOtherBlues = 7, kOpFamilyBlues = 8,
  kOpFamilyOtherBlues = 9, kOpStdHW = 10, kOpStdVW = 11, kOpUniqueId = 13, kOpCharset = 15,
  kOpEncoding = 16, kOpCharStrings = 17, kOpPrivate = 18, kOpSubrs = 19,
  kOpDefaultWidthX = 20, kOpNominalWidthX = 21,
  kOpCopyright = 1200, kOpIsFixedPitch = 1201, kOpItalicAngle = 1202,
  kOpUnderlinePosition = 1203, kOpUnderlineThickness = 1204, kOpPaintType = 1205,
  kOpCharstringType = 1206, kOpFontMatrix = 1207, kOpStrokeWidth = 1208, kOpBlueScale = 1209,
  kOpBlueShift = 1210, kOpBlueFuzz = 1211, kOpStemSnapH = 1212, kOpStemSnapV = 1213,
  kOpForceBold = 1214, kOpForceBoldThreshold = 1215, kOpLanguageGroup = 1217,
  kOpExpansionFactor = 1218, kOpSyntheticBase = 1220, kOpRos = 1230, kOpFdArray = 1236,
  kOpFdSelect = 1237,
};

// Operands of one DICT operator.
struct DictOperands {
  // Holds at most kMaxCffOperands values; walkDict drops the rest.
  double v[limits::kMaxCffOperands];
  int n = 0;
  // Missing operands read as 0, so handlers need no count checks.
  double at(int i) const { return i < n ? v[i] : 0.0; }
  int64_t integer(int i) const {
    double d = at(i);
    // d == d is false only for NaN; NaN and values outside int32 read as 0.
    if (!(d == d) || d > 2147483647.0 || d < -2147483648.0) return 0;
    return static_cast<int64_t>(d);
  }
};

// -1 only when the value lies outside 0..65535; NaN and missing operands give 0.
int sidOf(const DictOperands& ops) {
  int64_t v = ops.integer(0);
  return v >= 0 && v <= 65535 ? static_cast<int>(v) : -1;
}

// A real operand: nibbles, most significant first (CFF section 6).
// Returns false when the data ends first.
bool readReal(const FontDataReader& r, int64_t* pos, int64_t end, double* out) {
  // Digits build an integer mantissa, and fracDigits and exponent give the power of ten applied at
  // the end. Example: bytes 0x1a 0x25 0xff read as nibbles 1, point, 2, 5, end, giving mantissa
  // 125 and power -2, so 1.25.
  double mantissa = 0;
  int fracDigits = 0, exponent = 0, expSign = 1;
  bool negative = false, inFraction = false, inExponent = false, done = false;
  int digits = 0;
  while (!done) {
    if (*pos >= end) return false;
    bool ok = true;
    int byte = r.getU8((*pos)++, &ok);
    if (!ok) return false;
    for (int nibble : {byte >> 4, byte & 15}) {
      if (nibble <= 9) {
        if (inExponent) {
          // Exponent digits stop accumulating past 10000; the clamp to ±400 below covers every
          // such value anyway.
          if (exponent < 10000) exponent = exponent * 10 + nibble;
        } else if (digits < 17) {
          mantissa = mantissa * 10 + nibble;
          ++digits;
          if (inFraction) ++fracDigits;
        } else if (!inFraction) {
          ++exponent;  // digits past double precision only scale
        }
      } else if (nibble == 0xa) {
        inFraction = true;
      } else if (nibble == 0xb || nibble == 0xc) {
        inExponent = true;
        expSign = nibble == 0xc ? -1 : 1;
      } else if (nibble == 0xe) {
        negative = true;
      } else if (nibble == 0xf) {
        done = true;
        break;
      }
    }
  }
  // The power is clamped so pow stays finite in its argument, and a result that overflows to
  // infinity or becomes NaN is replaced by 0.
  int e = (inExponent ? expSign * exponent : 0) - fracDigits;
  e = std::clamp(e, -400, 400);
  double v = mantissa * std::pow(10.0, e);
  if (!std::isfinite(v)) v = 0;
  *out = negative ? -v : v;
  return true;
}

// Walks a DICT over [pos, end), calling handle(op, operands) for each
// operator. False when an operand or operator runs past the end or is bad.
template <typename Handler>
bool walkDict(const FontDataReader& r, int64_t pos, int64_t end, Handler handle) {
  // Operands collect across bytes and are handed over and cleared at each operator; operands after
  // the last operator are never delivered.
  DictOperands ops;
  while (pos < end) {
    bool ok = true;
    int b0 = r.getU8(pos++, &ok);
    if (!ok) return false;
    double value = 0;
    // Bytes 0..21 are operators, 12 being the escape for a second byte.
    if (b0 <= 21) {
      int op = b0;
      if (b0 == 12) {
        if (pos >= end) return false;
        op = 1200 + r.getU8(pos++, &ok);
        if (!ok) return false;
      }
      handle(op, ops);
      ops.n = 0;
      continue;
    } else if (b0 == 28) {
      if (end - pos < 2) return false;
      value = static_cast<int16_t>(r.getU16(pos, &ok));
      pos += 2;
    } else if (b0 == 29) {
      if (end - pos < 4) return false;
      value = static_cast<int32_t>(r.getU32(pos, &ok));
      pos += 4;
    } else if (b0 == 30) {
      if (!readReal(r, &pos, end, &value)) return false;
    } else if (b0 >= 32 && b0 <= 246) {
      value = b0 - 139;
    } else if (b0 >= 247 && b0 <= 254) {
      if (pos >= end) return false;
      int b1 = r.getU8(pos++, &ok);
      value = b0 <= 250 ? (b0 - 247) * 256 + b1 + 108 : -(b0 - 251) * 256 - b1 - 108;
    } else {
      // Bytes 22..27, 31 and 255 are not valid in a DICT and stop the walk.
      return false;  // reserved byte
    }
    if (!ok) return false;
    // Operands past the limit are dropped silently.
    if (ops.n < limits::kMaxCffOperands) ops.v[ops.n++] = value;
  }
  return true;
}

template <typename T>
std::vector<T> deltaArray(const DictOperands& ops) {
  std::vector<T> out;
  double acc = 0;
  for (int i = 0; i < ops.n; ++i) {
    acc += ops.v[i];
    out.push_back(static_cast<T>(acc));
  }
  return out;
}

// Subroutine numbers in charstrings are offset by this bias, chosen by count: fewer than 1240
// subroutines take 107, fewer than 33900 take 1131, more take 32768.
int32_t subrBias(int32_t count) { return count < 1240 ? 107 : count < 33900 ? 1131 : 32768; }

}  // namespace

CompactFontFile::CompactFontFile(const uint8_t* data, int32_t length) : FontDataReader(data, length) {
  parse();
}

CompactFontFile::CompactFontFile(std::vector<uint8_t> data) : FontDataReader(std::move(data)) { parse(); }

CompactFontFile::~CompactFontFile() = default;

// An INDEX is a 16-bit count, an offset size of 1 to 4 bytes, count + 1 offsets and then the data;
// offsets count from 1, so dataStart is the byte before the data and dataStart + offset is an
// entry's first byte.
bool CompactFontFile::readIndex(int64_t pos, Index* index) const {
  bool ok = true;
  *index = Index();
  index->pos = pos;
  index->count = getU16(pos, &ok);
  if (!ok) return false;
  // An empty INDEX is just its two count bytes.
  if (index->count == 0) {
    index->endPos = pos + 2;
    return true;
  }
  index->offSize = getU8(pos + 2, &ok);
  if (!ok || index->offSize < 1 || index->offSize > 4) return false;
  index->offsetsPos = pos + 3;
  index->dataStart = pos + 3 + (int64_t{index->count} + 1) * index->offSize - 1;
  uint32_t last = getUVarBE(index->offsetsPos + int64_t{index->count} * index->offSize, index->offSize, &ok);
  // The last offset is one past the data's end; 0 is invalid, and the data must lie within the
  // file.
  if (!ok || last < 1) return false;
  index->endPos = index->dataStart + last;
  return checkRegion(index->dataStart, last);
}

// Entry i spans offsets i and i + 1; it must fit both the file and the INDEX, otherwise ok is set
// false and a default entry comes back.
CompactFontFile::IndexEntry CompactFontFile::indexEntry(const Index& index, int32_t i, bool* ok) const {
  IndexEntry e;
  if (i < 0 || i >= index.count) {
    *ok = false;
    return e;
  }
  bool readOk = true;
  uint32_t a = getUVarBE(index.offsetsPos + int64_t{i} * index.offSize, index.offSize, &readOk);
  uint32_t b = getUVarBE(index.offsetsPos + (int64_t{i} + 1) * index.offSize, index.offSize, &readOk);
  if (!readOk || a < 1 || b < a || !checkRegion(index.dataStart + a, int64_t{b} - a) ||
      index.dataStart + b > index.endPos) {
    *ok = false;
    return e;
  }
  e.start = index.dataStart + a;
  e.length = static_cast<int32_t>(b - a);
  return e;
}

// parsed_ becomes true only at the very end, so any early return leaves the font unusable.
void CompactFontFile::parse() {
  parsed_ = false;
  bool ok = true;
  // A stray byte before the header (some PDF writers add one).
  if (length() > 0 && data()[0] != 1) skipLeadingBytes(1);
  // The header size byte locates the Name INDEX; the Top DICT, String and Global Subr INDEXes
  // follow one another directly.
  int hdrSize = getU8(2, &ok);
  if (!ok) return;
  if (!readIndex(hdrSize, &nameIndex_) || !readIndex(nameIndex_.endPos, &topDictIndex_) ||
      !readIndex(topDictIndex_.endPos, &stringIndex_) || !readIndex(stringIndex_.endPos, &gsubrIndex_)) {
    return;
  }
  gsubrBias_ = subrBias(gsubrIndex_.count);
  if (nameIndex_.count > 0) {
    IndexEntry e = indexEntry(nameIndex_, 0, &ok);
    if (!ok) return;
    name_.assign(reinterpret_cast<const char*>(data() + e.start), static_cast<size_t>(e.length));
  }
  // Only the first Top DICT is read, so a font set yields its first font.
  IndexEntry topEntry = indexEntry(topDictIndex_, 0, &ok);
  if (!ok || !readTopDict(topEntry.start, topEntry.start + topEntry.length)) return;
  // A font is CID-keyed when ROS is the first operator in its Top DICT, which readTopDict records
  // in firstOp.
  cidKeyed_ = top_.firstOp == kOpRos;

  privateDicts_.clear();
  // Each Font DICT in the FDArray contributes only the location of its Private DICT; at most
  // kMaxCffFontDicts are read, and a bad one aborts the parse.
  if (cidKeyed_ && top_.fdArrayOffset > 0) {
    Index fdArray;
    if (!readIndex(top_.fdArrayOffset, &fdArray)) return;
    int32_t n = std::min(fdArray.count, limits::kMaxCffFontDicts);
    for (int32_t i = 0; i < n; ++i) {
      IndexEntry e = indexEntry(fdArray, i, &ok);
      if (!ok) return;
      int64_t privSize = 0, privOffset = 0;
      if (!walkDict(*this, e.start, e.start + e.length, [&](int op, const DictOperands& ops) {
            if (op == kOpPrivate) {
              privSize = ops.integer(0);
              privOffset = ops.integer(1);
            }
          })) {
        return;
      }
      privateDicts_.emplace_back();
      if (!readPrivateDict(privOffset, privSize, &privateDicts_.back())) return;
    }
  }
  // Name-keyed fonts, and CID fonts without Font DICTs, get one Private DICT: read from the Top
  // DICT when name-keyed, left at its defaults when CID-keyed. privateDicts_ is never empty past
  // this point.
  if (privateDicts_.empty()) {
    privateDicts_.emplace_back();
    if (!cidKeyed_ && !readPrivateDict(top_.privateOffset, top_.privateSize, &privateDicts_.back())) return;
  }

  // CharStrings are required; their count is the glyph count that FDSelect and the charset are
  // sized by.
  if (top_.charStringsOffset <= 0 || !readIndex(top_.charStringsOffset, &charStrings_)) return;
  glyphCount_ = charStrings_.count;
  // A missing or unreadable FDSelect maps every glyph to Font DICT 0.
  if (cidKeyed_ && !readFdSelect()) fdSelect_.assign(static_cast<size_t>(glyphCount_), 0);
  if (!readCharset()) return;
  // Only name-keyed fonts whose first Top DICT operator is not SyntheticBase get an encoding
  // built.
  if (!cidKeyed_ && top_.firstOp != kOpSyntheticBase) buildEncoding();
  parsed_ = true;
}

bool CompactFontFile::readTopDict(int64_t start, int64_t end) {
  top_ = TopDict();
  return walkDict(*this, start, end, [this](int op, const DictOperands& ops) {
    TopDict& t = top_;
    // firstOp keeps only the first operator seen, which parse uses to tell CID-keyed and synthetic
    // fonts apart.
    if (t.firstOp < 0) t.firstOp = op;
    switch (op) {
      case kOpVersion: t.versionSid = sidOf(ops); break;
      case kOpNotice: t.noticeSid = sidOf(ops); break;
      case kOpCopyright: t.copyrightSid = sidOf(ops); break;
      case kOpFullName: t.fullNameSid = sidOf(ops); break;
      case kOpFamilyName: t.familyNameSid = sidOf(ops); break;
      case kOpWeight: t.weightSid = sidOf(ops); break;
      case kOpIsFixedPitch: t.isFixedPitch = ops.integer(0) != 0; break;
      case kOpItalicAngle: t.italicAngle = ops.at(0); break;
      case kOpUnderlinePosition: t.underlinePosition = ops.at(0); break;
      case kOpUnderlineThickness: t.underlineThickness = ops.at(0); break;
      case kOpPaintType: t.paintType = static_cast<int>(ops.integer(0)); break;
      case kOpCharstringType: t.charstringType = static_cast<int>(ops.integer(0)); break;
      case kOpFontMatrix:
        // A FontMatrix with other than six operands is ignored.
        if (ops.n == 6) {
          for (int i = 0; i < 6; ++i) t.fontMatrix[i] = ops.v[i];
          t.hasFontMatrix = true;
        }
        break;
      case kOpUniqueId: t.uniqueId = ops.integer(0); break;
      case kOpFontBBox:
        for (int i = 0; i < 4; ++i) t.fontBBox[i] = ops.at(i);
        break;
      case kOpStrokeWidth: t.strokeWidth = ops.at(0); break;
      case kOpCharset: t.charsetOffset = ops.integer(0); break;
      case kOpEncoding: t.encodingOffset = ops.integer(0); break;
      case kOpCharStrings: t.charStringsOffset = ops.integer(0); break;
      case kOpPrivate:
        t.privateSize = ops.integer(0);
        t.privateOffset = ops.integer(1);
        break;
      case kOpRos:
        t.registrySid = sidOf(ops);
        // The ordering SID gets the same 0..65535 check as sidOf, applied to the second operand.
        t.orderingSid = ops.n > 1 && ops.v[1] >= 0 && ops.v[1] <= 65535 ? static_cast<int>(ops.v[1]) : -1;
        t.supplement = static_cast<int>(ops.integer(2));
        break;
      case kOpFdArray: t.fdArrayOffset = ops.integer(0); break;
      case kOpFdSelect: t.fdSelectOffset = ops.integer(0); break;
      default: break;
    }
  });
}

// The Private DICT is reset first so each call starts from defaults; a size of 0 means there is
// none and counts as success.
bool CompactFontFile::readPrivateDict(int64_t offset, int64_t size, PrivateDict* pd) {
  *pd = PrivateDict();
  if (size == 0) return true;
  if (!checkRegion(offset, size)) return false;
  int64_t subrs = 0;
  if (!walkDict(*this, offset, offset + size, [&](int op, const DictOperands& ops) {
        switch (op) {
          case kOpBlueValues: pd->blueValues = deltaArray<int>(ops); break;
          case kOpOtherBlues: pd->otherBlues = deltaArray<int>(ops); break;
          case kOpFamilyBlues: pd->familyBlues = deltaArray<int>(ops); break;
          case kOpFamilyOtherBlues: pd->familyOtherBlues = deltaArray<int>(ops); break;
          case kOpBlueScale: pd->blueScale = ops.at(0); break;
          case kOpBlueShift: pd->blueShift = static_cast<int>(ops.integer(0)); break;
          case kOpBlueFuzz: pd->blueFuzz = static_cast<int>(ops.integer(0)); break;
          case kOpStdHW:
            pd->hasStdHW = true;
            pd->stdHW = ops.at(0);
            break;
          case kOpStdVW:
            pd->hasStdVW = true;
            pd->stdVW = ops.at(0);
            break;
          case kOpStemSnapH: pd->stemSnapH = deltaArray<double>(ops); break;
          case kOpStemSnapV: pd->stemSnapV = deltaArray<double>(ops); break;
          case kOpForceBold:
            pd->hasForceBold = true;
            pd->forceBold = ops.integer(0) != 0;
            break;
          case kOpForceBoldThreshold: pd->forceBoldThreshold = ops.at(0); break;
          case kOpLanguageGroup: pd->languageGroup = static_cast<int>(ops.integer(0)); break;
          case kOpExpansionFactor: pd->expansionFactor = ops.at(0); break;
          case kOpSubrs: subrs = ops.integer(0); break;
          case kOpDefaultWidthX: pd->defaultWidthX = ops.at(0); break;
          case kOpNominalWidthX: pd->nominalWidthX = ops.at(0); break;
          default: break;
        }
      })) {
    return false;
  }
  // The Subrs offset is relative to the start of the Private DICT, and 0 means there are none.
  if (subrs != 0) {
    pd->subrsOffset = offset + subrs;
    if (!readIndex(pd->subrsOffset, &pd->subrs)) return false;
    pd->hasSubrs = true;
    pd->subrsBias = subrBias(pd->subrs.count);
  }
  return true;
}

// fdSelect_ is zero-filled first, so glyphs no range names map to Font DICT 0.
bool CompactFontFile::readFdSelect() {
  fdSelect_.assign(static_cast<size_t>(glyphCount_), 0);
  if (top_.fdSelectOffset <= 0) return false;
  bool ok = true;
  int64_t pos = top_.fdSelectOffset;
  int format = getU8(pos, &ok);
  const int fdCount = static_cast<int>(privateDicts_.size());
  // Font DICT numbers outside privateDicts_ fall back to 0.
  auto fd = [fdCount](int v) { return static_cast<uint8_t>(v < fdCount ? v : 0); };
  // Format 0 holds one byte per glyph.
  if (format == 0) {
    if (!checkRegion(pos + 1, glyphCount_)) return false;
    for (int g = 0; g < glyphCount_; ++g) fdSelect_[g] = fd(getU8(pos + 1 + g, &ok));
  } else if (format == 3) {
    // Format 3 holds records of a first glyph and a Font DICT, each range ending where the next
    // record, or the final sentinel, begins. Example: records (0, 1) and (10, 2) with sentinel 20
    // give glyphs 0..9 Font DICT 1 and glyphs 10..19 Font DICT 2.
    int nRanges = getU16(pos + 1, &ok);
    for (int i = 0; i < nRanges && ok; ++i) {
      int64_t rec = pos + 3 + 3 * int64_t{i};
      int first = getU16(rec, &ok);
      int value = getU8(rec + 2, &ok);
      int next = getU16(rec + 3, &ok);
      for (int g = first; g < next && g < glyphCount_; ++g) fdSelect_[g] = fd(value);
    }
  } else {
    return false;
  }
  return ok;
}

// charset_ maps glyph ids to SIDs, or to CIDs in CID fonts; glyph 0 keeps 0 for .notdef.
bool CompactFontFile::readCharset() {
  charset_.assign(static_cast<size_t>(glyphCount_), 0);
  auto predefined = [this](const uint16_t* table, int count) {
    for (int g = 0; g < glyphCount_ && g < count; ++g) charset_[g] = table ? table[g] : static_cast<uint16_t>(g);
    return true;
  };
  switch (top_.charsetOffset) {
    // Offsets 0, 1 and 2 name predefined charsets; the ISO Adobe one maps each glyph to the SID of
    // the same number.
    case 0: return predefined(nullptr, kCffIsoAdobeCharsetCount);
    case 1: return predefined(kCffExpertCharset, kCffExpertCharsetCount);
    case 2: return predefined(kCffExpertSubsetCharset, kCffExpertSubsetCharsetCount);
    default: break;
  }
  bool ok = true;
  int64_t pos = top_.charsetOffset;
  int format = getU8(pos++, &ok);
  if (!ok) return false;
  // Glyph 0 is implicit, so table entries start at glyph 1.
  int g = 1;
  if (format == 0) {
    for (; g < glyphCount_ && ok; ++g, pos += 2) charset_[g] = static_cast<uint16_t>(getU16(pos, &ok));
  } else if (format == 1 || format == 2) {
    while (g < glyphCount_ && ok) {
      int first = getU16(pos, &ok);
      int nLeft = format == 1 ? getU8(pos + 2, &ok) : getU16(pos + 2, &ok);
      pos += format == 1 ? 3 : 4;
      // A range covers nLeft + 1 glyphs, values wrapping at 16 bits; e.g. first 100 and nLeft 2
      // give 100, 101 and 102.
      for (int k = 0; k <= nLeft && g < glyphCount_; ++k) charset_[g++] = static_cast<uint16_t>((first + k) & 0xFFFF);
    }
  } else {
    return false;
  }
  return ok;
}

// Codes map to SIDs and SIDs to names; encoding_ points into the strings of encodingNames_, so
// those strings must not change while encoding_ is in use.
void CompactFontFile::buildEncoding() {
  encodingNames_.assign(256, std::string());
  encoding_.fill(nullptr);
  std::vector<int> codeToSid(256, 0);
  // Offsets 0 and 1 select the predefined standard and expert encodings; only the standard one
  // lets writeAsType1 name StandardEncoding.
  if (top_.encodingOffset == 0 || top_.encodingOffset == 1) {
    const uint16_t* table = top_.encodingOffset == 0 ? kCffStandardEncodingSids : kCffExpertEncodingSids;
    standardEncoding_ = top_.encodingOffset == 0;
    for (int c = 0; c < 256; ++c) codeToSid[c] = table[c];
  } else {
    bool ok = true;
    int64_t pos = top_.encodingOffset;
    int format = getU8(pos++, &ok);
    // The low 7 bits give the format; the high bit says supplements follow.
    if ((format & 0x7f) == 0) {
      int nCodes = getU8(pos++, &ok);
      for (int i = 0; i < nCodes && ok; ++i) {
        int code = getU8(pos++, &ok);
        // Format 0 lists one code per glyph in order, starting at glyph 1.
        if (ok && i + 1 < glyphCount_) codeToSid[code] = charset_[i + 1];
      }
    } else if ((format & 0x7f) == 1) {
      int nRanges = getU8(pos++, &ok);
      int g = 1;
      for (int i = 0; i < nRanges && ok; ++i) {
        int first = getU8(pos, &ok);
        int nLeft = getU8(pos + 1, &ok);
        pos += 2;
        // Format 1 ranges give consecutive codes to consecutive glyphs, the glyph number running
        // on across ranges.
        for (int k = 0; k <= nLeft && ok; ++k, ++g) {
          if (first + k < 256 && g < glyphCount_) codeToSid[first + k] = charset_[g];
        }
      }
    }
    // Supplements add codes that name a SID directly and override what the main table gave those
    // codes.
    if (ok && (format & 0x80)) {
      int nSups = getU8(pos++, &ok);
      for (int i = 0; i < nSups && ok; ++i, pos += 3) {
        int code = getU8(pos, &ok);
        int sid = getU16(pos + 1, &ok);
        if (ok) codeToSid[code] = sid;
      }
    }
  }
  // Codes with SID 0 stay null, and so do SIDs whose string cannot be found.
  for (int c = 0; c < 256; ++c) {
    if (codeToSid[c] == 0) continue;
    encodingNames_[c] = stringForSid(codeToSid[c]);
    if (!encodingNames_[c].empty()) encoding_[c] = encodingNames_[c].c_str();
  }
  hasEncoding_ = true;
}

// SIDs below kCffStandardStringCount name built-in strings; higher ones index the String INDEX
// from 0, and bad ones give an empty string.
std::string CompactFontFile::stringForSid(int sid) const {
  if (sid < 0) return {};
  if (sid < kCffStandardStringCount) return kCffStandardStrings[sid];
  bool ok = true;
  IndexEntry e = indexEntry(stringIndex_, sid - kCffStandardStringCount, &ok);
  if (!ok) return {};
  return std::string(reinterpret_cast<const char*>(data() + e.start), static_cast<size_t>(e.length));
}

// Null when no encoding was built.
const char* const* CompactFontFile::encoding() const { return hasEncoding_ ? encoding_.data() : nullptr; }

// Names exist only for name-keyed fonts; CID fonts hold CIDs in charset_.
std::string CompactFontFile::glyphName(int gid) const {
  if (!parsed_ || cidKeyed_ || gid < 0 || gid >= glyphCount_) return {};
  return stringForSid(charset_[gid]);
}

int CompactFontFile::charsetEntry(int gid) const {
  return gid >= 0 && gid < static_cast<int>(charset_.size()) ? charset_[gid] : 0;
}

// The map is sized by the largest CID; CIDs without a glyph map to 0, and when two glyphs share a
// CID the later one wins.
std::vector<int32_t> CompactFontFile::cidToGlyphMap() const {
  if (!parsed_ || !cidKeyed_ || charset_.empty()) return {};
  int maxCid = *std::max_element(charset_.begin(), charset_.end());
  std::vector<int32_t> map(static_cast<size_t>(maxCid) + 1, 0);
  for (int g = 0; g < glyphCount_; ++g) map[charset_[g]] = g;
  return map;
}

// Gathers everything the sink receives into one vector.
std::vector<uint8_t> CompactFontFile::writeAsType1(const char* psName, const char* const* encoding,
                                                   bool hex) const {
  std::vector<uint8_t> out;
  writeAsType1(psName, encoding, hex, [&out](const uint8_t* p, size_t n) { out.insert(out.end(), p, p + n); });
  return out;
}

namespace {

// The Type 1 eexec cipher (Adobe Type 1 Font Format, chapter 7), writing
// binary or hexadecimal lines of 64 digits.
class EexecWriter {
public:
  // Each output byte is the input XOR the key's high byte, and that cipher byte updates the key
  // for the next one, starting from r_.
  EexecWriter(const FontByteSink& out, bool hex) : out_(out), hex_(hex) {}
  void write(const uint8_t* p, size_t n) {
    static constexpr char kHex[] = "0123456789ABCDEF";
    for (size_t i = 0; i < n; ++i) {
      uint8_t c = static_cast<uint8_t>(p[i] ^ (r_ >> 8));
      r_ = static_cast<uint16_t>((c + r_) * 52845u + 22719u);
      if (hex_) {
        uint8_t h[3] = {static_cast<uint8_t>(kHex[c >> 4]), static_cast<uint8_t>(kHex[c & 15]), '\n'};
        column_ += 2;
        // In hex mode a newline follows every 64 digits, that is every 32 input bytes; column_
        // counts the digits on the current line.
        bool lineEnd = column_ == 64;
        if (lineEnd) column_ = 0;
        out_(h, lineEnd ? 3 : 2);
      } else {
        out_(&c, 1);
      }
    }
  }
  void write(const ByteString& s) { write(reinterpret_cast<const uint8_t*>(s.chars()), static_cast<size_t>(s.length())); }
  void write(const char* s) { write(ByteString(s)); }
  bool lineOpen() const { return column_ != 0; }

private:
  const FontByteSink& out_;
  bool hex_;
  uint16_t r_ = 55665;
  int column_ = 0;
};

void put(const FontByteSink& out, const ByteString& s) {
  out(reinterpret_cast<const uint8_t*>(s.chars()), static_cast<size_t>(s.length()));
}

}  // namespace

// Writes the clear-text header through put, then the Private dict and CharStrings through the
// eexec writer, then the clear-text trailer; the sink gets the bytes in that order, and nothing
// for an unparsed font.
void CompactFontFile::writeAsType1(const char* psName, const char* const* encoding, bool hex,
                                   const FontByteSink& out) const {
  if (!parsed_) return;
  // A given psName replaces the Name INDEX name in the header and in FontName.
  const std::string fontName = psName ? std::string(psName) : name_;
  const TopDict& t = top_;

  ByteString s("%!FontType1-1.0: ");
  s.append(fontName.c_str(), static_cast<int32_t>(fontName.size()));
  if (t.versionSid >= 0) {
    std::string v = stringForSid(t.versionSid);
    s.append(v.c_str(), static_cast<int32_t>(v.size()));
  }
  s.append("\n12 dict begin\n/FontInfo 10 dict dup begin\n");
  const std::pair<int, const char*> infoStrings[] = {
      {t.versionSid, "/version ("}, {t.noticeSid, "/Notice ("},         {t.copyrightSid, "/Copyright ("},
      {t.fullNameSid, "/FullName ("}, {t.familyNameSid, "/FamilyName ("}, {t.weightSid, "/Weight ("}};
  for (const auto& [sid, opener] : infoStrings) {
    if (sid < 0) continue;
    std::string v = stringForSid(sid);
    s.append(opener).append(v.c_str(), static_cast<int32_t>(v.size())).append(") readonly def\n");
  }
  s.append(t.isFixedPitch ? "/isFixedPitch true def\n" : "/isFixedPitch false def\n");
  s.appendFormat("/ItalicAngle {0:.4g} def\n", t.italicAngle);
  s.appendFormat("/UnderlinePosition {0:.4g} def\n", t.underlinePosition);
  s.appendFormat("/UnderlineThickness {0:.4g} def\n", t.underlineThickness);
  s.append("end readonly def\n/FontName /");
  s.append(fontName.c_str(), static_cast<int32_t>(fontName.size()));
  s.append(" def\n");
  s.appendFormat("/PaintType {0:d} def\n", t.paintType);
  s.append("/FontType 1 def\n");
  s.appendFormat("/FontMatrix [{0:.8g} {1:.8g} {2:.8g} {3:.8g} {4:.8g} {5:.8g}] readonly def\n", t.fontMatrix[0],
                 t.fontMatrix[1], t.fontMatrix[2], t.fontMatrix[3], t.fontMatrix[4], t.fontMatrix[5]);
  s.appendFormat("/FontBBox [{0:.4g} {1:.4g} {2:.4g} {3:.4g}] readonly def\n", t.fontBBox[0], t.fontBBox[1],
                 t.fontBBox[2], t.fontBBox[3]);
  s.appendFormat("/StrokeWidth {0:.4g} def\n", t.strokeWidth);
  if (t.uniqueId != 0) s.appendFormat("/UniqueID {0:d} def\n", static_cast<int>(t.uniqueId));
  s.append("/Encoding ");
  // StandardEncoding is named only when the caller gives no encoding and the font uses the
  // predefined standard one; otherwise an array filled with .notdef gets one entry per named code,
  // from the caller's table or the font's own.
  if (!encoding && standardEncoding_) {
    s.append("StandardEncoding def\n");
  } else {
    s.append("256 array\n0 1 255 {1 index exch /.notdef put} for\n");
    const char* const* enc = encoding ? encoding : this->encoding();
    for (int c = 0; enc && c < 256; ++c) {
      if (enc[c]) s.appendFormat("dup {0:d} /{1:s} put\n", c, enc[c]);
    }
    s.append("readonly def\n");
  }
  s.append("currentdict end\ncurrentfile eexec\n");
  put(out, s);

  // Everything from here to the trailer goes through one cipher stream, so the writes must stay in
  // this order.
  EexecWriter e(out, hex);
  static constexpr uint8_t kLead[4] = {0x83, 0xCA, 0x73, 0xD5};
  e.write(kLead, 4);
  e.write("dup /Private 32 dict dup begin\n"
          "/RD {string currentfile exch readstring pop} executeonly def\n"
          "/ND {noaccess def} executeonly def\n"
          "/NP {noaccess put} executeonly def\n"
          "/MinFeature {16 16} def\n"
          "/password 5839 def\n");
  // Only the first Private DICT is written; the per-glyph Private DICTs of CID fonts serve only in
  // charstring conversion, for subroutines and widths.
  const PrivateDict& pd = privateDicts_[0];
  auto intArray = [&e](const char* opener, const std::vector<int>& v) {
    if (v.empty()) return;
    ByteString a(opener);
    for (size_t i = 0; i < v.size(); ++i) a.appendFormat(i ? " {0:d}" : "{0:d}", v[i]);
    a.append("] def\n");
    e.write(a);
  };
  auto realArray = [&e](const char* opener, const std::vector<double>& v) {
    if (v.empty()) return;
    ByteString a(opener);
    for (size_t i = 0; i < v.size(); ++i) a.appendFormat(i ? " {0:.4g}" : "{0:.4g}", v[i]);
    a.append("] def\n");
    e.write(a);
  };
  intArray("/BlueValues [", pd.blueValues);
  intArray("/OtherBlues [", pd.otherBlues);
  intArray("/FamilyBlues [", pd.familyBlues);
  intArray("/FamilyOtherBlues [", pd.familyOtherBlues);
  // Entries equal to the fixed values in these tests are left out.
  if (pd.blueScale != 0.039625) e.write(ByteString::format("/BlueScale {0:.4g} def\n", pd.blueScale));
  if (pd.blueShift != 7) e.write(ByteString::format("/BlueShift {0:d} def\n", pd.blueShift));
  if (pd.blueFuzz != 1) e.write(ByteString::format("/BlueFuzz {0:d} def\n", pd.blueFuzz));
  if (pd.hasStdHW) e.write(ByteString::format("/StdHW [{0:.4g}] def\n", pd.stdHW));
  if (pd.hasStdVW) e.write(ByteString::format("/StdVW [{0:.4g}] def\n", pd.stdVW));
  realArray("/StemSnapH [", pd.stemSnapH);
  realArray("/StemSnapV [", pd.stemSnapV);
  if (pd.hasForceBold) e.write(ByteString::format("/ForceBold {0:s} def\n", pd.forceBold ? "true" : "false"));
  if (pd.forceBoldThreshold != 0) {
    e.write(ByteString::format("/ForceBoldThreshold {0:.4g} def\n", pd.forceBoldThreshold));
  }
  if (pd.languageGroup != 0) e.write(ByteString::format("/LanguageGroup {0:d} def\n", pd.languageGroup));
  if (pd.expansionFactor != 0.06) e.write(ByteString::format("/ExpansionFactor {0:.4g} def\n", pd.expansionFactor));

  // The dictionary is sized by glyphCount_ even when glyphs are skipped below; no Subrs array is
  // written, because the converter expands subroutine calls inline.
  e.write(ByteString::format("2 index /CharStrings {0:d} dict dup begin\n", glyphCount_));
  // One converter serves all glyphs, so its font-wide operator bound spans the whole font.
  CompactCharstringConverter converter(*this);
  for (int g = 0; g < glyphCount_; ++g) {
    bool ok = true;
    IndexEntry entry = indexEntry(charStrings_, g, &ok);
    if (!ok) continue;
    std::string glyph;
    if (cidKeyed_) {
      // CID-keyed glyphs have no names; they are named after their CIDs.
      glyph = charset_[g] == 0 ? std::string(".notdef") : "cid" + std::to_string(charset_[g]);
    } else {
      glyph = stringForSid(charset_[g]);
    }
    // Glyphs without a usable name are left out.
    if (glyph.empty()) continue;
    // CID glyphs take the Private DICT that FDSelect picks when it exists, and the first one
    // otherwise.
    const PrivateDict& glyphPd = cidKeyed_ && fdSelect_[g] < privateDicts_.size() ? privateDicts_[fdSelect_[g]]
                                                                                  : privateDicts_[0];
    std::vector<uint8_t> cs = converter.convert(entry.start, entry.length, glyphPd);
    // Each glyph is written as /name length RD, then the enciphered charstring bytes, then ND, all
    // inside the eexec stream.
    ByteString line = ByteString::format("/{0:s} {1:d} RD ", glyph.c_str(), static_cast<int>(cs.size()));
    e.write(line);
    e.write(cs.data(), cs.size());
    e.write(" ND\n");
  }
  e.write("end\nend\nreadonly put\nnoaccess put\ndup /FontName get exch definefont pop\n"
          "mark currentfile closefile\n");

  ByteString tail;
  // In hex mode a partial last line is ended before the clear-text trailer.
  if (hex && e.lineOpen()) tail.append("\n");
  // Eight lines of 64 zeros follow the eexec data, then cleartomark.
  for (int i = 0; i < 8; ++i) tail.append("0000000000000000000000000000000000000000000000000000000000000000\n");
  tail.append("cleartomark\n");
  put(out, tail);
}

// Null when the file cannot be read or does not parse.
std::unique_ptr<CompactFontFile> loadCompactFontFile(const char* path) {
  auto bytes = readFontFileBytes(path);
  if (!bytes) return nullptr;
  auto f = std::make_unique<CompactFontFile>(std::move(*bytes));
  return f->parsed() ? std::move(f) : nullptr;
}

// The bytes are copied, so data stays the caller's; null for null data, a non-positive length or a
// font that does not parse.
std::unique_ptr<CompactFontFile> makeCompactFontFile(const uint8_t* data, int32_t length) {
  if (!data || length <= 0) return nullptr;
  auto f = std::make_unique<CompactFontFile>(std::vector<uint8_t>(data, data + length));
  return f->parsed() ? std::move(f) : nullptr;
}
