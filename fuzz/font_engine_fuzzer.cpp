// Loads arbitrary bytes as a font program through each load operation of the
// font engine, then renders, outlines and draws a few glyphs at a matrix the
// input chooses. Input: one byte selecting the operation (low 3 bits) and
// anti-aliasing (bit 3), two bytes of text-matrix scale and skew, then the
// font program.
#include <cstdint>
#include <string>
#include <vector>

#include "raster/font_engine.h"
#include "raster/raster_engine.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 3) return 0;
  const int op = data[0] & 7;
  const bool antialias = (data[0] & 8) != 0;
  // Sizes from 0.25 to 64 pixels, sometimes skewed or mirrored.
  const double scale = (data[1] & 0x7F) / 2.0 + 0.25;
  const double skew = static_cast<int8_t>(data[2]) / 32.0;
  const std::array<double, 4> t = {scale, 0, skew * scale, (data[1] & 0x80) ? -scale : scale};
  std::vector<uint8_t> program(data + 3, data + size);
  std::vector<std::string> encoding(256);
  const char* names[] = {"A", "B", "O", "a", "space", ".notdef", "g", "Q"};
  for (int i = 0; i < 8; ++i) encoding[65 + i] = names[i];

  FontEngine engine(true, true, antialias);
  const FontFileKey key{1, 0, -1};
  const FontSource source = FontSource::fromBytes(std::move(program));
  std::shared_ptr<FontFile> file;
  switch (op) {
    case 0:
      file = engine.loadType1FontFile(key, source, encoding);
      break;
    case 1:
      file = engine.loadCompactType1FontFile(key, source, encoding);
      break;
    case 2:
      file = engine.loadOpenTypeCompactFontFile(key, source, encoding);
      break;
    case 3:
      file = engine.loadCidFontFile(key, source);
      break;
    case 4:
      file = engine.loadOpenTypeCidFontFile(key, source);
      break;
    default: {
      std::vector<int> map(256);
      for (int i = 0; i < 256; ++i) map[i] = i % 7;
      file = engine.loadTrueTypeFontFile(key, source, op == 5 ? map : std::vector<int>());
      break;
    }
  }
  if (!file) return 0;
  const RasterMatrix ctm = {1, 0, 0, -1, 0, 32};
  std::shared_ptr<ScaledFont> font = engine.getScaledFont(file, t, ctm);
  if (!font) return 0;
  RasterBitmap bitmap(32, 32, 1, antialias ? RasterColorMode::Mono8 : RasterColorMode::Mono1,
                      false);
  RasterEngine raster(&bitmap, antialias);
  raster.setTransform(ctm);
  for (int code : {0, 1, 2, 3, 65, 66, 67, 68, 69, 70, 300, 40000}) {
    raster.fillChar(4 + (code & 3) * 0.25, 8, code, font.get());
    raster.fillChar(4, 8, code, font.get());
    std::optional<RasterPath> outline = font->glyphOutline(code);
    if (outline && !outline->empty()) {
      outline->translate(4, 8);
      raster.fill(*outline, false);
    }
  }
  return 0;
}
