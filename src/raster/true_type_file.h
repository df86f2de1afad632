// TrueTypeFile: a TrueType or OpenType font file (or the first font of a
// TrueType collection) held in memory. Answers the questions the font code
// asks (cmap subtables, glyph for a character code or a glyph name, glyph
// count, bounding box, OpenType-CFF flag) and writes a repaired copy of a
// damaged file, so that careless PDF writers' fonts still load in FreeType.
//
// Bad input: every read is bounds-checked. A file whose table directory
// points outside the data, that lacks a required table ("head", "hhea",
// "maxp", "hmtx", and "loca"+"glyf" or "CFF "), or whose "loca" points
// outside the file is not parsed: loadTrueTypeFile/makeTrueTypeFile return
// null and a constructed object reports parsed() == false. Lookups return 0
// for anything unmapped or unreadable; writeRepaired never fails (bytes that
// cannot be read are written as zeros).
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "raster/font_data_reader.h"

class TrueTypeFile : public FontDataReader {
public:
  // Parses a buffer that the caller owns and keeps alive.
  TrueTypeFile(const uint8_t* data, int32_t length);
  // Parses bytes the object takes over.
  explicit TrueTypeFile(std::vector<uint8_t> data);
  ~TrueTypeFile() override;

  bool parsed() const { return parsed_; }

  int cmapCount() const { return static_cast<int>(cmaps_.size()); }
  // Platform / encoding id of cmap subtable i; 0 for an index out of range.
  int cmapPlatform(int i) const;
  int cmapEncoding(int i) const;
  // Index of the first cmap subtable with this platform and encoding, or -1.
  int findCmap(int platform, int encoding) const;
  // Glyph that subtable cmapIndex maps code to (formats 0, 4 and 6); 0 when
  // unmapped, for other formats, a bad index or unreadable data.
  int glyphForCode(int cmapIndex, uint32_t code) const;
  // Glyph the "post" table names so; 0 without a name map or such name.
  int glyphForName(std::string_view name) const;

  int glyphCount() const { return glyphCount_; }
  // xMin, yMin, xMax, yMax from "head".
  const int32_t* boundingBox() const { return bbox_; }
  bool isOpenTypeCff() const { return openTypeCff_; }

  // For an OpenType CFF font with a CID-keyed "CFF " table: the CID-to-glyph
  // map (index = CID, value = glyph); empty otherwise.
  std::vector<int32_t> compactCidToGlyphMap() const;

  // Writes the font, repaired where needed (missing cmap/name/post/OS/2,
  // unsorted or short-glyph loca, zero-length tables, a cmap longer than its
  // table, abbreviated horizontal metrics); a healthy font is written byte
  // for byte. Writes nothing for an OpenType CFF font or an unparsed file.
  void writeRepaired(const FontByteSink& out) const;
  std::vector<uint8_t> writeRepaired() const;

  struct TableRecord {
    uint32_t tag;
    uint32_t checksum;
    uint32_t offset;
    uint32_t length;
  };
  struct CmapRecord {
    int platform;
    int encoding;
    int64_t offset;  // absolute
    int32_t length;
    int32_t format;
  };

private:
  void parse();
  void buildNameMap(int64_t postOffset, bool* ok);
  // First table with this tag, or -1.
  int findTable(uint32_t tag) const;

  std::vector<TableRecord> tables_;
  std::vector<CmapRecord> cmaps_;
  int glyphCount_ = 0;
  int32_t bbox_[4] = {0, 0, 0, 0};
  int locaFormat_ = 0;
  bool openTypeCff_ = false;
  std::unordered_map<std::string, int> nameToGlyph_;
  bool parsed_ = false;
};

// Reads and parses a whole font file; null when reading or parsing fails.
std::unique_ptr<TrueTypeFile> loadTrueTypeFile(const char* path);
// Parses a copy of data[0, length); null when parsing fails.
std::unique_ptr<TrueTypeFile> makeTrueTypeFile(const uint8_t* data, int32_t length);
