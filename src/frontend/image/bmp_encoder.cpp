// Windows bitmap: BITMAPFILEHEADER, BITMAPINFOHEADER, palette, then rows
// from the bottom of the page up, each padded to a multiple of 4 bytes.
#include <cmath>
#include <cstring>
#include <vector>

#include "frontend/image/byte_sink.h"
#include "frontend/image/image_encoders.h"

namespace {

constexpr uint32_t kFileHeaderSize = 14;
constexpr uint32_t kInfoHeaderSize = 40;

// One inch is 0.0254 m, so the conversion is dpi * 10000 / 254, rounded. For example, 300 dpi
// gives 11811.02, written as 11811. A non-positive dpi writes 0.
uint32_t pixelsPerMetre(int dpi) {
  if (dpi <= 0) return 0;
  return static_cast<uint32_t>(std::lround(dpi * 10000.0 / 254.0));
}

}  // namespace

bool encodeBmp(const KitImage& image, FILE* file) {
  const int bpp = image.bitsPerPixel();
  // Rows are padded up to a multiple of 4 bytes. A 1-bit row of width 100 has 13 bytes and is
  // stored as 16; a 24-bit row of width 5 has 15 bytes and is stored as 16.
  const uint64_t stride = (image.rowBytes() + 3) & ~uint64_t{3};
  const uint32_t colors = bpp == 24 ? 0 : (1u << bpp);
  // The pixel data starts after both headers and the palette: at 62 for 1 bit, 1078 for 8 bits and
  // 54 for 24 bits.
  const uint64_t offset = kFileHeaderSize + kInfoHeaderSize + 4ull * colors;
  const uint64_t imageSize = stride * static_cast<uint64_t>(image.height());
  // The file size and the image size are 32-bit header fields, so an image that would overflow
  // them is refused before anything is written.
  if (offset + imageSize > 0xffffffffull) return false;

  ByteSink out(file);
  out.bytes("BM", 2);
  out.u32le(static_cast<uint32_t>(offset + imageSize));
  out.u32le(0);  // reserved
  out.u32le(static_cast<uint32_t>(offset));
  out.u32le(kInfoHeaderSize);
  out.u32le(static_cast<uint32_t>(image.width()));
  out.u32le(static_cast<uint32_t>(image.height()));  // positive: bottom-up rows
  out.u16le(1);                                       // planes
  out.u16le(static_cast<unsigned>(bpp));
  out.u32le(0);  // BI_RGB
  out.u32le(static_cast<uint32_t>(imageSize));
  out.u32le(pixelsPerMetre(image.xDpi()));
  out.u32le(pixelsPerMetre(image.yDpi()));
  out.u32le(colors);
  out.u32le(0);  // all colors important
  // Palette entries are written as B, G, R and a zero byte, exactly colors of them, read from the
  // image's palette.
  for (uint32_t i = 0; i < colors; ++i) {
    const KitColor& c = image.palette()[i];
    out.u8(c.b);
    out.u8(c.g);
    out.u8(c.r);
    out.u8(0);
  }
  // The buffer is zero-filled once and memcpy overwrites only the first rowBytes, so the padding
  // bytes always stay zero.
  std::vector<uint8_t> row(stride, 0);
  // The bottom row of the page is written first. Writing stops early as soon as ByteSink reports a
  // failed write.
  for (int32_t y = image.height() - 1; y >= 0 && out.ok(); --y) {
    std::memcpy(row.data(), image.row(y), image.rowBytes());
    out.bytes(row.data(), row.size());
  }
  return out.ok();
}
