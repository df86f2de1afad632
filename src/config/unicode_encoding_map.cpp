/*
 * Builds and queries maps from Unicode values to output byte strings. makeBuiltIn() either picks
 * an encoder function or fills ranges_ from the tables below and sorts them. parseFile() fills
 * ranges_ and exceptions_ from a file's lines. mapUnicode() tries the encoder, then a binary
 * search of ranges_, then a scan of exceptions_. It returns the number of bytes written, or 0 when
 * nothing matches or fits.
 */
#include "config/unicode_encoding_map.h"

#include <algorithm>
#include <cstring>
#include <initializer_list>

#include "util/file_helpers.h"
#include "util/hex_digits.h"
#include "util/resource_file.h"

namespace {

// The hex number at the start of text; false when text has no hex digit.
bool parseHex(const char* text, uint32_t* value) {
  // The digit count, not the value, tells a real 0 apart from a token with no hex digit.
  int digits = 0;
  *value = parseHexPrefix(text, static_cast<int>(std::strlen(text)), &digits);
  return digits > 0;
}

// Writes u as 1 to 4 UTF-8 bytes: 0xE9 becomes 0xC3 (0xC0 | 0xE9 >> 6) and 0xA9 (0x80 | 0x29). It
// returns 0 and writes nothing when out is too short or u is above 0x10FFFF.
int encodeUtf8(uint32_t u, char* out, int size) {
  auto put = [out](int i, uint32_t b) { out[i] = static_cast<char>(b); };
  if (u < 0x80) {
    if (size < 1) return 0;
    put(0, u);
    return 1;
  }
  if (u < 0x800) {
    if (size < 2) return 0;
    put(0, 0xC0 | (u >> 6));
    put(1, 0x80 | (u & 0x3F));
    return 2;
  }
  if (u < 0x10000) {
    if (size < 3) return 0;
    put(0, 0xE0 | (u >> 12));
    put(1, 0x80 | ((u >> 6) & 0x3F));
    put(2, 0x80 | (u & 0x3F));
    return 3;
  }
  if (u <= 0x10FFFF) {
    if (size < 4) return 0;
    put(0, 0xF0 | (u >> 18));
    put(1, 0x80 | ((u >> 12) & 0x3F));
    put(2, 0x80 | ((u >> 6) & 0x3F));
    put(3, 0x80 | (u & 0x3F));
    return 4;
  }
  return 0;
}

// Writes two bytes, high byte first. Values above 0xFFFF have no two-byte form and give 0.
int encodeUcs2(uint32_t u, char* out, int size) {
  if (u > 0xFFFF || size < 2) return 0;
  out[0] = static_cast<char>(u >> 8);
  out[1] = static_cast<char>(u & 0xFF);
  return 2;
}

// Byte strings of up to 4 bytes as range codes: "OE" -> 0x4F45, nBytes 2.
UnicodeRange to(uint32_t u, const char* bytes) {
  // The bytes go in most significant first, so mapUnicode writes them back out in the same order.
  // A string of n bytes becomes a one-value range n bytes wide.
  uint32_t code = 0;
  const int n = static_cast<int>(std::strlen(bytes));
  for (int i = 0; i < n; ++i) code = code << 8 | static_cast<uint8_t>(bytes[i]);
  return {u, u, code, n};
}
// A single-byte range: a value u in start..end becomes code + (u - start).
UnicodeRange one(uint32_t start, uint32_t end, uint32_t code) { return {start, end, code, 1}; }

// Typographic punctuation and ligatures spelled in ASCII, shared by the
// Latin1 and ASCII7 tables.
void addAsciiSpellings(std::vector<UnicodeRange>& r) {
  for (const UnicodeRange& x :
       {to(0x152, "OE"), to(0x153, "oe"), to(0x160, "S"), to(0x161, "s"), to(0x178, "Y"),
        to(0x17D, "Z"), to(0x17E, "z"), to(0x2010, "-"), to(0x2011, "-"), to(0x2012, "-"),
        to(0x2013, "-"), to(0x2014, "--"), to(0x2018, "'"), to(0x2019, "'"), to(0x201A, ","),
        to(0x201C, "\""), to(0x201D, "\""), to(0x201E, ",,"), to(0x2022, "*"), to(0x2026, "..."),
        to(0x2039, "<"), to(0x203A, ">"), to(0x2122, "TM"), to(0x2212, "-"), to(0xFB00, "ff"),
        to(0xFB01, "fi"), to(0xFB02, "fl"), to(0xFB03, "ffi"), to(0xFB04, "ffl")}) {
    r.push_back(x);
  }
}

std::vector<UnicodeRange> latin1Ranges() {
  // Latin1 maps 0x20-0x7E and 0xA1-0xFF except 0xAD to themselves, so 0xE9 gives 0xE9. U+00A0
  // becomes a space and U+00AD becomes 0x2D.
  std::vector<UnicodeRange> r = {one(0x20, 0x7E, 0x20), one(0xA0, 0xA0, 0x20), one(0xA1, 0xAC, 0xA1),
                                 one(0xAD, 0xAD, 0x2D), one(0xAE, 0xFF, 0xAE)};
  addAsciiSpellings(r);
  return r;
}

std::vector<UnicodeRange> ascii7Ranges() {
  std::vector<UnicodeRange> r = {one(0x20, 0x7E, 0x20), one(0xA0, 0xA0, 0x20), to(0xA9, "(c)"),
                                 to(0xAB, "<<"), to(0xAD, "-"), to(0xAE, "(R)"), to(0xB7, "."),
                                 to(0xBB, ">>")};
  // Accented Latin letters fold to their base letters; "_" marks the
  // letters spelled out below and the multiplication and division signs.
  const char* base = "AAAAAA_CEEEEIIIIDNOOOOO_OUUUUY";  // U+00C0 .. U+00DD
  // Entry i covers U+00C0 + i and its lowercase twin U+00E0 + i. For example, i = 9 is 'E', so
  // U+00C9 gives "E" and U+00E9 gives "e".
  for (int i = 0; base[i]; ++i) {
    if (base[i] == '_') continue;
    const char upperCase[2] = {base[i], 0};
    const char lowerCase[2] = {static_cast<char>(base[i] + ('a' - 'A')), 0};
    r.push_back(to(0xC0 + static_cast<uint32_t>(i), upperCase));
    r.push_back(to(0xE0 + static_cast<uint32_t>(i), lowerCase));
  }
  // These four are added separately because the loop either skips them ('_' at i = 6) or never
  // reaches them (the base string ends at U+00DD).
  r.push_back(to(0xC6, "AE"));
  r.push_back(to(0xDF, "ss"));
  r.push_back(to(0xE6, "ae"));
  r.push_back(to(0xFF, "y"));
  addAsciiSpellings(r);
  return r;
}

std::vector<UnicodeRange> symbolRanges() {
  std::vector<UnicodeRange> r;
  // ASCII punctuation and digits the Symbol font keeps at their codes.
  for (uint32_t c : {0x20u, 0x21u, 0x23u, 0x25u, 0x26u, 0x28u, 0x29u, 0x2Bu, 0x2Cu, 0x2Eu, 0x2Fu, 0x3Au,
                     0x3Bu, 0x3Cu, 0x3Du, 0x3Eu, 0x3Fu, 0x5Bu, 0x5Du, 0x5Fu, 0x7Bu, 0x7Cu, 0x7Du}) {
    r.push_back(one(c, c, c));
  }
  // The digits share one range, so '7' (0x37) gives 0x30 + 7 = 0x37.
  r.push_back(one(0x30, 0x39, 0x30));
  // Greek letters, in the order of the font's codes.
  const uint32_t upper[26] = {0x391, 0x392, 0x3A7, 0x394, 0x395, 0x3A6, 0x393, 0x397, 0x399,
                              0x3D1, 0x39A, 0x39B, 0x39C, 0x39D, 0x39F, 0x3A0, 0x398, 0x3A1,
                              0x3A3, 0x3A4, 0x3A5, 0x3C2, 0x3A9, 0x39E, 0x3A8, 0x396};
  const uint32_t lower[26] = {0x3B1, 0x3B2, 0x3C7, 0x3B4, 0x3B5, 0x3C6, 0x3B3, 0x3B7, 0x3B9,
                              0x3D5, 0x3BA, 0x3BB, 0x3BC, 0x3BD, 0x3BF, 0x3C0, 0x3B8, 0x3C1,
                              0x3C3, 0x3C4, 0x3C5, 0x3D6, 0x3C9, 0x3BE, 0x3C8, 0x3B6};
  // The i-th letter goes to 'A' + i or 'a' + i, so upper[0], U+0391, gives 0x41.
  for (uint32_t i = 0; i < 26; ++i) {
    r.push_back(one(upper[i], upper[i], 0x41 + i));
    r.push_back(one(lower[i], lower[i], 0x61 + i));
  }
  const uint32_t pairs[][2] = {
      {0xAC, 0xD8},   {0xB0, 0xB0},   {0xB1, 0xB1},   {0xB5, 0x6D},   {0xD7, 0xB4},   {0xF7, 0xB8},
      {0x192, 0xA6},  {0x3D2, 0xA1},  {0x2022, 0xB7}, {0x2026, 0xBC}, {0x2032, 0xA2}, {0x2033, 0xB2},
      {0x2044, 0xA4}, {0x2111, 0xC1}, {0x2118, 0xC3}, {0x211C, 0xC2}, {0x2126, 0x57}, {0x2135, 0xC0},
      {0x2190, 0xAC}, {0x2191, 0xAD}, {0x2192, 0xAE}, {0x2193, 0xAF}, {0x2194, 0xAB}, {0x21D0, 0xDC},
      {0x21D1, 0xDD}, {0x21D2, 0xDE}, {0x21D3, 0xDF}, {0x21D4, 0xDB}, {0x2200, 0x22}, {0x2202, 0xB6},
      {0x2203, 0x24}, {0x2205, 0xC6}, {0x2206, 0x44}, {0x2207, 0xD1}, {0x2208, 0xCE}, {0x2209, 0xCF},
      {0x220B, 0x27}, {0x220F, 0xD5}, {0x2211, 0xE5}, {0x2212, 0x2D}, {0x2217, 0x2A}, {0x221A, 0xD6},
      {0x221D, 0xB5}, {0x221E, 0xA5}, {0x2220, 0xD0}, {0x2227, 0xD9}, {0x2228, 0xDA}, {0x2229, 0xC7},
      {0x222A, 0xC8}, {0x222B, 0xF2}, {0x2234, 0x5C}, {0x223C, 0x7E}, {0x2245, 0x40}, {0x2248, 0xBB},
      {0x2260, 0xB9}, {0x2261, 0xBA}, {0x2264, 0xA3}, {0x2265, 0xB3}, {0x2282, 0xCC}, {0x2283, 0xC9},
      {0x2284, 0xCB}, {0x2286, 0xCD}, {0x2287, 0xCA}, {0x2295, 0xC5}, {0x2297, 0xC4}, {0x22A5, 0x5E},
      {0x22C5, 0xD7}, {0x2329, 0xE1}, {0x232A, 0xF1}, {0x25CA, 0xE0}, {0x2660, 0xAA}, {0x2663, 0xA7},
      {0x2665, 0xA9}, {0x2666, 0xA8}};
  for (const auto& p : pairs) r.push_back(one(p[0], p[0], p[1]));
  return r;
}

std::vector<UnicodeRange> zapfDingbatsRanges() {
  // Each range maps consecutive values to consecutive codes, so one(0x2701, 0x2704, 0x21) sends
  // U+2703 to 0x23.
  return {one(0x20, 0x20, 0x20),     one(0x2192, 0x2192, 0xD5), one(0x2194, 0x2195, 0xD6),
          one(0x2460, 0x2469, 0xAC), one(0x25A0, 0x25A0, 0x6E), one(0x25B2, 0x25B2, 0x73),
          one(0x25BC, 0x25BC, 0x74), one(0x25C6, 0x25C6, 0x75), one(0x25CF, 0x25CF, 0x6C),
          one(0x25D7, 0x25D7, 0x77), one(0x2605, 0x2605, 0x48), one(0x260E, 0x260E, 0x25),
          one(0x261B, 0x261B, 0x2A), one(0x261E, 0x261E, 0x2B), one(0x2660, 0x2660, 0xAB),
          one(0x2663, 0x2663, 0xA8), one(0x2665, 0x2665, 0xAA), one(0x2666, 0x2666, 0xA9),
          one(0x2701, 0x2704, 0x21), one(0x2706, 0x2709, 0x26), one(0x270C, 0x2727, 0x2C),
          one(0x2729, 0x274B, 0x49), one(0x274D, 0x274D, 0x6D), one(0x274F, 0x2752, 0x6F),
          one(0x2756, 0x2756, 0x76), one(0x2758, 0x275E, 0x78), one(0x2761, 0x2767, 0xA1),
          one(0x2768, 0x2775, 0x80), one(0x2776, 0x2794, 0xB6), one(0x2798, 0x27AF, 0xD8),
          one(0x27B1, 0x27BE, 0xF1)};
}

}  // namespace

