// FontCMap: how a composite font's string bytes become CIDs, and its writing
// mode. The identity maps (two bytes per code, the code is the CID) are built
// in; every other CMap name, and embedded CMap streams, come from the CMap
// machinery, which makeFontCMap stands in front of: until it exists they give
// null and the composite font falls back as a simple font.
#pragma once

#include <cstdint>
#include <memory>

class ByteString;

class FontCMap {
public:
  FontCMap(int32_t writingMode) : writingMode_(writingMode) {}
  virtual ~FontCMap() = default;

  // The CID of the code at the start of bytes[0..length) (length >= 1);
  // returns the bytes used.
  virtual int32_t lookupCid(const char* bytes, int32_t length, uint32_t* cid) const;
  int32_t writingMode() const { return writingMode_; }

private:
  int32_t writingMode_;
};

// The CMap cMapName of collection: "Identity" and "Identity-H" (horizontal)
// or "Identity-V" (vertical); null for anything else.
std::shared_ptr<const FontCMap> makeFontCMap(const ByteString& collection, const ByteString& cMapName);
