/*
 * Reads an sfnt font (a bare font, or the first font when the data starts with the collection tag)
 * from bytes it owns, checks that the tables needed for glyph outlines are present and in range,
 * and answers glyph lookups by character code through cmap subtables and by name through the post
 * table. parse runs from each constructor and sets parsed_ only when every required step succeeds;
 * the loader functions return null otherwise. writeRepaired streams either the unchanged bytes or
 * a rebuilt font that drops empty and duplicate tables, rebuilds disordered glyf/loca data,
 * expands abbreviated horizontal metrics and adds fixed cmap, name, post and OS/2 tables where
 * they are missing.
 */
#include "raster/true_type_file.h"

#include <algorithm>
#include <cstring>

#include "raster/compact_font_file.h"
#include "raster/font_name_tables.h"

namespace {

// Packs four characters big-endian into one word, the form tags take in the table directory; "CFF
// " needs its trailing space to fill four bytes.
constexpr uint32_t makeTag(const char (&t)[5]) {
  return (uint32_t{static_cast<uint8_t>(t[0])} << 24) | (uint32_t{static_cast<uint8_t>(t[1])} << 16) |
         (uint32_t{static_cast<uint8_t>(t[2])} << 8) | uint32_t{static_cast<uint8_t>(t[3])};
}

// parse checks the first word against these two: the first for a collection header, the second to
// choose CFF outlines over loca/glyf ones.
constexpr uint32_t kTagTtcf = makeTag("ttcf");
constexpr uint32_t kTagOtto = makeTag("OTTO");
constexpr uint32_t kTagHead = makeTag("head");
constexpr uint32_t kTagHhea = makeTag("hhea");
constexpr uint32_t kTagMaxp = makeTag("maxp");
constexpr uint32_t kTagHmtx = makeTag("hmtx");
constexpr uint32_t kTagLoca = makeTag("loca");
constexpr uint32_t kTagGlyf = makeTag("glyf");
constexpr uint32_t kTagCff = makeTag("CFF ");
constexpr uint32_t kTagCmap = makeTag("cmap");
constexpr uint32_t kTagName = makeTag("name");
constexpr uint32_t kTagPost = makeTag("post");
constexpr uint32_t kTagOs2 = makeTag("OS/2");

// The fixed tables a repaired font gains when it lacks them.
// cmap: version 0, one subtable (platform 1, encoding 0, offset 12) of format
// 4 with the single segment 0..0xFFFF, idDelta 0, idRangeOffset 0.
constexpr uint8_t kDefaultCmap[36] = {
    0, 0, 0, 1, 0, 1, 0, 0, 0, 0, 0, 12,                           // header, record
    0, 4, 0, 24, 0, 0, 0, 2, 0, 2, 0, 0, 0, 0,                     // format 4 header
    0xFF, 0xFF, 0, 0, 0, 0, 0, 0, 0, 0};                           // end, pad, start, delta, range
// name: format 0, count 0, string offset 6.
constexpr uint8_t kDefaultName[8] = {0, 0, 0, 0, 0, 6, 0, 0};
// post: version 1.0, everything else 0.
constexpr uint8_t kDefaultPost[32] = {0, 1, 0, 0};
// OS/2: version 1, average character width 1, everything else 0.
constexpr uint8_t kDefaultOs2[86] = {0, 1, 0, 1};

// Big-endian store of the low 16 bits of v; higher bits are dropped.
void putU16(uint8_t* p, uint32_t v) {
  p[0] = static_cast<uint8_t>(v >> 8);
  p[1] = static_cast<uint8_t>(v);
}

// Big-endian store of all four bytes of v.
void putU32(uint8_t* p, uint32_t v) {
  p[0] = static_cast<uint8_t>(v >> 24);
  p[1] = static_cast<uint8_t>(v >> 16);
  p[2] = static_cast<uint8_t>(v >> 8);
  p[3] = static_cast<uint8_t>(v);
}

// Sum of big-endian 32-bit words, a short tail padded with zeros.
uint32_t tableChecksum(const uint8_t* p, size_t n) {
  uint32_t sum = 0;
  size_t i = 0;
  for (; i + 4 <= n; i += 4) {
    sum += (uint32_t{p[i]} << 24) | (uint32_t{p[i + 1]} << 16) | (uint32_t{p[i + 2]} << 8) | p[i + 3];
  }
  // A tail of 1 to 3 bytes is summed as one word padded with zeros: for n = 6 the second word is
  // bytes 4 and 5 followed by two zero bytes. The sum wraps modulo 2^32.
  if (i < n) {
    uint8_t tail[4] = {0, 0, 0, 0};
    std::memcpy(tail, p + i, n - i);
    sum += (uint32_t{tail[0]} << 24) | (uint32_t{tail[1]} << 16) | (uint32_t{tail[2]} << 8) | tail[3];
  }
  return sum;
}

// Rounds up to a multiple of 4: 5 gives 8, 8 stays 8.
uint32_t padded4(uint32_t n) { return (n + 3) & ~uint32_t{3}; }

}  // namespace

