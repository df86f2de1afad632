/*
 * Decodes image files written by the tests back into RGB pixels, and builds source images for
 * them. Each reader fills a DecodedImage, or a DecodedJpeg or TiffPage wrapping one, with the
 * stored layout, palette size and resolution, then calls startImage to size the pixel vector and
 * sets ok only once every pixel is filled; an early return leaves ok false. PNG, JPEG, GIF and
 * TIFF go through their libraries, while BMP, TGA, PCX and PNM are parsed from a whole-file byte
 * vector. readAny picks a reader by extension, and makeKitImage and fillBitmap turn a per-pixel
 * color function into a KitImage or RasterBitmap rows.
 */
#include "image_test_support.h"

#include <gif_lib.h>
#include <png.h>
#include <stdlib.h>
#include <strings.h>
#include <tiffio.h>

#include <algorithm>
#include <cmath>
#include <csetjmp>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>

#include <jpeglib.h>

#include "raster/raster_bitmap.h"

// ---- scratch folder ----

ScratchFolder::ScratchFolder() {
  const char* tmp = getenv("TMPDIR");
  // An unset or empty TMPDIR falls back to /tmp; mkdtemp needs the trailing six X characters,
  // which it replaces in place inside the string's buffer.
  std::string pattern = std::string(tmp && *tmp ? tmp : "/tmp") + "/tavrel-imgout-XXXXXX";
  // If mkdtemp fails, path_ stays empty, and the destructor then skips removal.
  if (mkdtemp(pattern.data())) path_ = pattern;
}

ScratchFolder::~ScratchFolder() {
  std::error_code ignored;
  // The error_code overload of remove_all does not throw, so a failed cleanup cannot escape the
  // destructor.
  if (!path_.empty()) std::filesystem::remove_all(path_, ignored);
}

std::vector<std::string> ScratchFolder::files() const {
  std::vector<std::string> names;
  for (const auto& e : std::filesystem::directory_iterator(path_)) {
    names.push_back(e.path().filename().string());
  }
  // directory_iterator gives entries in no set order, so sorting makes the list comparable across
  // runs.
  std::sort(names.begin(), names.end());
  return names;
}

namespace {

std::vector<uint8_t> slurp(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  // A file that cannot be opened yields an empty vector, which each byte-based reader then rejects
  // with its minimum-size or magic check.
  return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), {});
}

// Assembles a little-endian value from two bytes; u32le below joins two of these, e.g. bytes 0x36
// 0x00 0x00 0x00 give 54.
unsigned u16le(const std::vector<uint8_t>& d, size_t at) { return d[at] | (d[at + 1] << 8); }
uint32_t u32le(const std::vector<uint8_t>& d, size_t at) {
  return u16le(d, at) | (static_cast<uint32_t>(u16le(d, at + 2)) << 16);
}

void startImage(DecodedImage& img, int w, int h) {
  img.width = w;
  img.height = h;
  // Every pixel starts as a default KitColor, so at() is valid for any in-range coordinate even
  // when decoding stops early.
  img.pixels.assign(static_cast<size_t>(w) * h, KitColor{});
}

}  // namespace

// ---- PNG ----

