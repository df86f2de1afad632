// Fonts the font engine tests read from Debian packages (fonts-urw-base35,
// fonts-dejavu-core; see scripts/install-deps.sh).
#pragma once

#include <cstdint>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace raster_test {

inline const char* kType1FontPath = "/usr/share/fonts/type1/urw-base35/NimbusSans-Regular.t1";
inline const char* kTrueTypeFontPath = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";
// The same design as kType1FontPath, as OpenType with a "CFF " table.
inline const char* kOpenTypeCffFontPath =
    "/usr/share/fonts/opentype/urw-base35/NimbusSans-Regular.otf";

inline std::vector<uint8_t> readFontBytes(const char* path) {
  std::ifstream in(path, std::ios::binary);
  return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), {});
}

// The "CFF " table of an OpenType font (a bare CFF program), or nothing.
inline std::vector<uint8_t> extractCffTable(const std::vector<uint8_t>& otf) {
  auto u16 = [&otf](size_t at) { return at + 2 <= otf.size() ? otf[at] << 8 | otf[at + 1] : 0; };
  auto u32 = [&otf](size_t at) -> uint32_t {
    if (at + 4 > otf.size()) return 0;
    return uint32_t{otf[at]} << 24 | otf[at + 1] << 16 | otf[at + 2] << 8 | otf[at + 3];
  };
  const int tables = u16(4);
  for (int i = 0; i < tables; ++i) {
    const size_t rec = 12 + 16 * static_cast<size_t>(i);
    if (rec + 16 <= otf.size() && std::memcmp(&otf[rec], "CFF ", 4) == 0) {
      const uint32_t off = u32(rec + 8), len = u32(rec + 12);
      if (off < otf.size() && len <= otf.size() - off) {
        return std::vector<uint8_t>(otf.begin() + off, otf.begin() + off + len);
      }
    }
  }
  return {};
}

// The glyph names of the printable ASCII codes as the standard encoding has
// them for letters and digits; other codes have no name.
inline std::vector<std::string> asciiLetterEncoding() {
  std::vector<std::string> enc(256);
  for (int c = 'A'; c <= 'Z'; ++c) enc[c] = std::string(1, static_cast<char>(c));
  for (int c = 'a'; c <= 'z'; ++c) enc[c] = std::string(1, static_cast<char>(c));
  const char* digits[] = {"zero", "one", "two",   "three", "four",
                          "five", "six", "seven", "eight", "nine"};
  for (int d = 0; d < 10; ++d) enc['0' + d] = digits[d];
  enc[' '] = "space";
  return enc;
}

}  // namespace raster_test