SharedRef<UnicodeEncodingMap> UnicodeEncodingMap::makeBuiltIn(const ByteString& name) {
  SharedRef<UnicodeEncodingMap> map = SharedRef<UnicodeEncodingMap>::adopt(new UnicodeEncodingMap(name));
  // These two names use an encoder function in place of ranges.
  if (name == "UTF-8" || name == "UCS-2") {
    map->kind_ = Kind::Encoder;
    map->unicodeOut_ = true;
    map->encoder_ = name == "UTF-8" ? encodeUtf8 : encodeUcs2;
    return map;
  }
  map->kind_ = Kind::BuiltInTable;
  if (name == "Latin1") map->ranges_ = latin1Ranges();
  else if (name == "ASCII7") map->ranges_ = ascii7Ranges();
  else if (name == "Symbol") map->ranges_ = symbolRanges();
  else if (name == "ZapfDingbats") map->ranges_ = zapfDingbatsRanges();
  else return nullptr;
  // mapUnicode's binary search needs ranges ordered by start, and the tables are not built that
  // way. For example, ASCII7 pushes U+00C0, U+00E0 and U+00C1 in that order, and Symbol's Greek
  // letters come before its U+00AC pair.
  std::sort(map->ranges_.begin(), map->ranges_.end(),
            [](const UnicodeRange& a, const UnicodeRange& b) { return a.start < b.start; });
  return map;
}

