// Parses arbitrary bytes as a CFF font program: encoding, glyph names, the
// CID map, and the whole font written as Type 1 (binary and hex), which runs
// every charstring through the Type 2 to Type 1 converter.
#include <cstdint>
#include <cstring>

#include "raster/compact_font_file.h"

// Keeps the results observable, so nothing is optimised away.
static volatile size_t observed;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > (1u << 20)) return 0;
  CompactFontFile font(data, static_cast<int32_t>(size));
  if (!font.parsed()) return 0;
  size_t sink = 0;
  if (const char* const* enc = font.encoding()) {
    for (int c = 0; c < 256; ++c) {
      if (enc[c]) sink += std::strlen(enc[c]);
    }
  }
  for (int g = 0; g < font.glyphCount() && g < 1000; ++g) sink += font.glyphName(g).size();
  sink += font.cidToGlyphMap().size();
  size_t written = 0;
  font.writeAsType1(nullptr, nullptr, (size & 1) != 0, [&written](const uint8_t*, size_t n) { written += n; });
  sink += written;
  observed = sink;
  return 0;
}
