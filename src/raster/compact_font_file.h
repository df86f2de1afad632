// CompactFontFile: a CFF font program (PDF FontFile3 of subtype Type1C or
// CIDFontType0C, or the "CFF " table of an OpenType font) held in memory.
// Yields the font name, the built-in encoding of a name-keyed font, the
// CID-to-glyph map of a CID-keyed font, glyph names, and writes the whole
// font as a Type 1 program with an encrypted eexec section (its Type 2
// charstrings converted to Type 1 charstrings).
//
// Bad input: any INDEX, DICT or charset that does not fit in the data, or a
// missing CharStrings offset, fails the parse: loadCompactFontFile and
// makeCompactFontFile return null, a constructed object reports
// parsed() == false. While writing, a glyph whose charstring or name cannot
// be read is left out; charstring interpretation is bounded in operands,
// subroutine nesting and total operators.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "raster/font_data_reader.h"

class CompactFontFile : public FontDataReader {
public:
  // Borrows data[0, length): the caller keeps it alive for this object.
  CompactFontFile(const uint8_t* data, int32_t length);
  explicit CompactFontFile(std::vector<uint8_t> data);
  ~CompactFontFile() override;

  bool parsed() const { return parsed_; }
  bool isCidKeyed() const { return cidKeyed_; }
  int glyphCount() const { return glyphCount_; }

  // First entry of the Name INDEX ("" when unreadable).
  const std::string& name() const { return name_; }
  // 256 glyph names indexed by code, null entries for unnamed codes; null for
  // CID-keyed or synthetic fonts, which have no built-in encoding.
  const char* const* encoding() const;
  // True when the font's encoding is the predefined Standard encoding.
  bool encodingIsStandard() const { return standardEncoding_; }

  // Name of glyph gid of a name-keyed font ("" when unreadable or CID-keyed).
  std::string glyphName(int gid) const;
  // Charset entry of glyph gid: its SID (name-keyed) or CID; 0 out of range.
  int charsetEntry(int gid) const;

  // CID-keyed fonts: map from CID (index) to glyph, of length largest CID
  // in the charset + 1, unlisted CIDs 0. Empty for name-keyed fonts.
  std::vector<int32_t> cidToGlyphMap() const;

  // Writes the font as a Type 1 program. psName: the name to give it (null:
  // the font's own); encoding: 256 names to use (null: the font's own);
  // hex: eexec section as hex lines of 64 digits, else binary.
  void writeAsType1(const char* psName, const char* const* encoding, bool hex,
                    const FontByteSink& out) const;
  std::vector<uint8_t> writeAsType1(const char* psName, const char* const* encoding,
                                    bool hex) const;

  // One INDEX structure: count entries whose data starts at dataStart;
  // offsets at offsetsPos, offSize bytes each; endPos is the first byte after.
  struct Index {
    int64_t pos = 0;
    int32_t count = 0;
    int32_t offSize = 0;
    int64_t offsetsPos = 0;
    int64_t dataStart = 0;
    int64_t endPos = 0;
  };
  // One entry of an INDEX: [start, start + length).
  struct IndexEntry {
    int64_t start = 0;
    int32_t length = 0;
  };

  struct TopDict {
    int firstOp = -1;
    int versionSid = -1, noticeSid = -1, copyrightSid = -1, fullNameSid = -1;
    int familyNameSid = -1, weightSid = -1;
    bool isFixedPitch = false;
    double italicAngle = 0, underlinePosition = -100, underlineThickness = 50;
    int paintType = 0, charstringType = 2;
    double fontMatrix[6] = {0.001, 0, 0, 0.001, 0, 0};
    bool hasFontMatrix = false;
    int64_t uniqueId = 0;
    double fontBBox[4] = {0, 0, 0, 0};
    double strokeWidth = 0;
    int64_t charsetOffset = 0, encodingOffset = 0, charStringsOffset = 0;
    int64_t privateSize = 0, privateOffset = 0;
    int registrySid = -1, orderingSid = -1, supplement = 0;
    int64_t fdArrayOffset = 0, fdSelectOffset = 0;
  };

  struct PrivateDict {
    std::vector<int> blueValues, otherBlues, familyBlues, familyOtherBlues;
    double blueScale = 0.039625;
    int blueShift = 7, blueFuzz = 1;
    bool hasStdHW = false, hasStdVW = false;
    double stdHW = 0, stdVW = 0;
    std::vector<double> stemSnapH, stemSnapV;
    bool hasForceBold = false, forceBold = false;
    double forceBoldThreshold = 0;
    int languageGroup = 0;
    double expansionFactor = 0.06;
    int64_t subrsOffset = 0;  // absolute, 0 = none
    Index subrs;
    int32_t subrsBias = 107;
    bool hasSubrs = false;
    double defaultWidthX = 0, nominalWidthX = 0;
  };

private:
  friend class CompactCharstringConverter;

  void parse();
  bool readIndex(int64_t pos, Index* index) const;
  IndexEntry indexEntry(const Index& index, int32_t i, bool* ok) const;
  // DICT walk: calls handle(op, operands) for each operator.
  bool readTopDict(int64_t start, int64_t end);
  bool readPrivateDict(int64_t offset, int64_t size, PrivateDict* pd);
  bool readFdSelect();
  bool readCharset();
  void buildEncoding();
  std::string stringForSid(int sid) const;

  bool parsed_ = false;
  bool cidKeyed_ = false;
  bool standardEncoding_ = false;
  bool hasEncoding_ = false;
  std::string name_;
  Index nameIndex_, topDictIndex_, stringIndex_, gsubrIndex_;
  int32_t gsubrBias_ = 107;
  TopDict top_;
  std::vector<PrivateDict> privateDicts_;
  Index charStrings_;
  int glyphCount_ = 0;
  std::vector<uint8_t> fdSelect_;  // glyph -> Font DICT index
  std::vector<uint16_t> charset_;  // glyph -> SID or CID
  std::vector<std::string> encodingNames_;
  std::array<const char*, 256> encoding_{};
};

// Reads and parses a whole CFF file; null when reading or parsing fails.
std::unique_ptr<CompactFontFile> loadCompactFontFile(const char* path);
// Parses a copy of data[0, length); null when parsing fails.
std::unique_ptr<CompactFontFile> makeCompactFontFile(const uint8_t* data, int32_t length);
