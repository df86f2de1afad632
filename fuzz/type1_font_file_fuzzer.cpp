// Scans arbitrary bytes as a Type 1 font header for its name and encoding.
#include <cstdint>
#include <cstring>

#include "raster/type1_font_file.h"

// Keeps the results observable, so nothing is optimised away.
static volatile size_t observed;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > (1u << 20)) return 0;
  Type1FontFile font(data, static_cast<int32_t>(size));
  size_t sink = 0;
  if (const char* name = font.name()) sink += std::strlen(name);
  if (const char* const* enc = font.encoding()) {
    for (int c = 0; c < 256; ++c) {
      if (enc[c]) sink += std::strlen(enc[c]);
    }
  }
  observed = sink;
  return 0;
}
