// Helpers for the font file reader tests: reading installed fonts, a small
// sfnt builder, and FreeType faces over memory.
#pragma once

#include <ft2build.h>
#include FT_FREETYPE_H

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

std::vector<uint8_t> readFileBytes(const std::string& path);

// One table of an sfnt being built: its tag, bytes, and optionally a length
// to write into the directory that differs from the bytes' size.
struct SfntTable {
  std::string tag;
  std::vector<uint8_t> bytes;
  int64_t directoryLength = -1;
};

// The tables of a TrueType font, in directory order.
std::vector<SfntTable> sfntTables(const std::vector<uint8_t>& font);
// Builds an sfnt from tables in the given order (no sorting, no checksums);
// prefix bytes of extra space go before the font (for collections).
std::vector<uint8_t> buildSfnt(const std::vector<SfntTable>& tables, uint32_t version = 0x00010000,
                               uint32_t prefix = 0);
SfntTable* findSfntTable(std::vector<SfntTable>& tables, const std::string& tag);

uint32_t readU32(const std::vector<uint8_t>& b, size_t pos);
uint16_t readU16(const std::vector<uint8_t>& b, size_t pos);
void writeU16(std::vector<uint8_t>& b, size_t pos, uint32_t v);
void writeU32(std::vector<uint8_t>& b, size_t pos, uint32_t v);

// A FreeType face over bytes the object keeps alive.
class FtFace {
public:
  explicit FtFace(std::vector<uint8_t> bytes);
  ~FtFace();
  FtFace(const FtFace&) = delete;
  FtFace& operator=(const FtFace&) = delete;
  FT_Face face() const { return face_; }
  bool ok() const { return face_ != nullptr; }
  std::string glyphName(unsigned gid) const;

private:
  std::vector<uint8_t> bytes_;
  FT_Face face_ = nullptr;
};

FT_Library ftLibrary();

// Outline shape of one glyph in font units: contours, points, control box
// and advance; contours and points are -1 when the glyph does not load.
struct GlyphShape {
  int contours = -1, points = -1;
  FT_BBox box{};
  FT_Pos advance = 0;
  bool operator==(const GlyphShape& o) const {
    return contours == o.contours && points == o.points && box.xMin == o.box.xMin && box.yMin == o.box.yMin &&
           box.xMax == o.box.xMax && box.yMax == o.box.yMax && advance == o.advance;
  }
};

// The unscaled, unhinted shape of glyph gid of face.
GlyphShape shapeOf(FT_Face face, unsigned gid);