DecodedImage readPng(const std::string& path) {
  DecodedImage img;
  FILE* f = fopen(path.c_str(), "rb");
  if (!f) return img;
  png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop info = png_create_info_struct(png);
  std::vector<uint8_t> row;
  // With no error handlers passed at creation, libpng reports errors by jumping back here; cleanup
  // then returns an empty image whose ok is false.
  if (setjmp(png_jmpbuf(png))) {
    png_destroy_read_struct(&png, &info, nullptr);
    fclose(f);
    return DecodedImage{};
  }
  png_init_io(png, f);
  png_read_info(png, info);
  int depth = png_get_bit_depth(png, info);
  int type = png_get_color_type(png, info);
  int w = static_cast<int>(png_get_image_width(png, info));
  int h = static_cast<int>(png_get_image_height(png, info));
  startImage(img, w, h);
  img.gray = type == PNG_COLOR_TYPE_GRAY;
  // Layout fields are taken before png_set_expand and png_read_update_info change what libpng
  // reports: a palette or gray file keeps its per-pixel depth, RGB counts three samples.
  img.bitsPerPixel = type == PNG_COLOR_TYPE_RGB ? 3 * depth : depth;
  if (type == PNG_COLOR_TYPE_PALETTE) {
    png_colorp palette;
    int n = 0;
    png_get_PLTE(png, info, &palette, &n);
    img.paletteSize = n;
  }
  png_uint_32 rx, ry;
  int unit;
  if (png_get_pHYs(png, info, &rx, &ry, &unit) && unit == PNG_RESOLUTION_METER) {
    // pHYs stores dots per meter; multiplying by 0.0254 m per inch gives DPI, e.g. 2835 becomes
    // about 72.0.
    img.xDpi = rx * 0.0254;
    img.yDpi = ry * 0.0254;
  }
  // Expansion turns palette and low-depth gray into 8-bit samples and gray_to_rgb widens gray, so
  // each row is read as three bytes per pixel.
  png_set_expand(png);
  png_set_gray_to_rgb(png);
  png_read_update_info(png, info);
  row.resize(png_get_rowbytes(png, info));
  for (int y = 0; y < h; ++y) {
    png_read_row(png, row.data(), nullptr);
    for (int x = 0; x < w; ++x) img.pixels[y * w + x] = KitColor{row[3 * x], row[3 * x + 1], row[3 * x + 2]};
  }
  png_read_end(png, nullptr);
  png_destroy_read_struct(&png, &info, nullptr);
  fclose(f);
  img.ok = true;
  return img;
}

// ---- JPEG ----

namespace {
// base comes first so the jpeg_error_mgr pointer libjpeg hands back in c->err can be cast to the
// whole JpegErr to reach its jump buffer.
struct JpegErr {
  jpeg_error_mgr base;
  std::jmp_buf jump;
};
// Replaces libjpeg's default error_exit with a jump back into decompress, so a corrupt file
// becomes a false return.
void jpegExit(j_common_ptr c) { std::longjmp(reinterpret_cast<JpegErr*>(c->err)->jump, 1); }
// Swallows libjpeg's warning and error text so test output stays quiet.
void jpegQuiet(j_common_ptr) {}

// The setjmp lives here while cinfo, err and row belong to the caller, so nothing that changes
// between setjmp and a jump is a local of the frame that setjmp saved.
bool decompress(jpeg_decompress_struct& cinfo, JpegErr& err, FILE* f, DecodedJpeg& out,
                std::vector<uint8_t>& row) {
  if (setjmp(err.jump)) return false;
  jpeg_create_decompress(&cinfo);
  jpeg_stdio_src(&cinfo, f);
  jpeg_read_header(&cinfo, TRUE);
  out.components = cinfo.num_components;
  // Table 0 is read after the header and before decompression starts; entry 0 is the DC step, and
  // the loop keeps the largest of all DCTSIZE2 steps.
  if (cinfo.quant_tbl_ptrs[0]) {
    out.lumaDcQuant = cinfo.quant_tbl_ptrs[0]->quantval[0];
    for (int i = 0; i < DCTSIZE2; ++i) {
      out.lumaMaxQuant = std::max<int>(out.lumaMaxQuant, cinfo.quant_tbl_ptrs[0]->quantval[i]);
    }
  }
  // Density unit 1 marks the JFIF densities as dots per inch; other units leave the DPI at 0.
  if (cinfo.density_unit == 1) {
    out.image.xDpi = cinfo.X_density;
    out.image.yDpi = cinfo.Y_density;
  }
  // Asking for RGB output makes a one-component file decode as three equal bytes, so the row
  // buffer and copy loop below fit both cases.
  cinfo.out_color_space = JCS_RGB;
  jpeg_start_decompress(&cinfo);
  int w = static_cast<int>(cinfo.output_width), h = static_cast<int>(cinfo.output_height);
  startImage(out.image, w, h);
  out.image.gray = out.components == 1;
  out.image.bitsPerPixel = 8 * out.components;
  row.resize(static_cast<size_t>(w) * 3);
  for (int y = 0; y < h; ++y) {
    JSAMPROW p = row.data();
    jpeg_read_scanlines(&cinfo, &p, 1);
    for (int x = 0; x < w; ++x) out.image.pixels[y * w + x] = KitColor{row[3 * x], row[3 * x + 1], row[3 * x + 2]};
  }
  jpeg_finish_decompress(&cinfo);
  return true;
}
}  // namespace

