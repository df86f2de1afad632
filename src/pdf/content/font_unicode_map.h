// FontUnicodeMap: the Unicode values of a font's character codes (8-bit codes
// of a simple font, CIDs or 16-bit codes of a composite font), one value or
// a short sequence (up to 8) per code. Fonts share one map through
// std::shared_ptr.
//
// mergeToUnicode reads the "bfchar" and "bfrange" sections of a ToUnicode
// CMap text; everything else in the text ("usecmap", code-space ranges,
// comments) is skipped, and malformed entries are dropped one by one.
// Codes are bounded by kMaxUnicodeMapCode: larger ones are ignored.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <vector>

class ByteString;

class FontUnicodeMap {
public:
  static constexpr int32_t kMaxValues = 8;
  // ToUnicode codes of up to 16 bits; a CMap cannot make the map larger.
  static constexpr uint32_t kMaxUnicodeMapCode = 0xFFFF;

  explicit FontUnicodeMap(uint32_t length = 256);

  // A map of the 256 codes of a simple font (0: unmapped).
  static std::shared_ptr<FontUnicodeMap> from8BitTable(const uint32_t table[256]);

  // Merges the mappings of a ToUnicode CMap with codes of nBits bits (8 or
  // 16); a code must be written with exactly nBits / 4 hex digits.
  void mergeToUnicode(const ByteString& text, int32_t nBits);

  void setMapping(uint32_t code, const uint32_t* values, int32_t count);
  // Writes the values of code (at most max) and returns their count; 0 when
  // the code is unmapped.
  int32_t unicodeForCode(uint32_t code, uint32_t* out, int32_t max) const;
  uint32_t length() const { return static_cast<uint32_t>(single_.size()); }

private:
  void addMapping(uint32_t code, const char* hex, int32_t hexLength, uint32_t offset);

  std::vector<uint32_t> single_;                        // 0: see multi_ or unmapped
  std::map<uint32_t, std::vector<uint32_t>> multi_;     // codes with several values
};