// Both constructors parse at once; callers must check parsed() before using any table data.
TrueTypeFile::TrueTypeFile(const uint8_t* data, int32_t length) : FontDataReader(data, length) {
  parse();
}

TrueTypeFile::TrueTypeFile(std::vector<uint8_t> data) : FontDataReader(std::move(data)) { parse(); }

TrueTypeFile::~TrueTypeFile() = default;

// Linear search that returns the first record with the tag, so with duplicate tags only the
// earlier one is ever found.
int TrueTypeFile::findTable(uint32_t tag) const {
  for (size_t i = 0; i < tables_.size(); ++i) {
    if (tables_[i].tag == tag) return static_cast<int>(i);
  }
  return -1;
}

void TrueTypeFile::parse() {
  parsed_ = false;
  bool ok = true;
  int64_t start = 0;
  // For a collection, the word at byte 12 is taken as the offset of the first font's header, and
  // every later header read is relative to it.
  if (getU32(0, &ok) == kTagTtcf) start = getU32(12, &ok);
  openTypeCff_ = getU32(start, &ok) == kTagOtto;
  int numTables = getU16(start + 4, &ok);
  // Any failed read leaves parsed_ false and the tables unchanged from a previous parse.
  if (!ok) return;

  tables_.clear();
  tables_.reserve(numTables);
  for (int i = 0; i < numTables; ++i) {
    // Directory records are 16 bytes each and follow the 12-byte header.
    int64_t pos = start + 12 + 16 * int64_t{i};
    TableRecord t;
    t.tag = getU32(pos, &ok);
    t.checksum = getU32(pos + 4, &ok);
    t.offset = getU32(pos + 8, &ok);
    t.length = getU32(pos + 12, &ok);
    // A table whose offset and length do not lie inside the data stops the parse, so later code
    // may read declared table regions without rechecking them.
    if (!ok || !checkRegion(t.offset, t.length)) return;
    tables_.push_back(t);
  }

  // These four tables are required for either outline format.
  if (findTable(kTagHead) < 0 || findTable(kTagHhea) < 0 || findTable(kTagMaxp) < 0 ||
      findTable(kTagHmtx) < 0) {
    return;
  }
  if (openTypeCff_ ? findTable(kTagCff) < 0 : (findTable(kTagLoca) < 0 || findTable(kTagGlyf) < 0)) {
    return;
  }

  // cmap subtables; a damaged record keeps format -1 and maps nothing.
  cmaps_.clear();
  if (int ci = findTable(kTagCmap); ci >= 0) {
    int64_t cmapPos = tables_[ci].offset;
    int count = getU16(cmapPos + 2, &ok);
    if (!ok) return;
    for (int i = 0; i < count; ++i) {
      int64_t rec = cmapPos + 4 + 8 * int64_t{i};
      bool recOk = true;
      CmapRecord c;
      c.platform = getU16(rec, &recOk);
      c.encoding = getU16(rec + 2, &recOk);
      c.offset = cmapPos + getU32(rec + 4, &recOk);
      // A record array running past the data keeps the records read so far; a record whose
      // subtable header cannot be read is still kept, with format and length -1, so glyphForCode
      // maps nothing through it.
      if (!recOk) break;  // the record array runs off the file
      bool subOk = true;
      c.format = getU16(c.offset, &subOk);
      c.length = getU16(c.offset + 2, &subOk);
      if (!subOk) c.format = c.length = -1;
      cmaps_.push_back(c);
    }
  }

  const TableRecord& head = tables_[findTable(kTagHead)];
  // Glyph count at maxp offset 4; bounding box at head offsets 36 to 42; loca format flag at head
  // offset 50, nonzero meaning 32-bit entries.
  glyphCount_ = getU16(tables_[findTable(kTagMaxp)].offset + 4, &ok);
  bbox_[0] = getS16(int64_t{head.offset} + 36, &ok);
  bbox_[1] = getS16(int64_t{head.offset} + 38, &ok);
  bbox_[2] = getS16(int64_t{head.offset} + 40, &ok);
  bbox_[3] = getS16(int64_t{head.offset} + 42, &ok);
  locaFormat_ = getS16(int64_t{head.offset} + 50, &ok);
  if (!ok) return;

  if (!openTypeCff_) {
    const TableRecord& loca = tables_[findTable(kTagLoca)];
    int64_t entrySize = locaFormat_ ? 4 : 2;
    // A loca too short for glyphCount_ + 1 entries lowers the count to fit: a 10-byte table of
    // 2-byte entries allows 10 / 2 - 1 = 4 glyphs.
    if (int64_t{loca.length} < (int64_t{glyphCount_} + 1) * entrySize) {
      glyphCount_ = static_cast<int>(loca.length / entrySize) - 1;
      if (glyphCount_ < 0) glyphCount_ = 0;
    }
    for (int i = 0; i <= glyphCount_; ++i) {
      int64_t pos = int64_t{loca.offset} + i * entrySize;
      // Short entries hold half the offset, so they are doubled here; each offset must not point
      // past the end of the data.
      int64_t off = locaFormat_ ? int64_t{getU32(pos, &ok)} : int64_t{getU16(pos, &ok)} * 2;
      if (!ok || off < 0 || off > length()) return;
    }
  }

  nameToGlyph_.clear();
  // post is optional, and a damaged one only empties the name map; the font still parses.
  if (int pi = findTable(kTagPost); pi >= 0) {
    bool postOk = true;
    buildNameMap(tables_[pi].offset, &postOk);
    if (!postOk) nameToGlyph_.clear();
  }
  parsed_ = true;
}

