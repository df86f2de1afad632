/*
 * Builds and takes apart sfnt font files for tests and reads glyph shapes through FreeType.
 * sfntTables splits a font into tagged tables with the big-endian readers. A test can edit one
 * table through findSfntTable, and buildSfnt then writes the tables back out with the writers.
 * FtFace opens a face over its own copy of the bytes, using the one library that ftLibrary shares,
 * and shapeOf reads one glyph's unscaled outline measurements from such a face.
 */
#include "font_test_support.h"

#include <fstream>
#include <iterator>

#include FT_OUTLINE_H

std::vector<uint8_t> readFileBytes(const std::string& path) {
  std::ifstream f(path, std::ios::binary);
  return std::vector<uint8_t>(std::istreambuf_iterator<char>(f), std::istreambuf_iterator<char>());
}

// Reads most significant byte first, so bytes 00 01 00 00 give 0x00010000.
uint32_t readU32(const std::vector<uint8_t>& b, size_t pos) {
  return (uint32_t{b[pos]} << 24) | (uint32_t{b[pos + 1]} << 16) | (uint32_t{b[pos + 2]} << 8) | b[pos + 3];
}

uint16_t readU16(const std::vector<uint8_t>& b, size_t pos) {
  return static_cast<uint16_t>((b[pos] << 8) | b[pos + 1]);
}

void writeU16(std::vector<uint8_t>& b, size_t pos, uint32_t v) {
  b[pos] = static_cast<uint8_t>(v >> 8);
  b[pos + 1] = static_cast<uint8_t>(v);
}

// The high half goes first, so 0x00010000 is written as 00 01 00 00.
void writeU32(std::vector<uint8_t>& b, size_t pos, uint32_t v) {
  writeU16(b, pos, v >> 16);
  writeU16(b, pos + 2, v & 0xFFFF);
}

// The directory holds the table count at offset 4 and 16-byte records from offset 12; each record
// has the table's offset at +8 and its length at +12, and offsets count from the start of font.
std::vector<SfntTable> sfntTables(const std::vector<uint8_t>& font) {
  std::vector<SfntTable> out;
  int n = readU16(font, 4);
  for (int i = 0; i < n; ++i) {
    size_t rec = 12 + 16 * static_cast<size_t>(i);
    SfntTable t;
    t.tag.assign(reinterpret_cast<const char*>(font.data() + rec), 4);
    uint32_t off = readU32(font, rec + 8), len = readU32(font, rec + 12);
    t.bytes.assign(font.begin() + off, font.begin() + off + len);
    out.push_back(std::move(t));
  }
  return out;
}

std::vector<uint8_t> buildSfnt(const std::vector<SfntTable>& tables, uint32_t version, uint32_t prefix) {
  // A zeroed header and directory follow the prefix; for example, two tables with prefix 12 give
  // 12 + 12 + 32 = 56 bytes before the first table.
  std::vector<uint8_t> out(prefix + 12 + 16 * tables.size(), 0);
  writeU32(out, prefix, version);
  writeU16(out, prefix + 4, static_cast<uint32_t>(tables.size()));
  for (size_t i = 0; i < tables.size(); ++i) {
    while (out.size() % 4) out.push_back(0);
    size_t rec = prefix + 12 + 16 * i;
    std::copy(tables[i].tag.begin(), tables[i].tag.begin() + 4, out.begin() + rec);
    writeU32(out, rec + 8, static_cast<uint32_t>(out.size()));
    // A directoryLength of 0 or more lets the directory state a length that differs from the bytes
    // actually appended.
    int64_t len = tables[i].directoryLength >= 0 ? tables[i].directoryLength : static_cast<int64_t>(tables[i].bytes.size());
    writeU32(out, rec + 12, static_cast<uint32_t>(len));
    out.insert(out.end(), tables[i].bytes.begin(), tables[i].bytes.end());
  }
  while (out.size() % 4) out.push_back(0);
  return out;
}

SfntTable* findSfntTable(std::vector<SfntTable>& tables, const std::string& tag) {
  for (SfntTable& t : tables) {
    if (t.tag == tag) return &t;
  }
  return nullptr;
}

FT_Library ftLibrary() {
  // Initialised once, on the first call, and shared by every FtFace.
  static FT_Library lib = [] {
    FT_Library l = nullptr;
    FT_Init_FreeType(&l);
    return l;
  }();
  return lib;
}

FtFace::FtFace(std::vector<uint8_t> bytes) : bytes_(std::move(bytes)) {
  // FreeType reads straight from this buffer, so bytes_ must outlive face_; on failure face_ is
  // reset, so ok() is false and the destructor skips FT_Done_Face.
  if (FT_New_Memory_Face(ftLibrary(), bytes_.data(), static_cast<FT_Long>(bytes_.size()), 0, &face_)) {
    face_ = nullptr;
  }
}

FtFace::~FtFace() {
  if (face_) FT_Done_Face(face_);
}

std::string FtFace::glyphName(unsigned gid) const {
  char buf[256] = {0};
  // Returns an empty string when FreeType reports no name.
  if (FT_Get_Glyph_Name(face_, gid, buf, sizeof buf)) return {};
  return buf;
}

GlyphShape shapeOf(FT_Face face, unsigned gid) {
  GlyphShape s;
  // Without scaling or hinting the numbers stay in font units; a failed load leaves contours and
  // points at -1.
  if (FT_Load_Glyph(face, gid, FT_LOAD_NO_SCALE | FT_LOAD_NO_HINTING)) return s;
  s.contours = face->glyph->outline.n_contours;
  s.points = face->glyph->outline.n_points;
  FT_Outline_Get_CBox(&face->glyph->outline, &s.box);
  s.advance = face->glyph->metrics.horiAdvance;
  return s;
}
