// RasterOutputDevice: images and image masks. The data stream is unpacked
// row by row (SampleReader) and converted to the engine's row layout as the
// engine asks for rows; one-component images convert through a table per
// sample value, others pixel by pixel through the color map.
//
// Bounds (util/limits.h): a row of more than kMaxImageRowSamples samples
// skips the image, and at most kMaxImageDecodedBytes are decoded per image;
// when the data ends (or the budget is spent) the engine is told that the
// remaining rows repeat, so an image whose size is absurd for its data
// costs only its visible destination area.
#include <algorithm>
#include <cmath>
#include <cstring>
#include <strings.h>
#include <vector>

#include "config/process_options.h"
#include "devices/raster_output_device.h"
#include "filters/sample_reader.h"
#include "pdf/content/color_space.h"
#include "pdf/content/graphics_state.h"
#include "pdf/content/image_color_map.h"
#include "pdf/object/pdf_array.h"
#include "pdf/object/pdf_dict.h"
#include "pdf/object/pdf_object.h"
#include "pdf/object/pdf_stream.h"
#include "raster/raster_engine.h"
#include "util/checked_math.h"
#include "util/limits.h"

namespace {

uint8_t fixedByte(int32_t v) {
  const int32_t c = clampFixed(v);
  return static_cast<uint8_t>((c * 255 + 32768) >> 16);
}

// The unit square of the image (top row first) on the device.
void imageMatrix(const GraphicsState* state, double m[6]) {
  const double* c = state->ctm();
  m[0] = c[0];
  m[1] = c[1];
  m[2] = -c[2];
  m[3] = -c[3];
  m[4] = c[2] + c[4];
  m[5] = c[3] + c[5];
}

// Input bytes of one packed row.
int64_t packedRowBytes(int32_t width, int32_t components, int32_t bits) {
  return (static_cast<int64_t>(width) * components * bits + 7) / 8;
}

// Reads rows of the data and says when the rest of them repeat.
struct RowReader {
  RowReader(PdfStream* stream, int32_t width, int32_t components, int32_t bits)
      : stream(stream), reader(stream, width, components, bits),
        rowBytes(packedRowBytes(width, components, bits)) {}

  // The next unpacked row; *last is set when every later row is the same
  // (the data ended or the budget is spent).
  const uint8_t* next(bool* last) {
    if (ended) {
      *last = true;
      return reader.readRow();
    }
    const uint8_t* row = reader.readRow();
    ++rowsRead;
    decoded += rowBytes;
    // The next row would be all padding: report it as the repeating one.
    if (stream->peekByte() < 0 || decoded >= limits::kMaxImageDecodedBytes) ended = true;
    *last = false;
    return row;
  }

  PdfStream* stream;
  SampleReader reader;
  int64_t rowBytes;
  int64_t rowsRead = 0;
  int64_t decoded = 0;
  bool ended = false;
};

// Drops what an inline image left unread, so the content continues after it.
void consumeInline(RowReader& rows, int32_t height) {
  if (rows.ended || rows.rowsRead >= height) return;
  rows.stream->skipBytes((height - rows.rowsRead) * rows.rowBytes);
}

bool validSize(int32_t width, int32_t height, int32_t components) {
  return width > 0 && height > 0 && components > 0 &&
         static_cast<int64_t>(width) * components <= limits::kMaxImageRowSamples;
}

bool imageAntialiasOff() { return strcasecmp(gProcessOptions.imageAntialias.c_str(), "no") == 0; }

// ---- row sources ----

struct MaskSource {
  RowReader* rows;
  int32_t width;
  uint8_t flip;  // XOR with each sample: 1 means paint afterwards
};

bool maskRow(void* data, uint8_t* out) {
  auto* s = static_cast<MaskSource*>(data);
  bool last;
  const uint8_t* row = s->rows->next(&last);
  for (int32_t i = 0; i < s->width; ++i) out[i] = row[i] ^ s->flip;
  return !last;
}

// Color image rows: samples to gray or R, G, B bytes, with optional alpha
// from a color key, a scaled stencil or Matte un-premultiplying.
struct ImageSource {
  RowReader* rows = nullptr;
  const ImageColorMap* map = nullptr;
  int32_t width = 0;
  int32_t components = 0;
  bool gray = true;            // one byte per pixel out
  std::vector<uint8_t> table;  // one-component images: bytes per sample value
  // DeviceRGB images on RGB pages: the byte of each component value, per
  // component (the conversion is separable there).
  std::vector<uint8_t> componentTables;
  const int32_t* keyRanges = nullptr;  // min/max per component, in 8-bit units
  int32_t keyLow[kMaxColorComponents] = {};
  int32_t keyHigh[kMaxColorComponents] = {};
  const RasterBitmap* stencil = nullptr;  // Mono1 alpha, one row per image row
  int32_t row = 0;
  // Matte: the mask rows read beside the image, and the matte color as
  // samples.
  RowReader* matteRows = nullptr;
  std::vector<uint8_t> matteTable;  // mask sample -> alpha byte
  double matte[kMaxColorComponents] = {};
  double matteMax = 255;  // the largest sample value
  std::vector<uint8_t> adjusted;

