// GIF through giflib: GIF87a, one image, global color map of 2 entries
// (1 bit) or 256 (8 bits), LZW coded. Color images must be reduced to
// 8 bits first; they are refused here.
#include <gif_lib.h>

#include <algorithm>
#include <vector>

#include "frontend/image/image_encoders.h"

namespace {

// giflib calls this for every output chunk, passing the FILE from UserData; it returns how many
// bytes fwrite accepted.
int writeToFile(GifFileType* gif, const GifByteType* data, int n) {
  auto* file = static_cast<FILE*>(gif->UserData);
  return static_cast<int>(std::fwrite(data, 1, static_cast<size_t>(n), file));
}

}  // namespace

bool encodeGif(const KitImage& image, FILE* file) {
  const int bpp = image.bitsPerPixel();
  const int32_t w = image.width(), h = image.height();
  // GIF screen and image sizes are 16-bit fields, and a 24-bit image has no palette to map its
  // pixels to.
  if (bpp == 24 || w > 0xffff || h > 0xffff) return false;

  int error = 0;
  GifFileType* gif = EGifOpen(file, writeToFile, &error);
  if (!gif) return false;
  const auto& palette = image.palette();
  std::vector<GifColorType> colors;
  // The color map copies the image palette: 2 entries for 1 bit, 256 for 8 bits.
  for (const KitColor& c : palette) colors.push_back(GifColorType{c.r, c.g, c.b});
  ColorMapObject* map = GifMakeMapObject(static_cast<int>(colors.size()), colors.data());
  bool ok = map != nullptr;
  if (ok) {
    // false selects the GIF87a version string.
    EGifSetGifVersion(gif, false);
    ok = EGifPutScreenDesc(gif, w, h, bpp, 0, map) == GIF_OK &&
         EGifPutImageDesc(gif, 0, 0, w, h, false, nullptr) == GIF_OK;
  }
  std::vector<GifPixelType> row(static_cast<size_t>(w));
  for (int32_t y = 0; ok && y < h; ++y) {
    const uint8_t* p = image.row(y);
    if (bpp == 1) {
      // 1-bit rows are unpacked to one index per pixel, as EGifPutLine expects.
      for (int32_t x = 0; x < w; ++x) row[x] = bitPixel(p, x);
    } else {
      std::copy(p, p + w, row.begin());
    }
    ok = EGifPutLine(gif, row.data(), w) == GIF_OK;
  }
  // The file is closed even after a failure so that giflib's state is released; the map is freed
  // only after closing.
  if (EGifCloseFile(gif, &error) != GIF_OK) ok = false;
  GifFreeMapObject(map);
  // The flush makes a failure of buffered writes show up in the result.
  return ok && std::fflush(file) == 0;
}