// Each line holds a hex Unicode value, an optional hex end value and a hex code whose digit count
// halved gives its byte count. "0041 41" maps U+0041 to the byte 0x41, and "00C0 00C5 41" maps
// U+00C0..U+00C5 to 0x41..0x46. Ranges stay in file order and are not sorted here.
SharedRef<UnicodeEncodingMap> UnicodeEncodingMap::parseFile(const ByteString& encodingName, ResourceFile* file) {
  if (!file) return nullptr;
  SharedRef<UnicodeEncodingMap> map =
      SharedRef<UnicodeEncodingMap>::adopt(new UnicodeEncodingMap(encodingName));
  map->ranges_.reserve(8);
  char line[256];
  while (readLine(line, sizeof line, file)) {
    char* tokens[3];
    int n = 0;
    // Splits the line in place into at most three tokens at spaces, tabs and line ends. Anything
    // after the third token is ignored.
    for (char* p = line; *p && n < 3;) {
      while (*p == ' ' || *p == '\t' || *p == '\r' || *p == '\n') ++p;
      if (!*p) break;
      tokens[n++] = p;
      while (*p && *p != ' ' && *p != '\t' && *p != '\r' && *p != '\n') ++p;
      if (*p) *p++ = '\0';
    }
    if (n < 2) continue;
    const char* codeText = tokens[n - 1];
    // The code is the last token in both line shapes, so its length decides the byte count either
    // way.
    const int nBytes = static_cast<int>(std::strlen(codeText)) / 2;
    uint32_t start, end, code;
    if (!parseHex(tokens[0], &start)) continue;
    if (n == 3 && !parseHex(tokens[1], &end)) continue;
    if (n == 2) end = start;
    // Codes of up to four bytes fit a UnicodeRange. A longer code is kept only on a two-token
    // line, as an exception of up to 16 bytes; a three-token line with such a code adds nothing.
    if (nBytes <= 4) {
      if (!parseHex(codeText, &code)) continue;
      map->ranges_.push_back({start, end, code, nBytes});
    } else if (n == 2) {
      MultiByte entry{};
      entry.u = start;
      for (int i = 0; i < nBytes && i < 16; ++i) {
        const int hi = hexDigitValue(codeText[2 * i]), lo = hexDigitValue(codeText[2 * i + 1]);
        if (hi < 0 || lo < 0) break;
        entry.bytes[entry.count++] = static_cast<uint8_t>(hi * 16 + lo);
      }
      map->exceptions_.push_back(entry);
    }
  }
  return map;
}