  void convert(const uint8_t* samples, uint8_t* out) const;
};

// out[x] = the byte of 1-bit sample x (0 or 1): a select the compiler turns
// into vector instructions over blocks of 16, for large bilevel scans.
void bilevelToBytes(const uint8_t* __restrict samples, uint8_t* __restrict out, int32_t n, uint8_t zero,
                    uint8_t one) {
  const uint8_t flip = zero ^ one;
  constexpr int32_t kBlock = 16;
  int32_t x = 0;
  for (; x + kBlock <= n; x += kBlock)
    for (int32_t j = 0; j < kBlock; ++j) out[x + j] = zero ^ (flip & static_cast<uint8_t>(-samples[x + j]));
  for (; x < n; ++x) out[x] = zero ^ (flip & static_cast<uint8_t>(-samples[x]));
}

void ImageSource::convert(const uint8_t* samples, uint8_t* out) const {
  if (!table.empty()) {
    if (gray && table.size() == 2) {
      bilevelToBytes(samples, out, width, table[0], table[1]);
    } else if (gray) {
      for (int32_t x = 0; x < width; ++x) out[x] = table[samples[x]];
    } else {
      for (int32_t x = 0; x < width; ++x, out += 3) std::memcpy(out, &table[3 * samples[x]], 3);
    }
    return;
  }
  const int32_t n = components;
  if (!componentTables.empty()) {
    const uint8_t* t0 = componentTables.data();
    const uint8_t* t1 = t0 + 256;
    const uint8_t* t2 = t1 + 256;
    for (int32_t x = 0; x < width; ++x, samples += 3, out += 3) {
      out[0] = t0[samples[0]];
      out[1] = t1[samples[1]];
      out[2] = t2[samples[2]];
    }
    return;
  }
  // Neighbouring pixels often repeat: convert each run once.
  const uint8_t* previous = nullptr;
  for (int32_t x = 0; x < width; ++x, samples += n) {
    if (previous && std::memcmp(previous, samples, static_cast<size_t>(n)) == 0) {
      if (gray) {
        out[x] = out[x - 1];
      } else {
        std::memcpy(out + 3 * x, out + 3 * (x - 1), 3);
      }
      continue;
    }
    previous = samples;
    if (gray) {
      out[x] = fixedByte(map->pixelToGray(samples));
    } else {
      const RgbColor rgb = map->pixelToRgb(samples);
      out[3 * x] = fixedByte(rgb.r);
      out[3 * x + 1] = fixedByte(rgb.g);
      out[3 * x + 2] = fixedByte(rgb.b);
    }
  }
}

bool imageRow(void* data, uint8_t* colors, uint8_t* alpha) {
  auto* s = static_cast<ImageSource*>(data);
  bool last;
  const uint8_t* samples = s->rows->next(&last);
  const int32_t n = s->components;
  if (s->matteRows) {
    // Colors were blended with the matte by the mask's alpha: undo it,
    // c = m + (c' - m) / a, in sample units.
    bool maskLast;
    const uint8_t* maskRow = s->matteRows->next(&maskLast);
    s->adjusted.assign(samples, samples + static_cast<size_t>(s->width) * n);
    for (int32_t x = 0; x < s->width; ++x) {
      const int32_t a = s->matteTable[maskRow[x]];
      if (a == 0 || a == 255) continue;
      for (int32_t k = 0; k < n; ++k) {
        uint8_t& c = s->adjusted[static_cast<size_t>(x) * n + k];
        const double v = s->matte[k] + (c - s->matte[k]) * 255.0 / a;
        c = static_cast<uint8_t>(std::clamp(v + 0.5, 0.0, s->matteMax));
      }
    }
    samples = s->adjusted.data();
    last = last && maskLast;
  }
  s->convert(samples, colors);
  if (alpha) {
    if (s->keyRanges) {
      for (int32_t x = 0; x < s->width; ++x) {
        bool inside = true;
        for (int32_t k = 0; k < n && inside; ++k) {
          const int32_t v = samples[x * n + k];
          inside = v >= s->keyLow[k] && v <= s->keyHigh[k];
        }
        alpha[x] = inside ? 0 : 255;
      }
    } else if (s->stencil) {
      const uint8_t* bits = s->stencil->row(std::min(s->row, s->stencil->height() - 1));
      for (int32_t x = 0; x < s->width; ++x) alpha[x] = (bits[x >> 3] & (0x80 >> (x & 7))) ? 255 : 0;
    }
  }
  ++s->row;
  // A stencil changes from row to row even when the data has ended.
  return s->stencil ? true : !last;
}

}  // namespace

