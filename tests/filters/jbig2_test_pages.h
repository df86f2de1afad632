// Page helpers of the JBIG2 tests: the bytes a JBIG2Decode stage delivers
// for an expected page, and pages composed directly from symbols.
#pragma once

#include <string>
#include <vector>

#include "filter_test_util.h"
#include "jbig2_test_encoder.h"

namespace jbig2test {

// The bytes a JBIG2Decode stage delivers for a page: 1 = white.
inline std::string pageBytes(const Image& page) {
  const int32_t stride = (page.width + 7) / 8;
  std::string out(static_cast<size_t>(stride) * page.height, '\0');
  for (int32_t y = 0; y < page.height; ++y)
    for (int32_t x = 0; x < stride * 8; ++x)
      if (x >= page.width ? true : !page.at(x, y))
        out[static_cast<size_t>(y) * stride + x / 8] |= static_cast<char>(0x80 >> (x % 8));
  return out;
}

inline std::string decodeJbig2(const std::string& data, const PdfObject& params = PdfObject::makeNull()) {
  return filtertest::decode("JBIG2Decode", data, params);
}

inline Image blank(int32_t w, int32_t h, bool black) {
  return Image{w, h, std::vector<uint8_t>(static_cast<size_t>(w) * h, black ? 1 : 0)};
}

// Combines s into page at (x, y), clipped, with a JBIG2 operator (0 OR,
// 1 AND, 2 XOR, 3 XNOR, 4 REPLACE).
inline void combine(Image* page, const Image& s, int32_t x, int32_t y, int op) {
  for (int32_t sy = 0; sy < s.height; ++sy)
    for (int32_t sx = 0; sx < s.width; ++sx) {
      const int32_t px = x + sx, py = y + sy;
      if (px < 0 || py < 0 || px >= page->width || py >= page->height) continue;
      uint8_t& d = page->px[static_cast<size_t>(py) * page->width + px];
      const uint8_t v = static_cast<uint8_t>(s.at(sx, sy));
      d = static_cast<uint8_t>(op == 0 ? d | v : op == 1 ? d & v : op == 2 ? d ^ v : op == 3 ? !(d ^ v) : v);
    }
}

// A copy of im with about one pixel in `every` flipped.
inline Image flipSome(const Image& im, uint32_t seed, uint32_t every) {
  Image out = im;
  uint32_t s = seed * 2654435761u + 7;
  for (uint8_t& p : out.px) {
    s = s * 1103515245u + 12345u;
    if ((s >> 8) % every == 0) p ^= 1;
  }
  return out;
}

}  // namespace jbig2test
