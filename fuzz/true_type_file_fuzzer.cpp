// Parses arbitrary bytes as a TrueType/OpenType font: cmap lookups over
// every subtable, name lookups, the CID map of a "CFF " table, and the
// repaired copy, which is parsed and repaired once more.
#include <cstdint>
#include <vector>

#include "raster/true_type_file.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > (1u << 22)) return 0;
  TrueTypeFile font(data, static_cast<int32_t>(size));
  if (!font.parsed()) return 0;
  for (int i = 0; i < font.cmapCount(); ++i) {
    for (uint32_t code : {0u, 1u, 0x20u, 0x41u, 0xFFu, 0x100u, 0xF041u, 0xFFFFu, 0x10000u, 0xFFFFFFFFu}) {
      font.glyphForCode(i, code);
    }
  }
  font.glyphForName("A");
  font.glyphForName(".notdef");
  font.compactCidToGlyphMap();
  std::vector<uint8_t> repaired = font.writeRepaired();
  if (repaired.empty() || repaired.size() > (1u << 26)) return 0;
  TrueTypeFile again(repaired.data(), static_cast<int32_t>(repaired.size()));
  again.writeRepaired();
  return 0;
}
