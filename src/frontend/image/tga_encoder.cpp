// Truevision Targa, run-length coded: image type 11 (gray) for 1-bit and
// gray images, 9 (color-mapped, 24-bit map) for other palettes, 10 (true
// color, B G R) for 24 bits. Rows run from the bottom of the page up
// (origin lower left); packets never cross a row. A TGA 2.0 footer without
// extension area ends the file.
#include <cstring>
#include <vector>

#include "frontend/image/byte_sink.h"
#include "frontend/image/image_encoders.h"
#include "frontend/image/row_conversion.h"

namespace {

constexpr int kMaxPacket = 128;

// Run-length packets of one row of `w` pixels, `size` bytes each.
void writeRlePackets(ByteSink& out, const uint8_t* row, int32_t w, int size) {
  auto same = [&](int32_t a, int32_t b) {
    return std::memcmp(row + a * size, row + b * size, static_cast<size_t>(size)) == 0;
  };
  int32_t i = 0;
  while (i < w) {
    int32_t run = 1;
    while (i + run < w && run < kMaxPacket && same(i + run, i)) ++run;
    if (run >= 2) {
      out.u8(0x80 | static_cast<unsigned>(run - 1));
      out.bytes(row + i * size, static_cast<size_t>(size));
      i += run;
      continue;
    }
    // Raw packet: up to the start of the next run of two equal pixels.
    int32_t j = i + 1;
    while (j < w && j - i < kMaxPacket && !(j + 1 < w && same(j, j + 1))) ++j;
    out.u8(static_cast<unsigned>(j - i - 1));
    out.bytes(row + i * size, static_cast<size_t>(size) * static_cast<size_t>(j - i));
    i = j;
  }
}

}  // namespace

bool encodeTga(const KitImage& image, FILE* file) {
  const int32_t w = image.width(), h = image.height();
  if (w > 0xffff || h > 0xffff) return false;
  const bool trueColor = image.bitsPerPixel() == 24;
  const bool gray = !trueColor && sampleLayoutOf(image) == SampleLayout::Gray;
  const bool mapped = !trueColor && !gray;
  const int size = trueColor ? 3 : 1;

  ByteSink out(file);
  out.u8(0);                           // no image id
  out.u8(mapped ? 1 : 0);              // color map type
  out.u8(trueColor ? 10 : (gray ? 11 : 9));
  out.u16le(0);                        // first map entry
  out.u16le(mapped ? 256 : 0);         // map length
  out.u8(mapped ? 24 : 0);             // map entry size
  out.u16le(0);                        // x origin
  out.u16le(0);                        // y origin
  out.u16le(static_cast<unsigned>(w));
  out.u16le(static_cast<unsigned>(h));
  out.u8(trueColor ? 24 : 8);
  out.u8(0);                           // origin lower left, no alpha bits
  if (mapped) {
    for (const KitColor& c : image.palette()) {
      out.u8(c.b);
      out.u8(c.g);
      out.u8(c.r);
    }
  }
  std::vector<uint8_t> row(static_cast<size_t>(w));
  for (int32_t y = h - 1; y >= 0 && out.ok(); --y) {
    const uint8_t* pixels = image.row(y);
    if (image.bitsPerPixel() == 1) {
      rowToGray(image, y, row.data());
      pixels = row.data();
    }
    writeRlePackets(out, pixels, w, size);
  }
  out.u32le(0);  // extension area offset
  out.u32le(0);  // developer directory offset
  out.bytes("TRUEVISION-XFILE.", 18);  // with its terminating 0
  return out.ok();
}
