// ZSoft PCX version 5, run-length coded. 1 bit: one 1-bit plane (header
// palette black, white); 8 bits: one 8-bit plane followed by the 256-color
// palette (marker 12); 24 bits: three 8-bit planes (red, green, blue) per
// row. Each plane line is padded to an even number of bytes and coded on
// its own.
#include <algorithm>
#include <cstring>
#include <vector>

#include "frontend/image/byte_sink.h"
#include "frontend/image/image_encoders.h"
#include "frontend/image/row_conversion.h"

namespace {

constexpr int kMaxRun = 63;
constexpr uint8_t kRunFlag = 0xc0;

unsigned clampU16(int v) { return static_cast<unsigned>(std::clamp(v, 0, 0xffff)); }

// Run-length codes one plane line; runs never cross it.
void encodeRow(ByteSink& out, const uint8_t* data, size_t n, std::vector<uint8_t>& buffer) {
  buffer.clear();
  size_t i = 0;
  while (i < n) {
    uint8_t v = data[i];
    size_t run = 1;
    while (i + run < n && run < kMaxRun && data[i + run] == v) ++run;
    if (run > 1 || (v & kRunFlag) == kRunFlag) buffer.push_back(static_cast<uint8_t>(kRunFlag | run));
    buffer.push_back(v);
    i += run;
  }
  out.bytes(buffer.data(), buffer.size());
}

}  // namespace

bool encodePcx(const KitImage& image, FILE* file) {
  const int32_t w = image.width(), h = image.height();
  if (w > 0x10000 || h > 0x10000) return false;
  const int bpp = image.bitsPerPixel();
  const int planes = bpp == 24 ? 3 : 1;
  const size_t planeBytes = bpp == 1 ? image.rowBytes() : static_cast<size_t>(w);
  const size_t bytesPerLine = (planeBytes + 1) & ~size_t{1};
  if (bytesPerLine > 0xffff) return false;

  ByteSink out(file);
  out.u8(10);  // ZSoft
  out.u8(5);   // version 3.0 and later, with a 256-color palette
  out.u8(1);   // run-length coding
  out.u8(bpp == 1 ? 1 : 8);
  out.u16le(0);
  out.u16le(0);
  out.u16le(static_cast<unsigned>(w - 1));
  out.u16le(static_cast<unsigned>(h - 1));
  out.u16le(clampU16(image.xDpi()));
  out.u16le(clampU16(image.yDpi()));
  uint8_t egaPalette[48] = {};
  if (bpp == 1) std::memset(egaPalette + 3, 255, 3);  // entry 0 black, entry 1 white
  out.bytes(egaPalette, sizeof egaPalette);
  out.u8(0);  // reserved
  out.u8(static_cast<unsigned>(planes));
  out.u16le(static_cast<unsigned>(bytesPerLine));
  out.u16le(bpp == 8 && image.hasGrayPalette() ? 2 : 1);  // palette info: gray or color
  out.u16le(0);
  out.u16le(0);
  out.zeros(54);

  std::vector<uint8_t> line(bytesPerLine * static_cast<size_t>(planes), 0);
  std::vector<uint8_t> rgb(bpp == 24 ? static_cast<size_t>(w) * 3 : 0);
  std::vector<uint8_t> buffer;
  for (int32_t y = 0; y < h && out.ok(); ++y) {
    if (bpp == 24) {
      rowToRgb(image, y, rgb.data());
      for (int c = 0; c < 3; ++c) {
        uint8_t* plane = line.data() + bytesPerLine * static_cast<size_t>(c);
        for (int32_t x = 0; x < w; ++x) plane[x] = rgb[3 * static_cast<size_t>(x) + c];
      }
    } else {
      std::memcpy(line.data(), image.row(y), planeBytes);
    }
    for (int c = 0; c < planes; ++c) {
      encodeRow(out, line.data() + bytesPerLine * static_cast<size_t>(c), bytesPerLine, buffer);
    }
  }
  if (bpp == 8) {
    out.u8(12);
    for (const KitColor& c : image.palette()) {
      out.u8(c.r);
      out.u8(c.g);
      out.u8(c.b);
    }
  }
  return out.ok();
}
