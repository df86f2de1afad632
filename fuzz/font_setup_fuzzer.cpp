// The font-file setup's two readers over arbitrary bytes: the input as a
// TrueType collection split into single fonts (in memory), and as the lines
// of a "fontfile.map".
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "frontend/font_file_setup.h"

namespace {

// Fonts split per input: enough to reach every code path.
constexpr int kMaxFontsPerInput = 64;

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::vector<unsigned char> ttc(data, data + size);
  const int count = collectionFontCount(ttc);
  std::vector<unsigned char> font;
  for (int i = 0; i < count && i < kMaxFontsPerInput; ++i) {
    if (!buildCollectionFont(ttc, i, &font)) continue;
    // A split font is a whole table directory followed by 4-byte aligned tables.
    if (font.size() < 12 || font.size() % 4 != 0) __builtin_trap();
  }

  std::string text(reinterpret_cast<const char*>(data), size);
  size_t at = 0;
  while (at < text.size()) {
    size_t end = text.find('\n', at);
    end = end == std::string::npos ? text.size() : end + 1;
    const std::string line = text.substr(at, end - at);
    std::string fontName, fileName;
    if (parseFontMapLine(line.c_str(), &fontName, &fileName) &&
        (fontName.empty() || fileName.empty() || fontName.find('=') != std::string::npos)) {
      __builtin_trap();
    }
    at = end;
  }
  return 0;
}