// ---- stencil masks ----

void RasterOutputDevice::drawStencilMask(GraphicsState* state, const PdfObject* reference,
                                         PdfStream* data, int32_t width, int32_t height,
                                         bool invert, bool isInline) {
  if (!data || !validSize(width, height, 1) ||
      (state->fillColorSpace() && state->fillColorSpace()->paintsNothing())) {
    OutputDevice::drawStencilMask(state, reference, data, width, height, invert, isInline);
    return;
  }
  data->restart();
  RowReader rows(data, width, 1, 1);
  MaskSource source{&rows, width, static_cast<uint8_t>(invert ? 0 : 1)};
  double m[6];
  imageMatrix(state, m);
  engine_->fillImageMask(maskRow, &source, width, height, m, !type3Frames_.empty());
  if (isInline) consumeInline(rows, height);
  data->finish();
}

// ---- color images ----

namespace {

// Prepares the conversion: the per-sample table for one component.
void setUpConversion(ImageSource* s, const ImageColorMap* map, bool gray) {
  s->map = map;
  s->components = map->componentCount();
  s->gray = gray;
  if (s->components == 3 && !gray && map->colorSpace()->kind() == ColorSpaceKind::DeviceRGB) {
    const int32_t values = 1 << std::min(map->bitsPerComponent(), 8);
    s->componentTables.assign(3 * 256, 0);
    for (int32_t k = 0; k < 3; ++k) {
      for (int32_t v = 0; v < values; ++v) {
        uint8_t samples[3] = {0, 0, 0};
        samples[k] = static_cast<uint8_t>(v);
        const RgbColor rgb = map->pixelToRgb(samples);
        s->componentTables[static_cast<size_t>(256 * k + v)] = fixedByte(k == 0 ? rgb.r : k == 1 ? rgb.g : rgb.b);
      }
    }
    return;
  }
  if (s->components != 1) return;
  const int32_t values = 1 << std::min(map->bitsPerComponent(), 8);
  s->table.assign(static_cast<size_t>(values) * (gray ? 1 : 3), 0);
  bool neutral = true;  // every sample value is a gray
  for (int32_t v = 0; v < values; ++v) {
    const uint8_t sample = static_cast<uint8_t>(v);
    if (gray) {
      s->table[v] = fixedByte(map->pixelToGray(&sample));
    } else {
      const RgbColor rgb = map->pixelToRgb(&sample);
      uint8_t* t = &s->table[3 * v];
      t[0] = fixedByte(rgb.r);
      t[1] = fixedByte(rgb.g);
      t[2] = fixedByte(rgb.b);
      neutral = neutral && t[0] == t[1] && t[1] == t[2];
    }
  }
  if (!gray && neutral) {
    // Gray images on a color page are drawn as gray rows: the same
    // pixels, with a third of the bytes to convert and average.
    for (int32_t v = 0; v < values; ++v) s->table[v] = s->table[3 * v];
    s->table.resize(static_cast<size_t>(values));
    s->gray = true;
  }
}

}  // namespace

