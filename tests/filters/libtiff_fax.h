// Fax test data made with libtiff's encoders: bilevel images are written as
// one-strip TIFF files in memory with CCITT RLE, Group 3 or Group 4
// compression, and the raw strip (the bare coded data) is pulled out again.
// Also decodes such data with libtiff (for comparisons), and generates
// images and the packed rows a PDF fax decoder must deliver for them.
#pragma once

#include <tiffio.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

namespace faxtest {

// A bilevel image, one byte per pixel: 1 = black.
struct Image {
  int32_t width = 0;
  int32_t height = 0;
  std::vector<uint8_t> black;
  uint8_t at(int32_t x, int32_t y) const { return black[static_cast<size_t>(y) * width + x]; }
};

enum class Coding { ModifiedHuffman, Group3, Group4 };

struct Encoding {
  Coding coding = Coding::Group4;
  bool twoDimensional = false;  // Group 3 only
  bool fillBits = false;        // Group 3 only: each EOL ends on a byte boundary
  // Group 3 2D rows are coded one-dimensionally every 2nd row at low and
  // every 4th row at high vertical resolution.
  float yResolution = 98.0f;
};

namespace detail {

struct MemoryFile {
  std::string data;
  size_t pos = 0;
};

inline tmsize_t readProc(thandle_t h, void* buf, tmsize_t n) {
  auto* f = static_cast<MemoryFile*>(h);
  size_t k = f->pos >= f->data.size() ? 0 : std::min(static_cast<size_t>(n), f->data.size() - f->pos);
  std::memcpy(buf, f->data.data() + f->pos, k);
  f->pos += k;
  return static_cast<tmsize_t>(k);
}

inline tmsize_t writeProc(thandle_t h, void* buf, tmsize_t n) {
  auto* f = static_cast<MemoryFile*>(h);
  if (f->pos + static_cast<size_t>(n) > f->data.size()) f->data.resize(f->pos + static_cast<size_t>(n));
  std::memcpy(f->data.data() + f->pos, buf, static_cast<size_t>(n));
  f->pos += static_cast<size_t>(n);
  return n;
}

inline toff_t seekProc(thandle_t h, toff_t off, int whence) {
  auto* f = static_cast<MemoryFile*>(h);
  if (whence == SEEK_SET)
    f->pos = off;
  else if (whence == SEEK_CUR)
    f->pos += off;
  else
    f->pos = f->data.size() + off;
  return f->pos;
}

inline int closeProc(thandle_t) { return 0; }
inline toff_t sizeProc(thandle_t h) { return static_cast<MemoryFile*>(h)->data.size(); }
inline int mapProc(thandle_t, void**, toff_t*) { return 0; }
inline void unmapProc(thandle_t, void*, toff_t) {}

inline TIFF* open(MemoryFile* f, const char* mode) {
  TIFFSetWarningHandler(nullptr);
  f->pos = 0;
  return TIFFClientOpen("memory", mode, f, readProc, writeProc, seekProc, closeProc, sizeProc, mapProc, unmapProc);
}

}  // namespace detail

// A whole one-strip TIFF file holding the image.
inline std::string writeTiff(const Image& img, const Encoding& enc) {
  detail::MemoryFile f;
  TIFF* t = detail::open(&f, "w");
  if (!t) return {};
  TIFFSetField(t, TIFFTAG_IMAGEWIDTH, static_cast<uint32_t>(img.width));
  TIFFSetField(t, TIFFTAG_IMAGELENGTH, static_cast<uint32_t>(img.height));
  TIFFSetField(t, TIFFTAG_BITSPERSAMPLE, 1);
  TIFFSetField(t, TIFFTAG_SAMPLESPERPIXEL, 1);
  TIFFSetField(t, TIFFTAG_PHOTOMETRIC, PHOTOMETRIC_MINISWHITE);
  TIFFSetField(t, TIFFTAG_FILLORDER, FILLORDER_MSB2LSB);
  TIFFSetField(t, TIFFTAG_ROWSPERSTRIP, static_cast<uint32_t>(img.height));
  TIFFSetField(t, TIFFTAG_RESOLUTIONUNIT, RESUNIT_INCH);
  TIFFSetField(t, TIFFTAG_XRESOLUTION, 204.0f);
  TIFFSetField(t, TIFFTAG_YRESOLUTION, enc.yResolution);
  switch (enc.coding) {
    case Coding::ModifiedHuffman: TIFFSetField(t, TIFFTAG_COMPRESSION, COMPRESSION_CCITTRLE); break;
    case Coding::Group3: {
      TIFFSetField(t, TIFFTAG_COMPRESSION, COMPRESSION_CCITTFAX3);
      uint32_t options = (enc.twoDimensional ? GROUP3OPT_2DENCODING : 0) | (enc.fillBits ? GROUP3OPT_FILLBITS : 0);
      TIFFSetField(t, TIFFTAG_GROUP3OPTIONS, options);
      break;
    }
    case Coding::Group4:
      TIFFSetField(t, TIFFTAG_COMPRESSION, COMPRESSION_CCITTFAX4);
      TIFFSetField(t, TIFFTAG_GROUP4OPTIONS, 0);
      break;
  }
  const int32_t rowBytes = (img.width + 7) / 8;
  std::vector<uint8_t> row(static_cast<size_t>(rowBytes));
  for (int32_t y = 0; y < img.height; ++y) {
    std::fill(row.begin(), row.end(), 0);
    for (int32_t x = 0; x < img.width; ++x)
      if (img.at(x, y)) row[static_cast<size_t>(x >> 3)] |= static_cast<uint8_t>(0x80 >> (x & 7));
    if (TIFFWriteScanline(t, row.data(), static_cast<uint32_t>(y), 0) < 0) {
      TIFFClose(t);
      return {};
    }
  }
  TIFFClose(t);
  return f.data;
}

// The coded data of the image's strip.
inline std::string encode(const Image& img, const Encoding& enc) {
  detail::MemoryFile f;
  f.data = writeTiff(img, enc);
  TIFF* t = detail::open(&f, "r");
  if (!t) return {};
  uint64_t* counts = nullptr;
  std::string out;
  if (TIFFGetField(t, TIFFTAG_STRIPBYTECOUNTS, &counts) && counts) {
    out.resize(static_cast<size_t>(counts[0]));
    tmsize_t got = TIFFReadRawStrip(t, 0, out.data(), static_cast<tmsize_t>(out.size()));
    out.resize(got < 0 ? 0 : static_cast<size_t>(got));
  }
  TIFFClose(t);
  return out;
}

// Decodes a TIFF file made by writeTiff() with libtiff; rows packed with
// 1 = black. Keeps the handle open across calls through Decoder.
class LibtiffDecoder {
public:
  explicit LibtiffDecoder(std::string tiff) {
    file_.data = std::move(tiff);
    tiff_ = detail::open(&file_, "r");
  }
  ~LibtiffDecoder() {
    if (tiff_) TIFFClose(tiff_);
  }
  LibtiffDecoder(const LibtiffDecoder&) = delete;
  LibtiffDecoder& operator=(const LibtiffDecoder&) = delete;

