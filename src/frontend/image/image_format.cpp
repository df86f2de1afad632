/*
 * Chooses an image format from a path's extension and writes a KitImage in that format, either
 * into memory or to a path. encode dispatches to the per-format encoder. encodeImage runs it into
 * a memory-backed FILE so that the bytes can be kept. saveImage either copies such pre-encoded
 * bytes or encodes straight to the file. On failure it works out a reason and removes a partly
 * written regular file.
 */
#include "frontend/image/image_format.h"

#include <strings.h>
#include <sys/stat.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "frontend/image/image_encoders.h"
#include "frontend/image/memory_file.h"

std::optional<ImageFormat> imageFormatForPath(const char* path) {
  if (!path) return std::nullopt;
  // Only the file-name part is searched, so "a.b/c" has no extension and yields nothing.
  const char* name = std::strrchr(path, '/');
  name = name ? name + 1 : path;
  // The last dot counts, so "scan.tar.png" is PNG.
  const char* dot = std::strrchr(name, '.');
  if (!dot) return std::nullopt;
  static const struct {
    const char* ext;
    ImageFormat format;
  } kExtensions[] = {
      {".tif", ImageFormat::Tiff}, {".tiff", ImageFormat::Tiff}, {".jpg", ImageFormat::Jpeg},
      {".jpeg", ImageFormat::Jpeg}, {".gif", ImageFormat::Gif},  {".bmp", ImageFormat::Bmp},
      {".png", ImageFormat::Png},   {".tga", ImageFormat::Tga},  {".pcx", ImageFormat::Pcx},
      {".pnm", ImageFormat::Pnm},
  };
  for (const auto& e : kExtensions) {
    // The whole tail after the dot is compared, so ".TIFF" matches but ".tif2" does not.
    if (strcasecmp(dot, e.ext) == 0) return e.format;
  }
  return std::nullopt;
}

namespace {

bool encode(const KitImage& image, ImageFormat format, FILE* file) {
  switch (format) {
    case ImageFormat::Bmp: return encodeBmp(image, file);
    case ImageFormat::Gif: return encodeGif(image, file);
    case ImageFormat::Jpeg: return encodeJpeg(image, file);
    case ImageFormat::Png: return encodePng(image, file);
    case ImageFormat::Tga: return encodeTga(image, file);
    case ImageFormat::Pcx: return encodePcx(image, file);
    case ImageFormat::Pnm: return encodePnm(image, file);
    case ImageFormat::Tiff: return encodeTiff(image, file);
  }
  // Reached only for a value outside the enumerators.
  return false;
}

}  // namespace

EncodedImage encodeImage(const KitImage& image, ImageFormat format) {
  EncodedImage out;
  if (!image.isValid()) return out;
  FILE* file = openMemoryFile(&out.bytes);
  if (!file) return out;
  out.accepted = encode(image, format, file);
  // fclose is evaluated even when encoding failed, so the memory file is always closed, and a
  // failed close also refuses the result.
  out.accepted = std::fclose(file) == 0 && out.accepted;
  // A refused result never carries partial bytes.
  if (!out.accepted) out.bytes.clear();
  return out;
}

bool saveImage(const KitImage& image, const char* path, ImageFormat format,
               std::string* failure, const EncodedImage* ahead) {
  auto fail = [failure](const char* why) {
    if (failure) *failure = why;
    return false;
  };
  if (!image.isValid() || !path) return fail("no image to write");
  // Read access too: the TIFF writer reads back what it wrote.
  errno = 0;
  FILE* file = std::fopen(path, "w+b");
  if (!file) return fail(std::strerror(errno));
  // Only a regular file is removed after a failure: a device or pipe named
  // as the output must stay.
  struct stat st;
  // This is checked right after opening, before anything is written, so the decision to remove the
  // file later does not depend on how the write went.
  const bool regular = fstat(fileno(file), &st) == 0 && S_ISREG(st.st_mode);
  bool ok = false;
  if (ahead && regular) {
    const size_t n = ahead->bytes.size();
    // A refused pre-encoding fails without writing anything; accepted empty bytes write nothing
    // and succeed.
    ok = ahead->accepted && (n == 0 || std::fwrite(ahead->bytes.data(), 1, n, file) == n);
  } else {
    ok = encode(image, format, file);
  }
  std::string why;
  if (!ok) {
    // Without a stream error, the encoder itself refused or failed, so the message names the
    // format rather than the system.
    if (!std::ferror(file)) {
      why = "the image does not fit this file format or could not be encoded";
    } else {
      why = errno ? std::strerror(errno) : "the file could not be written";
    }
  }
  errno = 0;
  // Closing can fail while flushing buffered data; its message replaces the reason only when
  // nothing failed before.
  if (std::fclose(file) != 0) {
    if (ok) why = std::strerror(errno);
    ok = false;
  }
  if (!ok) {
    if (regular) std::remove(path);
    if (failure) *failure = why;
  }
  return ok;
}