DecodedJpeg readJpeg(const std::string& path) {
  DecodedJpeg out;
  FILE* f = fopen(path.c_str(), "rb");
  if (!f) return out;
  jpeg_decompress_struct cinfo{};
  JpegErr err{};
  cinfo.err = jpeg_std_error(&err.base);
  err.base.error_exit = jpegExit;
  err.base.output_message = jpegQuiet;
  std::vector<uint8_t> row;
  out.image.ok = decompress(cinfo, err, f, out, row);
  // Runs on success and on a jump alike, releasing whatever the decompressor had allocated before
  // the file is closed.
  jpeg_destroy_decompress(&cinfo);
  fclose(f);
  return out;
}

// ---- GIF ----

DecodedImage readGif(const std::string& path) {
  // Only the first frame is decoded; ok stays false when the file cannot be read or has no frames.
  DecodedImage img;
  int error = 0;
  GifFileType* gif = DGifOpenFileName(path.c_str(), &error);
  if (!gif) return img;
  if (DGifSlurp(gif) == GIF_OK && gif->ImageCount >= 1) {
    const SavedImage& s = gif->SavedImages[0];
    // A frame's local color map takes precedence over the global screen map; with neither, the
    // loop never runs and ok stays false.
    const ColorMapObject* map = s.ImageDesc.ColorMap ? s.ImageDesc.ColorMap : gif->SColorMap;
    int w = s.ImageDesc.Width, h = s.ImageDesc.Height;
    startImage(img, w, h);
    img.paletteSize = map ? map->ColorCount : 0;
    img.bitsPerPixel = map ? map->BitsPerPixel : 0;
    bool good = map != nullptr;
    for (int i = 0; good && i < w * h; ++i) {
      int index = s.RasterBits[i];
      // An index beyond the map's entries ends decoding with ok false instead of reading past
      // Colors.
      if (index >= map->ColorCount) {
        good = false;
        break;
      }
      const GifColorType& c = map->Colors[index];
      img.pixels[i] = KitColor{c.Red, c.Green, c.Blue};
    }
    img.ok = good;
  }
  DGifCloseFile(gif, &error);
  return img;
}

// ---- TIFF ----