void TrueTypeFile::buildNameMap(int64_t post, bool* ok) {
  uint32_t version = getU32(post, ok);
  if (!*ok) return;
  // Version 1 names glyphs by the fixed standard list, glyph i taking the i-th name.
  if (version == 0x00010000) {
    for (int i = 0; i < kMacGlyphNameCount; ++i) nameToGlyph_[kMacGlyphNames[i]] = i;
  } else if (version == 0x00020000) {
    // Version 2 holds a glyph count at offset 32 and then one 16-bit name index per glyph from
    // offset 34; only the first min(count, glyphCount_) glyphs are named.
    int numberOfGlyphs = getU16(post + 32, ok);
    int n = std::min(numberOfGlyphs, glyphCount_);
    // Offsets of the length-prefixed strings, found by one walk of the string
    // area; a string that does not fit in the file ends the walk.
    std::vector<int64_t> strings;
    int64_t pos = post + 34 + 2 * int64_t{numberOfGlyphs};
    int maxIndex = -1;
    // maxIndex is the largest name index less 258, so the walk below reads only as many strings as
    // some glyph needs.
    for (int i = 0; i < n; ++i) maxIndex = std::max(maxIndex, getU16(post + 34 + 2 * int64_t{i}, ok) - 258);
    if (!*ok) return;
    while (static_cast<int>(strings.size()) <= maxIndex) {
      bool sOk = true;
      int len = getU8(pos, &sOk);
      if (!sOk || !checkRegion(pos + 1, len)) break;
      strings.push_back(pos);
      pos += 1 + len;
    }
    for (int i = 0; i < n; ++i) {
      int index = getU16(post + 34 + 2 * int64_t{i}, ok);
      // Indices below kMacGlyphNameCount name the standard glyphs; a name used by several glyphs
      // maps to the last of them, since each assignment overwrites.
      if (index < kMacGlyphNameCount) {
        nameToGlyph_[kMacGlyphNames[index]] = i;
        continue;
      }
      size_t k = static_cast<size_t>(index - kMacGlyphNameCount);
      // Once a glyph needs a string the walk did not reach, this and every later glyph get no
      // name.
      if (k >= strings.size()) break;
      int64_t s = strings[k];
      int len = getU8(s, ok);
      nameToGlyph_[std::string(reinterpret_cast<const char*>(data() + s + 1), len)] = i;
    }
  } else if (version == 0x00025000) {
    // Version 2.5 stores one signed byte per glyph, added to the glyph index to pick a standard
    // name; results outside the list are skipped.
    for (int i = 0; i < glyphCount_; ++i) {
      int offset = static_cast<int8_t>(getU8(post + 34 + int64_t{i}, ok));
      if (!*ok) return;
      int index = i + offset;
      if (index >= 0 && index < kMacGlyphNameCount) nameToGlyph_[kMacGlyphNames[index]] = i;
    }
  }
}