int UnicodeEncodingMap::mapUnicode(uint32_t u, char* out, int size) const {
  if (kind_ == Kind::Encoder) return encoder_(u, out, size);
  // Values below the first start skip the search. This also means upper_bound never returns
  // begin(), so it - 1 is valid.
  if (!ranges_.empty() && u >= ranges_[0].start) {
    // The last range whose start is at most u.
    auto it = std::upper_bound(ranges_.begin(), ranges_.end(), u,
                               [](uint32_t v, const UnicodeRange& r) { return v < r.start; });
    const UnicodeRange& r = *(it - 1);
    if (u <= r.end) {
      // A covering range whose bytes do not fit, or that has no bytes, gives 0 without trying the
      // exceptions.
      if (size < r.nBytes || r.nBytes <= 0) return 0;
      // With Latin1's one(0xAE, 0xFF, 0xAE), u = 0xE9 gives code 0xE9 in one byte. ASCII7's
      // to(0x2026, "...") gives 0x2E2E2E, written high byte first as three bytes.
      const uint32_t code = r.code + (u - r.start);
      for (int i = 0; i < r.nBytes; ++i) {
        out[i] = static_cast<char>(code >> (8 * (r.nBytes - 1 - i)));
      }
      return r.nBytes;
    }
  }
  // The exceptions are reached only when no range covers u. The first exception with that value
  // wins.
  for (const MultiByte& e : exceptions_) {
    if (e.u == u) {
      if (size < e.count) return 0;
      std::memcpy(out, e.bytes, static_cast<size_t>(e.count));
      return e.count;
    }
  }
  return 0;
}