std::vector<TiffPage> readTiff(const std::string& path) {
  // One TiffPage is returned per directory, in file order; a page whose pixels could not be read
  // is still kept, with image.ok false.
  std::vector<TiffPage> pages;
  // A null handler stops libtiff printing warnings.
  TIFFSetWarningHandler(nullptr);
  TIFF* tif = TIFFOpen(path.c_str(), "r");
  if (!tif) return pages;
  do {
    TiffPage page;
    uint32_t w = 0, h = 0;
    uint16_t u16 = 0, u16b = 0;
    TIFFGetField(tif, TIFFTAG_IMAGEWIDTH, &w);
    TIFFGetField(tif, TIFFTAG_IMAGELENGTH, &h);
    // The Defaulted calls give the standard default when a tag is absent; the optional tags below
    // use plain TIFFGetField and keep the TiffPage defaults, such as predictor 1.
    TIFFGetFieldDefaulted(tif, TIFFTAG_COMPRESSION, &u16);
    page.compression = u16;
    TIFFGetFieldDefaulted(tif, TIFFTAG_PHOTOMETRIC, &u16);
    page.photometric = u16;
    TIFFGetFieldDefaulted(tif, TIFFTAG_BITSPERSAMPLE, &u16);
    page.bitsPerSample = u16;
    TIFFGetFieldDefaulted(tif, TIFFTAG_SAMPLESPERPIXEL, &u16);
    page.samplesPerPixel = u16;
    uint32_t g3 = 0;
    if (TIFFGetField(tif, TIFFTAG_GROUP3OPTIONS, &g3)) {
      page.hasGroup3Options = true;
      page.group3Options = g3;
    }
    if (TIFFGetField(tif, TIFFTAG_PREDICTOR, &u16)) page.predictor = u16;
    float xr = 0, yr = 0;
    // Resolution is stored as recorded, whatever resolutionUnit says, so callers check the unit
    // separately.
    if (TIFFGetField(tif, TIFFTAG_XRESOLUTION, &xr)) page.image.xDpi = xr;
    if (TIFFGetField(tif, TIFFTAG_YRESOLUTION, &yr)) page.image.yDpi = yr;
    if (TIFFGetField(tif, TIFFTAG_RESOLUTIONUNIT, &u16)) page.resolutionUnit = u16;
    uint32_t sub = 0;
    if (TIFFGetField(tif, TIFFTAG_SUBFILETYPE, &sub)) page.subfileType = sub;
    if (TIFFGetField(tif, TIFFTAG_PAGENUMBER, &u16, &u16b)) {
      page.hasPageNumber = true;
      page.pageNumber = u16;
      page.pageTotal = u16b;
    }
    char* name = nullptr;
    if (TIFFGetField(tif, TIFFTAG_PAGENAME, &name) && name) page.pageName = name;
    page.image.bitsPerPixel = page.bitsPerSample * page.samplesPerPixel;
    page.image.gray = page.photometric == PHOTOMETRIC_MINISBLACK || page.photometric == PHOTOMETRIC_MINISWHITE;
    startImage(page.image, static_cast<int>(w), static_cast<int>(h));
    std::vector<uint32_t> raster(static_cast<size_t>(w) * h);
    // The RGBA reader converts any supported layout to packed 32-bit pixels with the first row at
    // the top; the TIFFGetR/G/B macros extract the channels and alpha is dropped.
    if (w && h && TIFFReadRGBAImageOriented(tif, w, h, raster.data(), ORIENTATION_TOPLEFT, 0)) {
      for (size_t i = 0; i < raster.size(); ++i) {
        uint32_t p = raster[i];
        page.image.pixels[i] = KitColor{static_cast<uint8_t>(TIFFGetR(p)), static_cast<uint8_t>(TIFFGetG(p)),
                                        static_cast<uint8_t>(TIFFGetB(p))};
      }
      page.image.ok = true;
    }
    pages.push_back(std::move(page));
  } while (TIFFReadDirectory(tif));
  TIFFClose(tif);
  return pages;
}

// ---- BMP ----

DecodedImage readBmp(const std::string& path) {
  DecodedImage img;
  std::vector<uint8_t> d = slurp(path);
  // 54 bytes cover the 14-byte file header plus a 40-byte info header.
  if (d.size() < 54 || d[0] != 'B' || d[1] != 'M') return img;
  uint32_t offset = u32le(d, 10);
  int w = static_cast<int32_t>(u32le(d, 18));
  int h = static_cast<int32_t>(u32le(d, 22));
  int bpp = u16le(d, 28);
  // A nonzero compression field is rejected; a negative height marks rows stored top-down, a
  // positive one bottom-up.
  if (u32le(d, 30) != 0 || w <= 0 || h == 0) return img;
  bool bottomUp = h > 0;
  h = std::abs(h);
  img.bitsPerPixel = bpp;
  img.xDpi = u32le(d, 38) * 0.0254;
  img.yDpi = u32le(d, 42) * 0.0254;
  uint32_t colors = u32le(d, 46);
  // A color count of 0 means the full 2^bpp palette, e.g. 256 for 8 bits.
  if (bpp <= 8 && colors == 0) colors = 1u << bpp;
  img.paletteSize = bpp <= 8 ? static_cast<int>(colors) : 0;
  // The palette follows the info header, whose own size is at byte 14, so it is found even when
  // that header is longer than 40 bytes.
  size_t paletteAt = 14 + u32le(d, 14);
  // Rows are padded to a multiple of four bytes, e.g. width 10 at 1 bit gives (10 + 31) / 32 * 4 =
  // 4 bytes, and width 5 at 24 bits gives 16.
  size_t stride = ((static_cast<size_t>(w) * bpp + 31) / 32) * 4;
  if (offset + stride * h > d.size()) return img;
  startImage(img, w, h);
  for (int y = 0; y < h; ++y) {
    const uint8_t* row = d.data() + offset + stride * (bottomUp ? h - 1 - y : y);
    for (int x = 0; x < w; ++x) {
      if (bpp == 24) {
        img.pixels[y * w + x] = KitColor{row[3 * x + 2], row[3 * x + 1], row[3 * x]};
      } else {
        // Depths other than 24 and 8 are read as 1 bit, most significant bit first, then looked up
        // in the BGRX palette.
        unsigned index = bpp == 8 ? row[x] : (row[x >> 3] >> (7 - (x & 7))) & 1;
        const uint8_t* e = d.data() + paletteAt + 4 * index;
        img.pixels[y * w + x] = KitColor{e[2], e[1], e[0]};
      }
    }
  }
  img.ok = true;
  return img;
}