int TrueTypeFile::cmapPlatform(int i) const {
  // Out-of-range indices give 0 rather than failing; findCmap gives -1 when no subtable matches.
  return i >= 0 && i < cmapCount() ? cmaps_[i].platform : 0;
}

int TrueTypeFile::cmapEncoding(int i) const {
  return i >= 0 && i < cmapCount() ? cmaps_[i].encoding : 0;
}

int TrueTypeFile::findCmap(int platform, int encoding) const {
  for (int i = 0; i < cmapCount(); ++i) {
    if (cmaps_[i].platform == platform && cmaps_[i].encoding == encoding) return i;
  }
  return -1;
}

int TrueTypeFile::glyphForCode(int cmapIndex, uint32_t code) const {
  if (cmapIndex < 0 || cmapIndex >= cmapCount()) return 0;
  const CmapRecord& c = cmaps_[cmapIndex];
  int64_t pos = c.offset;
  bool ok = true;
  int glyph = 0;
  switch (c.format) {
    case 0:
      // Format 0 is a byte array after a 6-byte header, so codes at or past length - 6 have no
      // glyph.
      if (int64_t{code} >= int64_t{c.length} - 6) return 0;
      glyph = getU8(pos + 6 + code, &ok);
      break;
    case 4: {
      // The header stores twice the segment count; the four per-segment arrays follow, the start
      // codes after a 2-byte pad past the end codes.
      int64_t segCount = getU16(pos + 6, &ok) / 2;
      if (!ok || segCount == 0) return 0;
      int64_t endCodes = pos + 14, startCodes = pos + 16 + 2 * segCount;
      int64_t idDeltas = pos + 16 + 4 * segCount, idRanges = pos + 16 + 6 * segCount;
      if (code > static_cast<uint32_t>(getU16(endCodes + 2 * (segCount - 1), &ok))) return 0;
      // Binary search for the first segment whose end code is at least code, with lo = -1 as a
      // sentinel below the array. Ends {10, 20, 0xFFFF} and code 15: mid 0 gives 10 < 15 so lo =
      // 0, mid 1 gives 20 >= 15 so hi = 1, and segment 1 is used.
      int64_t lo = -1, hi = segCount - 1;
      while (hi - lo > 1 && ok) {
        int64_t mid = (lo + hi) / 2;
        if (static_cast<uint32_t>(getU16(endCodes + 2 * mid, &ok)) < code) {
          lo = mid;
        } else {
          hi = mid;
        }
      }
      int64_t b = hi;
      uint32_t startCode = getU16(startCodes + 2 * b, &ok);
      // A code between two segments falls in the next segment's gap before its start and maps to
      // glyph 0.
      if (code < startCode) return 0;
      int idDelta = getU16(idDeltas + 2 * b, &ok);
      int idRangeOffset = getU16(idRanges + 2 * b, &ok);
      if (idRangeOffset == 0) {
        // With no range offset the glyph is code + idDelta modulo 65536, so a delta above 0x7FFF
        // acts as a negative one.
        glyph = static_cast<int>((code + idDelta) & 0xFFFF);
      } else {
        // The range offset is counted in bytes from this segment's own idRangeOffset entry, and
        // the code's distance from the segment start selects the entry; a stored 0 stays glyph 0
        // and is not shifted by idDelta.
        int g = getU16(idRanges + 2 * b + idRangeOffset + 2 * int64_t{code - startCode}, &ok);
        glyph = g == 0 ? 0 : (g + idDelta) & 0xFFFF;
      }
      break;
    }
    case 6: {
      uint32_t first = getU16(pos + 6, &ok);
      uint32_t count = getU16(pos + 8, &ok);
      // Format 6 covers count consecutive codes from first; the unsigned subtraction also rejects
      // codes below first.
      if (code < first || code - first >= count) return 0;
      glyph = getU16(pos + 10 + 2 * int64_t{code - first}, &ok);
      break;
    }
    default:
      return 0;
  }
  // Any failed read during the lookup yields glyph 0, the same as an unmapped code.
  return ok ? glyph : 0;
}

