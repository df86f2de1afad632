#include "frontend/image/image_format.h"

#include <strings.h>
#include <sys/stat.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "frontend/image/image_encoders.h"

std::optional<ImageFormat> imageFormatForPath(const char* path) {
  if (!path) return std::nullopt;
  const char* name = std::strrchr(path, '/');
  name = name ? name + 1 : path;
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
    if (strcasecmp(dot, e.ext) == 0) return e.format;
  }
  return std::nullopt;
}

bool saveImage(const KitImage& image, const char* path, ImageFormat format,
               std::string* failure) {
  auto fail = [failure](const char* why) {
    if (failure) *failure = why;
    return false;
  };
  if (!image.isValid() || !path) return fail("no image to write");
  // Read access too: the TIFF writer reads back what it wrote.
  errno = 0;
  FILE* file = std::fopen(path, "w+b");
  if (!file) return fail(std::strerror(errno));
  bool ok = false;
  switch (format) {
    case ImageFormat::Bmp: ok = encodeBmp(image, file); break;
    case ImageFormat::Gif: ok = encodeGif(image, file); break;
    case ImageFormat::Jpeg: ok = encodeJpeg(image, file); break;
    case ImageFormat::Png: ok = encodePng(image, file); break;
    case ImageFormat::Tga: ok = encodeTga(image, file); break;
    case ImageFormat::Pcx: ok = encodePcx(image, file); break;
    case ImageFormat::Pnm: ok = encodePnm(image, file); break;
    case ImageFormat::Tiff: ok = encodeTiff(image, file); break;
  }
  std::string why;
  if (!ok) {
    if (!std::ferror(file)) {
      why = "the image does not fit this file format or could not be encoded";
    } else {
      why = errno ? std::strerror(errno) : "the file could not be written";
    }
  }
  // Only a regular file is removed after a failure: a device or pipe named
  // as the output must stay.
  struct stat st;
  const bool regular = fstat(fileno(file), &st) == 0 && S_ISREG(st.st_mode);
  errno = 0;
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