RasterColorMode RasterOutputDevice::imageSourceMode() const {
  return mode_ == RasterColorMode::Mono1 ? RasterColorMode::Mono8 : mode_;
}

void RasterOutputDevice::drawImageRows(void* source, bool grayRows, bool hasAlpha, int32_t width,
                                       int32_t height, const double m[6]) {
  const bool restoreAntialias = imageAntialiasOff() && engine_->vectorAntialias();
  if (restoreAntialias) engine_->setVectorAntialias(false);
  engine_->drawImage(imageRow, source, grayRows ? RasterColorMode::Mono8 : imageSourceMode(), hasAlpha, width,
                     height, m);
  if (restoreAntialias) engine_->setVectorAntialias(true);
}

void RasterOutputDevice::drawRasterImage(GraphicsState* state, const PdfObject* reference,
                                         PdfStream* data, int32_t width, int32_t height,
                                         const ImageColorMap* colorMap,
                                         const int32_t* colorKeyRanges, bool isInline) {
  if (!data || !colorMap || !validSize(width, height, colorMap->componentCount())) {
    OutputDevice::drawRasterImage(state, reference, data, width, height, colorMap, colorKeyRanges,
                                  isInline);
    return;
  }
  const int32_t bits = colorMap->bitsPerComponent();
  data->restart();
  RowReader rows(data, width, colorMap->componentCount(), bits);
  ImageSource source;
  source.rows = &rows;
  source.width = width;
  setUpConversion(&source, colorMap, rasterComponentCount(imageSourceMode()) == 1);
  if (colorKeyRanges) {
    // Samples deeper than 8 bits arrive as their top byte.
    const int32_t shift = bits > 8 ? bits - 8 : 0;
    source.keyRanges = colorKeyRanges;
    for (int32_t k = 0; k < source.components; ++k) {
      source.keyLow[k] = colorKeyRanges[2 * k] >> shift;
      source.keyHigh[k] = colorKeyRanges[2 * k + 1] >> shift;
    }
  }
  double m[6];
  imageMatrix(state, m);
  drawImageRows(&source, source.gray, colorKeyRanges != nullptr, width, height, m);
  if (isInline) consumeInline(rows, height);
  data->finish();
}

void RasterOutputDevice::drawImageWithStencil(GraphicsState* state, const PdfObject* reference,
                                              PdfStream* data, int32_t width, int32_t height,
                                              const ImageColorMap* colorMap, PdfStream* mask,
                                              int32_t maskWidth, int32_t maskHeight,
                                              bool maskInvert) {
  if (!data || !mask || !colorMap || !validSize(width, height, colorMap->componentCount()) ||
      !validSize(maskWidth, maskHeight, 1)) {
    return;
  }
  if (maskWidth > width || maskHeight > height ||
      static_cast<int64_t>(width) * height > limits::kMaxScaledStencilPixels) {
    // A finer mask keeps its resolution as a soft mask (so does the mask of
    // a huge image): 1-bit gray whose set samples hide the image (unless
    // inverted).
    PdfObject decode = PdfObject::makeArray(nullptr);
    decode.getArray()->append(PdfObject::makeInt(maskInvert ? 0 : 1));
    decode.getArray()->append(PdfObject::makeInt(maskInvert ? 1 : 0));
    ImageColorMap maskMap(1, &decode, parseColorSpace(PdfObject::makeName("DeviceGray")));
    drawImageWithAlphaMask(state, reference, data, width, height, colorMap, mask, maskWidth,
                           maskHeight, &maskMap);
    return;
  }
  // The mask scaled to the image's samples: a set bit shows the image.
  RasterBitmap scaled(width, height, 1, RasterColorMode::Mono1, false, true);
  {
    RasterEngine maskEngine(&scaled, false);
    maskEngine.clearTo(RasterColor::gray(0), 0);
    maskEngine.setFillColor(RasterColor::gray(255));
    mask->restart();
    RowReader maskRows(mask, maskWidth, 1, 1);
    MaskSource maskSource{&maskRows, maskWidth, static_cast<uint8_t>(maskInvert ? 0 : 1)};
    const double mm[6] = {static_cast<double>(width), 0, 0, static_cast<double>(height), 0, 0};
    maskEngine.fillImageMask(maskRow, &maskSource, maskWidth, maskHeight, mm, false);
    mask->finish();
  }
  data->restart();
  RowReader rows(data, width, colorMap->componentCount(), colorMap->bitsPerComponent());
  ImageSource source;
  source.rows = &rows;
  source.width = width;
  source.stencil = &scaled;
  setUpConversion(&source, colorMap, rasterComponentCount(imageSourceMode()) == 1);
  double m[6];
  imageMatrix(state, m);
  drawImageRows(&source, source.gray, true, width, height, m);
  data->finish();
}

