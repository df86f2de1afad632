/*
 * Provides the built-in identity CMaps. A code is two big-endian bytes taken as the CID, and the
 * only state kept is the writing mode picked by name.
 */
#include "pdf/content/font_cmap.h"

#include <cstring>

#include "util/byte_string.h"

// Identity: two bytes big-endian; a lone last byte gives CID 0.
int32_t FontCMap::lookupCid(const char* bytes, int32_t length, uint32_t* cid) const {
  *cid = length >= 2 ? static_cast<uint32_t>(static_cast<uint8_t>(bytes[0])) << 8 | static_cast<uint8_t>(bytes[1]) : 0;
  // A single trailing byte is consumed and gives CID 0. Empty input consumes nothing.
  return length >= 2 ? 2 : length;
}

// The choice depends on the CMap name alone.
std::shared_ptr<const FontCMap> makeFontCMap(const ByteString&, const ByteString& cMapName) {
  const char* name = cMapName.chars();
  if (std::strcmp(name, "Identity") == 0 || std::strcmp(name, "Identity-H") == 0)
    return std::make_shared<FontCMap>(0);
  // Writing mode 1 is vertical.
  if (std::strcmp(name, "Identity-V") == 0) return std::make_shared<FontCMap>(1);
  return nullptr;
}