  tmsize_t stripSize() const { return tiff_ ? TIFFStripSize(tiff_) : 0; }
  // Decodes the strip into buf; returns the byte count (-1 on failure).
  tmsize_t decode(void* buf, tmsize_t size) { return TIFFReadEncodedStrip(tiff_, 0, buf, size); }

private:
  detail::MemoryFile file_;
  TIFF* tiff_ = nullptr;
};

// The rows a PDF fax decoder delivers for the image: white 1, black 0 and
// the bits after the last pixel 0, all inverted when blackIs1.
inline std::string expectedRows(const Image& img, bool blackIs1) {
  const int32_t rowBytes = (img.width + 7) / 8;
  std::string out;
  for (int32_t y = 0; y < img.height; ++y) {
    std::string row(static_cast<size_t>(rowBytes), '\0');
    for (int32_t x = 0; x < img.width; ++x)
      if (!img.at(x, y)) row[static_cast<size_t>(x >> 3)] |= static_cast<char>(0x80 >> (x & 7));
    if (blackIs1)
      for (char& c : row) c = static_cast<char>(~c);
    out += row;
  }
  return out;
}

// Deterministic pseudo-random numbers for the generators.
class Random {
public:
  explicit Random(uint32_t seed) : x_(seed * 2654435761u + 12345u) {}
  uint32_t next() {
    x_ ^= x_ << 13;
    x_ ^= x_ >> 17;
    x_ ^= x_ << 5;
    return x_;
  }
  int32_t below(int32_t n) { return static_cast<int32_t>(next() % static_cast<uint32_t>(n)); }

private:
  uint32_t x_;
};

// Rows of alternating runs whose lengths cover every code (1-10, 10-100,
// 100-3000 pixels); some rows repeat the row above with small shifts, as
// scanned pages do, so that two-dimensional coding uses every mode.
inline Image runImage(int32_t width, int32_t height, uint32_t seed) {
  Image img{width, height, std::vector<uint8_t>(static_cast<size_t>(width) * height)};
  Random rnd(seed);
  for (int32_t y = 0; y < height; ++y) {
    uint8_t* row = img.black.data() + static_cast<size_t>(y) * width;
    if (y > 0 && rnd.below(3) != 0) {
      const uint8_t* above = row - width;
      std::memcpy(row, above, static_cast<size_t>(width));
      for (int32_t n = rnd.below(4); n > 0; --n) {
        int32_t x = rnd.below(width);
        int32_t len = 1 + rnd.below(4);
        for (int32_t i = x; i < std::min(width, x + len); ++i) row[i] = above[std::max(0, i - 3)];
      }
      continue;
    }
    uint8_t color = static_cast<uint8_t>(rnd.below(2));
    for (int32_t x = 0; x < width;) {
      int32_t pick = rnd.below(10);
      int32_t len = pick < 5 ? 1 + rnd.below(10) : pick < 8 ? 10 + rnd.below(90) : 100 + rnd.below(2900);
      for (int32_t i = x; i < std::min(width, x + len); ++i) row[i] = color;
      x += len;
      color ^= 1;
    }
  }
  return img;
}

// A page of text-like marks: short glyph-sized strokes in lines on white.
inline Image textImage(int32_t width, int32_t height, uint32_t seed) {
  Image img{width, height, std::vector<uint8_t>(static_cast<size_t>(width) * height)};
  Random rnd(seed);
  for (int32_t top = 20; top + 30 < height; top += 40) {
    for (int32_t x = 40; x + 20 < width - 40; x += 6 + rnd.below(14)) {
      int32_t w = 1 + rnd.below(4);
      int32_t y0 = top + rnd.below(10);
      int32_t h = 5 + rnd.below(20);
      for (int32_t y = y0; y < std::min(height, y0 + h); ++y)
        for (int32_t i = x; i < x + w; ++i) img.black[static_cast<size_t>(y) * width + i] = 1;
      if (rnd.below(3) == 0)
        for (int32_t i = x; i < std::min(width, x + 8); ++i) img.black[static_cast<size_t>(y0) * width + i] = 1;
    }
  }
  return img;
}

// Rows chosen for their edges: all white, all black, 1-pixel alternation
// starting either colour, a single black pixel at each end.
inline Image edgeImage(int32_t width) {
  const int32_t height = 7;
  Image img{width, height, std::vector<uint8_t>(static_cast<size_t>(width) * height)};
  for (int32_t x = 0; x < width; ++x) {
    img.black[static_cast<size_t>(1) * width + x] = 1;
    img.black[static_cast<size_t>(2) * width + x] = static_cast<uint8_t>(x & 1);
    img.black[static_cast<size_t>(3) * width + x] = static_cast<uint8_t>(~x & 1);
  }
  img.black[static_cast<size_t>(4) * width] = 1;
  img.black[static_cast<size_t>(5) * width + width - 1] = 1;
  return img;
}

}  // namespace faxtest