void RasterOutputDevice::drawImageWithAlphaMask(GraphicsState* state, const PdfObject*,
                                                PdfStream* data, int32_t width, int32_t height,
                                                const ImageColorMap* colorMap, PdfStream* mask,
                                                int32_t maskWidth, int32_t maskHeight,
                                                const ImageColorMap* maskColorMap) {
  if (!data || !mask || !colorMap || !maskColorMap ||
      !validSize(width, height, colorMap->componentCount()) ||
      !validSize(maskWidth, maskHeight, 1)) {
    return;
  }
  double m[6];
  imageMatrix(state, m);

  // The mask's gray values drawn through the same matrix into a soft mask
  // of the target's size.
  auto softMask = std::make_unique<RasterBitmap>(bitmap_->width(), bitmap_->height(), 1,
                                                 RasterColorMode::Mono8, false, true);
  {
    RasterEngine maskEngine(softMask.get(), engine_->vectorAntialias());
    maskEngine.clearTo(RasterColor::gray(0), 0);
    mask->restart();
    RowReader maskRows(mask, maskWidth, 1, maskColorMap->bitsPerComponent());
    ImageSource maskSource;
    maskSource.rows = &maskRows;
    maskSource.width = maskWidth;
    setUpConversion(&maskSource, maskColorMap, true);
    maskEngine.drawImage(imageRow, &maskSource, RasterColorMode::Mono8, false, maskWidth, maskHeight, m);
    mask->finish();
  }
  data->restart();
  RowReader rows(data, width, colorMap->componentCount(), colorMap->bitsPerComponent());
  ImageSource source;
  source.rows = &rows;
  source.width = width;
  setUpConversion(&source, colorMap, rasterComponentCount(imageSourceMode()) == 1);

  // "Matte" (same size only): the colors are pre-blended with it.
  std::unique_ptr<RowReader> matteRows;
  PdfDict* maskDict = mask->dictionary();
  PdfObject matte = maskDict ? maskDict->find("Matte") : PdfObject::makeNull();
  if (matte.isArray() && matte.getArray()->size() == source.components && maskWidth == width &&
      maskHeight == height && colorMap->colorSpace()->kind() != ColorSpaceKind::Indexed) {
    bool usable = true;
    const int32_t max = (1 << std::min(colorMap->bitsPerComponent(), 8)) - 1;
    source.matteMax = max;
    for (int32_t k = 0; k < source.components && usable; ++k) {
      double v;
      usable = matte.getArray()->getNum(k, &v) && colorMap->decodeRange(k) != 0;
      if (usable) source.matte[k] = (v - colorMap->decodeLow(k)) / colorMap->decodeRange(k) * max;
    }
    if (usable) {
      mask->restart();
      matteRows = std::make_unique<RowReader>(mask, maskWidth, 1, maskColorMap->bitsPerComponent());
      ImageSource alphaLookup;
      setUpConversion(&alphaLookup, maskColorMap, true);
      source.matteTable = alphaLookup.table;
      source.matteRows = matteRows.get();
    }
  }

  engine_->pushState();
  engine_->installSoftMask(std::move(softMask));
  drawImageRows(&source, source.gray, false, width, height, m);
  engine_->popState();
  if (matteRows) mask->finish();
  data->finish();
}
