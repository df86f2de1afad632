// CodeToUnicodeMap: a font's character codes (or a character collection's
// CIDs) to Unicode, one value or a short sequence (up to 8) per code.
//
//   SharedRef<CodeToUnicodeMap> map = CodeToUnicodeMap::fromToUnicodeText(text, 16, opener);
//   uint32_t u[8];
//   int n = map->unicodeForCode(0x41, u, 8);
//
// Built from a collection's CID-to-Unicode file, a Unicode-to-Unicode file,
// a 256-entry table, or a font's ToUnicode CMap text. Shared (reference
// counted) between fonts and the caches of GlobalSettings. Malformed lines
// and entries are skipped; codes at or above kMaxUnicodeMapCodes are
// ignored, so a hostile map cannot grow without bound.
#pragma once

#include <cstdint>
#include <functional>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "util/byte_string.h"
#include "util/shared_ref.h"

class PsTokenizer;
class ResourceFile;

class CodeToUnicodeMap : public SharedObject {
public:
  static constexpr int kMaxValues = 8;

  // Opens the file a ToUnicode "usecmap" names; null when there is none.
  using ToUnicodeOpener = std::function<ResourceFile*(const ByteString& name)>;

  // Line n of the file (through the file-open layer) holds the hex Unicode
  // value of CID n. Null when the file does not open. Tag: collection.
  static SharedRef<CodeToUnicodeMap> fromCidToUnicodeFile(const ByteString& fileName,
                                                          const ByteString& collection);
  // Lines "code value..." in hex. Null when the file does not open. Tag:
  // fileName.
  static SharedRef<CodeToUnicodeMap> fromUnicodeToUnicodeFile(const ByteString& fileName);
  // 256 codes copied from table; no tag.
  static SharedRef<CodeToUnicodeMap> from8BitTable(const uint32_t table[256]);
  // A map of the bfchar/bfrange entries of a ToUnicode CMap; codes must have
  // exactly nBits / 4 hex digits. open serves "usecmap" (may be empty).
  static SharedRef<CodeToUnicodeMap> fromToUnicodeText(std::string_view text, int nBits,
                                                       const ToUnicodeOpener& open);
  // Adds the entries of another ToUnicode text to this map.
  void mergeToUnicodeText(std::string_view text, int nBits, const ToUnicodeOpener& open);

  // count 1 sets a single value; more (at most 8 kept) a sequence.
  void setMapping(uint32_t code, const uint32_t* values, int count);
  // Writes the values of code (at most max) to out; returns their number,
  // 0 when the code is not mapped.
  int unicodeForCode(uint32_t code, uint32_t* out, int max) const;
  bool matchesTag(const ByteString& name) const { return hasTag_ && tag_ == name; }
  uint32_t mapLength() const { return static_cast<uint32_t>(map_.size()); }

private:
  struct MultiEntry {
    uint32_t values[kMaxValues];
    int count;
  };

  CodeToUnicodeMap() = default;

  void parseToUnicode(PsTokenizer& tokens, int nBits, const ToUnicodeOpener& open, int depth);
  // Adds the destination <hex> (token text with brackets) for code, with
  // offset added to its (last) value.
  void addMapping(uint32_t code, const char* hex, int hexLength, uint32_t offset);
  // Makes map_ cover code (rounding up to 256 codes); false past the bound.
  bool growToCover(uint32_t code, uint32_t roundTo);
  void setMulti(uint32_t code, const uint32_t* values, int count);

  bool hasTag_ = false;
  ByteString tag_;
  std::vector<uint32_t> map_;
  std::vector<MultiEntry> multi_;
  std::unordered_map<uint32_t, size_t> multiIndex_;  // code -> index in multi_
};