// ---- TGA ----

DecodedImage readTga(const std::string& path) {
  DecodedImage img;
  std::vector<uint8_t> d = slurp(path);
  if (d.size() < 18) return img;
  int idLength = d[0], mapType = d[1], type = d[2];
  int mapLength = static_cast<int>(u16le(d, 5)), mapEntryBits = d[7];
  int w = static_cast<int>(u16le(d, 12)), h = static_cast<int>(u16le(d, 14));
  int depth = d[16], descriptor = d[17];
  bool rle = type >= 9;
  int base = rle ? type - 8 : type;  // 1 mapped, 2 true color, 3 gray
  // Only types 1 to 3 (or 9 to 11 with run-length coding) and 24-bit color map entries are
  // accepted.
  if (base < 1 || base > 3 || (mapType == 1 && mapEntryBits != 24)) return img;
  size_t at = 18 + idLength;
  std::vector<KitColor> map;
  if (mapType == 1) {
    // Color map entries are three bytes in blue, green, red order.
    for (int i = 0; i < mapLength; ++i, at += 3) map.push_back(KitColor{d[at + 2], d[at + 1], d[at]});
  }
  img.bitsPerPixel = depth;
  img.gray = base == 3;
  img.paletteSize = static_cast<int>(map.size());
  startImage(img, w, h);
  // Bytes per pixel; raw holds all pixels in file row order before orientation is applied.
  const int size = depth / 8;
  std::vector<uint8_t> raw(static_cast<size_t>(w) * h * size);
  size_t out = 0;
  while (out < raw.size()) {
    if (!rle) {
      if (at + raw.size() > d.size()) return img;
      std::memcpy(raw.data(), d.data() + at, raw.size());
      break;
    }
    if (at >= d.size()) return img;
    int header = d[at++];
    // The low seven bits give one less than the packet length, e.g. header 0x82 is a run of three
    // copies of the next pixel, and 0x02 is three literal pixels.
    int count = (header & 0x7f) + 1;
    // A packet that would overrun the expected pixel count aborts with ok false.
    if (out + static_cast<size_t>(count) * size > raw.size()) return img;
    if (header & 0x80) {
      for (int i = 0; i < count; ++i, out += size) std::memcpy(&raw[out], &d[at], size);
      at += size;
    } else {
      std::memcpy(&raw[out], &d[at], static_cast<size_t>(count) * size);
      at += static_cast<size_t>(count) * size;
      out += static_cast<size_t>(count) * size;
    }
  }
  // Descriptor bit 0x20 marks a top-left origin; without it the first stored row is the bottom
  // one.
  bool topDown = descriptor & 0x20;
  for (int r = 0; r < h; ++r) {
    int y = topDown ? r : h - 1 - r;
    for (int x = 0; x < w; ++x) {
      const uint8_t* p = &raw[(static_cast<size_t>(r) * w + x) * size];
      KitColor c;
      if (base == 2) c = KitColor{p[2], p[1], p[0]};
      else if (base == 3) c = KitColor{p[0], p[0], p[0]};
      else if (p[0] < map.size()) c = map[p[0]];
      else return img;
      img.pixels[static_cast<size_t>(y) * w + x] = c;
    }
  }
  img.ok = true;
  return img;
}

// ---- PCX ----

