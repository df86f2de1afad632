// Fonts the font engine tests read from Debian packages (fonts-urw-base35,
// fonts-dejavu-core; see scripts/install-deps.sh).
#pragma once

#include <cstdint>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace raster_test {

inline const char* kType1FontPath = "/usr/share/fonts/type1/urw-base35/NimbusSans-Regular.t1";
inline const char* kTrueTypeFontPath = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";

inline std::vector<uint8_t> readFontBytes(const char* path) {
  std::ifstream in(path, std::ios::binary);
  return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), {});
}

// The glyph names of the printable ASCII codes as the standard encoding has
// them for letters and digits; other codes have no name.
inline std::vector<std::string> asciiLetterEncoding() {
  std::vector<std::string> enc(256);
  for (int c = 'A'; c <= 'Z'; ++c) enc[c] = std::string(1, static_cast<char>(c));
  for (int c = 'a'; c <= 'z'; ++c) enc[c] = std::string(1, static_cast<char>(c));
  const char* digits[] = {"zero", "one", "two", "three", "four",
                          "five", "six", "seven", "eight", "nine"};
  for (int d = 0; d < 10; ++d) enc['0' + d] = digits[d];
  enc[' '] = "space";
  return enc;
}

}  // namespace raster_test