int TrueTypeFile::glyphForName(std::string_view name) const {
  // Unknown names give glyph 0, as unmapped codes do.
  auto it = nameToGlyph_.find(std::string(name));
  return it == nameToGlyph_.end() ? 0 : it->second;
}

std::vector<int32_t> TrueTypeFile::compactCidToGlyphMap() const {
  // Only CFF-flavoured fonts have this map; every failure gives an empty vector.
  if (!parsed_ || !openTypeCff_) return {};
  int i = findTable(kTagCff);
  if (i < 0 || !checkRegion(tables_[i].offset, tables_[i].length)) return {};
  CompactFontFile cff(data() + tables_[i].offset, static_cast<int32_t>(tables_[i].length));
  if (!cff.parsed()) return {};
  return cff.cidToGlyphMap();
}

std::vector<uint8_t> TrueTypeFile::writeRepaired() const {
  std::vector<uint8_t> out;
  // Collects the streamed pieces into one vector; it stays empty when nothing is written.
  writeRepaired([&out](const uint8_t* p, size_t n) { out.insert(out.end(), p, p + n); });
  return out;
}

void TrueTypeFile::writeRepaired(const FontByteSink& out) const {
  // Writes nothing for unparsed or CFF-flavoured data; parse guarantees loca, glyf, hhea and hmtx
  // exist in the other case.
  if (!parsed_ || openTypeCff_) return;
  bool ok = true;

  // ---- checks ----
  const bool missingCmap = findTable(kTagCmap) < 0;
  const bool missingName = findTable(kTagName) < 0;
  const bool missingPost = findTable(kTagPost) < 0;
  const bool missingOs2 = findTable(kTagOs2) < 0;

  const TableRecord& loca = tables_[findTable(kTagLoca)];
  const TableRecord& glyf = tables_[findTable(kTagGlyf)];
  const int64_t entrySize = locaFormat_ ? 4 : 2;
  std::vector<int64_t> offsets(static_cast<size_t>(glyphCount_) + 1);
  bool unsortedLoca = false;
  for (int i = 0; i <= glyphCount_; ++i) {
    int64_t pos = int64_t{loca.offset} + i * entrySize;
    offsets[i] = locaFormat_ ? int64_t{getU32(pos, &ok)} : int64_t{getU16(pos, &ok)} * 2;
    if (i == 0) continue;
    // A decreasing offset means the glyph data must be rebuilt in index order.
    if (offsets[i] < offsets[i - 1]) {
      unsortedLoca = true;
    } else if (offsets[i] - offsets[i - 1] >= 1 && offsets[i] - offsets[i - 1] <= 11) {
      // Shorter than the 12-byte glyph header: the glyph becomes empty.
      offsets[i - 1] = offsets[i];
      unsortedLoca = true;
    }
  }
  int zeroLengthTables = 0;
  // Zero-length tables are counted so that any of them forces a rebuild that drops them.
  for (const TableRecord& t : tables_) zeroLengthTables += t.length == 0;

  bool badCmapLength = false;
  int64_t cmapExtent = 0;
  if (int ci = findTable(kTagCmap); ci >= 0) {
    for (const CmapRecord& c : cmaps_) {
      if (c.length < 0) continue;
      // The furthest end of any readable subtable, measured from the cmap start; if it passes the
      // declared length, the rebuilt cmap is copied with this length.
      cmapExtent = std::max(cmapExtent, c.offset - tables_[ci].offset + c.length);
    }
    badCmapLength = cmapExtent > tables_[ci].length;
  }

  const TableRecord& hhea = tables_[findTable(kTagHhea)];
  const TableRecord& hmtx = tables_[findTable(kTagHmtx)];
  // numberOfHMetrics at hhea offset 34; fewer full records than glyphs forces the metrics
  // expansion below.
  const int numberOfHMetrics = getU16(int64_t{hhea.offset} + 34, &ok);
  const bool abbreviatedMetrics = numberOfHMetrics < glyphCount_;

  if (!missingCmap && !missingName && !missingPost && !missingOs2 && !unsortedLoca &&
      zeroLengthTables == 0 && !badCmapLength && !abbreviatedMetrics) {
    // With nothing to repair the input bytes are passed through unchanged.
    out(data(), static_cast<size_t>(length()));
    return;
  }

  // ---- assemble the new table list ----
  struct NewTable {
    uint32_t tag;
    std::vector<uint8_t> bytes;
    uint32_t checksum = 0;
    uint32_t offset = 0;
  };
  // The copy is zero-filled and gets file bytes only when the whole region lies inside the data.
  auto fromFile = [&](uint32_t tag, int64_t offset, int64_t len) {
    NewTable t{tag, std::vector<uint8_t>(static_cast<size_t>(len), 0)};
    if (checkRegion(offset, len) && len > 0) std::memcpy(t.bytes.data(), data() + offset, static_cast<size_t>(len));
    return t;
  };
  std::vector<NewTable> newTables;
  for (size_t i = 0; i < tables_.size(); ++i) {
    const TableRecord& t = tables_[i];
    if (t.length == 0) continue;
    if (findTable(t.tag) != static_cast<int>(i)) continue;  // duplicate tag: the first one counts
    int64_t len = t.length;
    if (t.tag == kTagCmap && badCmapLength) len = cmapExtent;
    newTables.push_back(fromFile(t.tag, t.offset, len));
  }
  // Returns the bytes of the table with this tag, appending an empty table when none exists; the
  // pointer lasts only until the next append to newTables, so each use writes through it at once.
  auto tableBytes = [&](uint32_t tag) -> std::vector<uint8_t>* {
    for (NewTable& t : newTables) {
      if (t.tag == tag) return &t.bytes;
    }
    newTables.push_back(NewTable{tag, {}});
    return &newTables.back().bytes;
  };

  if (unsortedLoca) {
    struct GlyphRecord {
      int index;
      int64_t offset;
      int64_t length;
    };
    // The end entry takes part in the sort, so the glyph with the highest
    // offset keeps its bytes up to the end of the data.
    std::vector<GlyphRecord> glyphs(static_cast<size_t>(glyphCount_) + 1);
    for (int i = 0; i <= glyphCount_; ++i) glyphs[i] = {i, offsets[i], 0};
    // Sorting by offset with the index as tie-break lets each entry's length run to the next
    // offset; among entries sharing an offset the lowest indices get length 0 and the last one
    // keeps the bytes.
    std::sort(glyphs.begin(), glyphs.end(), [](const GlyphRecord& a, const GlyphRecord& b) {
      return a.offset != b.offset ? a.offset < b.offset : a.index < b.index;
    });
    for (size_t i = 0; i + 1 < glyphs.size(); ++i) glyphs[i].length = glyphs[i + 1].offset - glyphs[i].offset;
    std::sort(glyphs.begin(), glyphs.end(),
              [](const GlyphRecord& a, const GlyphRecord& b) { return a.index < b.index; });
    // Short entries hold offset / 2 in 16 bits; when the rebuilt glyf is too
    // long for them, the loca is written in the long format (and "head" says
    // so) instead of wrapping around.
    uint64_t newGlyfLength = 0;
    for (const GlyphRecord& g : glyphs) {
      if (g.index < glyphCount_) newGlyfLength += padded4(static_cast<uint32_t>(g.length));
    }
    // Short entries store offset / 2 in 16 bits, so 0xFFFF * 2 = 0x1FFFE is the largest end offset
    // they can hold.
    const bool longLoca = locaFormat_ != 0 || newGlyfLength > 0x1FFFE;
    std::vector<uint8_t> newGlyf;
    std::vector<uint8_t> newLoca(static_cast<size_t>((glyphCount_ + 1) * (longLoca ? 4 : 2)), 0);
    auto putLoca = [&](int i, uint64_t off) {
      if (longLoca) {
        putU32(newLoca.data() + 4 * i, static_cast<uint32_t>(off));
      } else {
        putU16(newLoca.data() + 2 * i, static_cast<uint32_t>(off / 2));
      }
    };
    // In index order each glyph gets its own 4-byte-aligned copy, so glyphs that shared bytes in
    // the input no longer do; a region outside the data is left as zeros.
    for (const GlyphRecord& g : glyphs) {
      if (g.index == glyphCount_) break;
      putLoca(g.index, newGlyf.size());
      size_t at = newGlyf.size();
      newGlyf.resize(at + padded4(static_cast<uint32_t>(g.length)), 0);
      int64_t src = int64_t{glyf.offset} + g.offset;
      if (g.length > 0 && checkRegion(src, g.length)) {
        std::memcpy(newGlyf.data() + at, data() + src, static_cast<size_t>(g.length));
      }
    }
    putLoca(glyphCount_, newGlyf.size());
    *tableBytes(kTagGlyf) = std::move(newGlyf);
    *tableBytes(kTagLoca) = std::move(newLoca);
    // When the format had to be widened, head offset 50 is set to 1 so readers use the new 4-byte
    // entries.
    if (longLoca && !locaFormat_) {
      std::vector<uint8_t>* head = tableBytes(kTagHead);
      if (head->size() >= 52) putU16(head->data() + 50, 1);
    }
  }

  if (abbreviatedMetrics) {
    // hhea is cut or zero-padded to 36 bytes so that offset 34 exists, then numberOfHMetrics is
    // set to the glyph count.
    NewTable h = fromFile(kTagHhea, hhea.offset, std::min<int64_t>(hhea.length, 36));
    h.bytes.resize(36, 0);
    putU16(h.bytes.data() + 34, static_cast<uint32_t>(glyphCount_));
    *tableBytes(kTagHhea) = std::move(h.bytes);
    std::vector<uint8_t> metrics(static_cast<size_t>(glyphCount_) * 4, 0);
    bool mOk = true;
    int lastAdvance = numberOfHMetrics > 0
                          ? getU16(int64_t{hmtx.offset} + 4 * int64_t{numberOfHMetrics - 1}, &mOk)
                          : 0;
    for (int i = 0; i < glyphCount_; ++i) {
      mOk = true;
      int advance, lsb;
      if (i < numberOfHMetrics) {
        advance = getU16(int64_t{hmtx.offset} + 4 * int64_t{i}, &mOk);
        lsb = getU16(int64_t{hmtx.offset} + 4 * int64_t{i} + 2, &mOk);
      } else {
        // Glyphs past the old records take the last advance, and their side bearing comes from the
        // trailing array: with 2 records, glyph 4 reads hmtx offset 8 + 2 * 2 = 12.
        advance = lastAdvance;
        lsb = getU16(int64_t{hmtx.offset} + 4 * int64_t{numberOfHMetrics} + 2 * int64_t{i - numberOfHMetrics},
                     &mOk);
      }
      putU16(metrics.data() + 4 * i, static_cast<uint32_t>(advance));
      putU16(metrics.data() + 4 * i + 2, static_cast<uint32_t>(lsb));
    }
    *tableBytes(kTagHmtx) = std::move(metrics);
  }

  // Missing tables get the fixed contents defined above, replacing nothing that exists.
  auto addFixed = [&](bool missing, uint32_t tag, const uint8_t* bytes, size_t n) {
    if (missing) *tableBytes(tag) = std::vector<uint8_t>(bytes, bytes + n);
  };
  addFixed(missingCmap, kTagCmap, kDefaultCmap, sizeof kDefaultCmap);
  addFixed(missingName, kTagName, kDefaultName, sizeof kDefaultName);
  addFixed(missingPost, kTagPost, kDefaultPost, sizeof kDefaultPost);
  addFixed(missingOs2, kTagOs2, kDefaultOs2, sizeof kDefaultOs2);

  // The directory lists tables in ascending tag order, and the data is laid out in the same order.
  std::sort(newTables.begin(), newTables.end(),
            [](const NewTable& a, const NewTable& b) { return a.tag < b.tag; });

  // ---- directory, offsets, checksums ----
  const uint32_t numTables = static_cast<uint32_t>(newTables.size());
  // Data starts right after the 12-byte header and 16-byte records, each table starting on a
  // 4-byte boundary.
  uint32_t pos = 12 + 16 * numTables;
  uint32_t checksumSum = 0;
  NewTable* head = nullptr;
  for (NewTable& t : newTables) {
    t.offset = pos;
    pos += padded4(static_cast<uint32_t>(t.bytes.size()));
    t.checksum = tableChecksum(t.bytes.data(), t.bytes.size());
    if (t.tag == kTagHead) {
      head = &t;
      if (t.bytes.size() >= 12) {
        // head's own checksum leaves out its adjustment field at bytes 8 to 11, which is written
        // below.
        t.checksum -= (uint32_t{t.bytes[8]} << 24) | (uint32_t{t.bytes[9]} << 16) |
                      (uint32_t{t.bytes[10]} << 8) | t.bytes[11];
      }
    }
    checksumSum += t.checksum;
  }
  // entrySelector is floor(log2 numTables): for 10 tables it stops at 3, giving searchRange 128
  // and a last field of 160 - 128 = 32.
  int entrySelector = 0;
  while ((2u << entrySelector) <= numTables) ++entrySelector;
  const uint32_t searchRange = 16u << entrySelector;
  std::vector<uint8_t> dir(12 + 16 * static_cast<size_t>(numTables), 0);
  putU32(dir.data(), 0x00010000);
  putU16(dir.data() + 4, numTables);
  putU16(dir.data() + 6, searchRange);
  putU16(dir.data() + 8, static_cast<uint32_t>(entrySelector));
  putU16(dir.data() + 10, 16 * numTables - searchRange);
  for (uint32_t i = 0; i < numTables; ++i) {
    uint8_t* rec = dir.data() + 12 + 16 * i;
    putU32(rec, newTables[i].tag);
    putU32(rec + 4, newTables[i].checksum);
    putU32(rec + 8, newTables[i].offset);
    putU32(rec + 12, static_cast<uint32_t>(newTables[i].bytes.size()));
  }
  checksumSum += tableChecksum(dir.data(), dir.size());
  // The adjustment is chosen so that the whole output, summed as words with the adjustment
  // included, comes to this constant modulo 2^32.
  if (head && head->bytes.size() >= 12) putU32(head->bytes.data() + 8, 0xB1B0AFBAu - checksumSum);

  // Output order must match the offsets computed above: directory, then each table followed by
  // zeros up to its padded size.
  out(dir.data(), dir.size());
  static constexpr uint8_t kZeros[4] = {0, 0, 0, 0};
  for (const NewTable& t : newTables) {
    if (!t.bytes.empty()) out(t.bytes.data(), t.bytes.size());
    size_t pad = padded4(static_cast<uint32_t>(t.bytes.size())) - t.bytes.size();
    if (pad) out(kZeros, pad);
  }
}

std::unique_ptr<TrueTypeFile> loadTrueTypeFile(const char* path) {
  auto bytes = readFontFileBytes(path);
  // A failed read or a failed parse both give null.
  if (!bytes) return nullptr;
  auto f = std::make_unique<TrueTypeFile>(std::move(*bytes));
  return f->parsed() ? std::move(f) : nullptr;
}

std::unique_ptr<TrueTypeFile> makeTrueTypeFile(const uint8_t* data, int32_t length) {
  if (!data || length <= 0) return nullptr;
  // The input is copied, so the caller's buffer need not outlive the result.
  auto f = std::make_unique<TrueTypeFile>(std::vector<uint8_t>(data, data + length));
  return f->parsed() ? std::move(f) : nullptr;
}