DecodedImage readPcx(const std::string& path) {
  DecodedImage img;
  std::vector<uint8_t> d = slurp(path);
  // A PCX header is 128 bytes; byte 0 must be 10 and byte 2, the encoding, must be 1.
  if (d.size() < 128 || d[0] != 10 || d[2] != 1) return img;
  int bitsPerPlane = d[3];
  // The window bounds are inclusive, so xmax 9 and xmin 0 give a width of 10.
  int w = static_cast<int>(u16le(d, 8)) - static_cast<int>(u16le(d, 4)) + 1;
  int h = static_cast<int>(u16le(d, 10)) - static_cast<int>(u16le(d, 6)) + 1;
  img.xDpi = u16le(d, 12);
  img.yDpi = u16le(d, 14);
  int planes = d[65];
  size_t bytesPerLine = u16le(d, 66);
  img.bitsPerPixel = bitsPerPlane * planes;
  startImage(img, w, h);
  std::vector<KitColor> palette;
  if (bitsPerPlane == 8 && planes == 1) {
    // An 8-bit single-plane image keeps its 256-entry RGB palette in the last 768 bytes, preceded
    // by a marker byte of 12.
    if (d.size() < 769 || d[d.size() - 769] != 12) return img;
    for (int i = 0; i < 256; ++i) {
      const uint8_t* e = &d[d.size() - 768 + 3 * i];
      palette.push_back(KitColor{e[0], e[1], e[2]});
    }
  } else if (bitsPerPlane == 1 && planes == 1) {
    // A 1-bit image takes its two colors from the header palette starting at byte 16.
    for (int i = 0; i < 2; ++i) palette.push_back(KitColor{d[16 + 3 * i], d[17 + 3 * i], d[18 + 3 * i]});
  }
  img.paletteSize = static_cast<int>(palette.size());
  size_t at = 128;
  // Each scan line is decoded over all planes together, bytesPerLine bytes per plane.
  std::vector<uint8_t> line(bytesPerLine * planes);
  for (int y = 0; y < h; ++y) {
    size_t n = 0;
    while (n < line.size()) {
      if (at >= d.size()) return img;
      uint8_t b = d[at++];
      size_t count = 1;
      // A byte with both top bits set is a run: its low six bits count copies of the next byte,
      // e.g. 0xC3 0x7F gives three 0x7F bytes; any other byte stands for itself.
      if ((b & 0xc0) == 0xc0) {
        count = b & 0x3f;
        if (at >= d.size()) return img;
        b = d[at++];
      }
      if (n + count > line.size()) return img;
      std::memset(&line[n], b, count);
      n += count;
    }
    for (int x = 0; x < w; ++x) {
      KitColor c;
      if (planes == 3) {
        // Three planes hold the red, green and blue bytes of the line one after another.
        c = KitColor{line[x], line[bytesPerLine + x], line[2 * bytesPerLine + x]};
      } else if (bitsPerPlane == 8) {
        c = palette[line[x]];
      } else {
        c = palette[(line[x >> 3] >> (7 - (x & 7))) & 1];
      }
      img.pixels[static_cast<size_t>(y) * w + x] = c;
    }
  }
  img.ok = true;
  return img;
}

// ---- PNM ----

DecodedImage readPnm(const std::string& path) {
  DecodedImage img;
  std::vector<uint8_t> d = slurp(path);
  size_t at = 0;
  // Reads the next run of non-space bytes after skipping white space; at end of data it returns an
  // empty string.
  auto token = [&]() {
    while (at < d.size() && isspace(d[at])) ++at;
    std::string t;
    while (at < d.size() && !isspace(d[at])) t += static_cast<char>(d[at++]);
    return t;
  };
  std::string magic = token();
  if (magic != "P4" && magic != "P5" && magic != "P6") return img;
  int w = std::stoi(token()), h = std::stoi(token());
  // P4 has no maxval field, so it is fixed at 1.
  int maxval = magic == "P4" ? 1 : std::stoi(token());
  ++at;  // the single white space before the raster
  if (maxval != 1 && maxval != 255) return img;
  img.bitsPerPixel = magic == "P4" ? 1 : (magic == "P5" ? 8 : 24);
  img.gray = magic != "P6";
  startImage(img, w, h);
  // P4 packs eight pixels per byte with rows padded to a whole byte, e.g. width 10 gives 2 bytes;
  // P5 uses one byte and P6 three per pixel.
  size_t stride = magic == "P4" ? (w + 7) / 8 : static_cast<size_t>(w) * (magic == "P5" ? 1 : 3);
  if (at + stride * h > d.size()) return img;
  for (int y = 0; y < h; ++y) {
    const uint8_t* row = d.data() + at + stride * y;
    for (int x = 0; x < w; ++x) {
      KitColor c;
      // In P4 a set bit is black and a clear bit white.
      if (magic == "P4") c = ((row[x >> 3] >> (7 - (x & 7))) & 1) ? kBlack : kWhite;
      else if (magic == "P5") c = gray(row[x]);
      else c = KitColor{row[3 * x], row[3 * x + 1], row[3 * x + 2]};
      img.pixels[static_cast<size_t>(y) * w + x] = c;
    }
  }
  img.ok = true;
  return img;
}

