// One rendered glyph as the drawing engine paints it (RasterEngine::
// fillGlyphImage): a coverage bitmap placed relative to the glyph origin.
//
// data borrows the pixels (a glyph cache slot, a Type 3 cache slot) unless
// ownedData holds them: a glyph too large for its font's cache is handed over
// in ownedData and freed with the image.
#pragma once

#include <cstdint>
#include <memory>

struct GlyphImage {
  // Offset of the glyph origin inside the image: the image's top-left pixel
  // is drawn at (origin x - x, origin y - y).
  int x = 0;
  int y = 0;
  int w = 0;
  int h = 0;
  // true: one byte per pixel (0..255 coverage); false: 1 bit per pixel, most
  // significant bit first, each row padded to whole bytes.
  bool antialiased = false;
  const uint8_t* data = nullptr;  // rows top to bottom, rowBytes() apart
  std::unique_ptr<uint8_t[]> ownedData;

  int rowBytes() const { return antialiased ? w : (w + 7) / 8; }
  bool freesData() const { return ownedData != nullptr; }
};