DecodedImage readAny(const std::string& path) {
  // The extension runs from the last dot and is lowercased, so .PNG and .png match; anything not
  // listed is handed to the TIFF reader.
  std::string ext = path.substr(path.rfind('.'));
  for (char& c : ext) c = static_cast<char>(tolower(c));
  if (ext == ".png") return readPng(path);
  if (ext == ".gif") return readGif(path);
  if (ext == ".bmp") return readBmp(path);
  if (ext == ".tga") return readTga(path);
  if (ext == ".pcx") return readPcx(path);
  if (ext == ".pnm") return readPnm(path);
  if (ext == ".jpg" || ext == ".jpeg") return readJpeg(path).image;
  auto pages = readTiff(path);
  // Only the first TIFF page is returned; a file libtiff cannot open gives an image with ok false.
  return pages.empty() ? DecodedImage{} : pages[0].image;
}

// ---- builders ----

KitImage makeKitImage(int width, int height, int bitsPerPixel,
                      const std::function<KitColor(int, int)>& color) {
  // Rows are packed without padding: width 10 gives 2 bytes at 1 bit and 30 bytes at 24 bits.
  size_t rowBytes = bitsPerPixel == 1 ? (width + 7) / 8 : static_cast<size_t>(width) * bitsPerPixel / 8;
  std::vector<uint8_t> rows(rowBytes * height, 0);
  for (int y = 0; y < height; ++y) {
    uint8_t* r = rows.data() + rowBytes * y;
    for (int x = 0; x < width; ++x) {
      KitColor c = color(x, y);
      if (bitsPerPixel == 1) {
        // A pixel is white when its channel sum reaches 383, just over half of 765, e.g. (128,
        // 128, 127); the bit only needs setting because rows start zeroed.
        if (c.r + c.g + c.b >= 383) r[x >> 3] |= static_cast<uint8_t>(0x80 >> (x & 7));
      } else if (bitsPerPixel == 8) {
        // At 8 bits only the red channel is stored, so gray colors are expected.
        r[x] = c.r;
      } else {
        // 24-bit rows are written blue, green, red.
        r[3 * x] = c.b;
        r[3 * x + 1] = c.g;
        r[3 * x + 2] = c.r;
      }
    }
  }
  KitImage image;
  image.createFromRows(rows.data(), width, height, bitsPerPixel, static_cast<int64_t>(rowBytes));
  return image;
}

void fillBitmap(RasterBitmap& bitmap, const std::function<KitColor(int, int)>& color) {
  for (int y = 0; y < bitmap.height(); ++y) {
    uint8_t* r = bitmap.row(y);
    for (int x = 0; x < bitmap.width(); ++x) {
      KitColor c = color(x, y);
      switch (bitmap.mode()) {
        case RasterColorMode::Mono1:
          // Each bit is set or cleared explicitly, so whatever the bitmap held before is
          // overwritten, with the same 383 threshold as makeKitImage.
          if (c.r + c.g + c.b >= 383) r[x >> 3] |= static_cast<uint8_t>(0x80 >> (x & 7));
          else r[x >> 3] &= static_cast<uint8_t>(~(0x80 >> (x & 7)));
          break;
        // Mono8 stores the red channel only.
        case RasterColorMode::Mono8: r[x] = c.r; break;
        case RasterColorMode::Rgb8:
          // Rgb8 and Bgr8 differ only in the byte order of the three channels.
          r[3 * x] = c.r;
          r[3 * x + 1] = c.g;
          r[3 * x + 2] = c.b;
          break;
        case RasterColorMode::Bgr8:
          r[3 * x] = c.b;
          r[3 * x + 1] = c.g;
          r[3 * x + 2] = c.r;
          break;
      }
    }
  }
}
