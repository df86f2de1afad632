// The file formats of the image-encoding kit, the choice of format from an
// output path, and saving a KitImage in one of them.
//
// What each encoder writes (rows top to bottom of the page unless the
// format is bottom-up by nature):
//   BMP   1, 8 (palette) or 24 bits, uncompressed, resolution in pixels per metre
//   GIF   GIF87a, palette of 2 or 256 entries; 24-bit images are refused
//   JPEG  JFIF, one gray component for 1-bit and gray images, else three;
//         quality from the image, DPI in the JFIF density
//   PNG   gray (1 or 8 bits), palette (8 bits) or RGB; DPI in pHYs
//   TGA   run-length coded gray, color-mapped or true color (1-bit as gray)
//   PCX   version 5, run-length coded; 1 or 8 bits in one plane, 24 bits in
//         three; DPI in the header
//   PNM   P4 for 1 bit, P5 for gray, P6 for color
//   TIFF  see tiff_writer.h; compression from the image
// A failed save removes the partly written file (a regular file only) and
// returns false.
#pragma once

#include <optional>
#include <string>

#include "frontend/image/kit_image.h"

enum class ImageFormat { Bmp, Gif, Jpeg, Png, Tga, Pcx, Pnm, Tiff };

// The format chosen by the extension of the file-name part of path (".tif",
// ".tiff", ".jpg", ".jpeg", ".gif", ".bmp", ".png", ".tga", ".pcx", ".pnm",
// compared ignoring case); nothing for any other or no extension.
std::optional<ImageFormat> imageFormatForPath(const char* path);

// An image encoded in memory ahead of its save.
struct EncodedImage {
  bool accepted = false;  // false: the encoder refused the image
  std::string bytes;      // the whole file, when accepted
};

// Encodes the image in format as saveImage writes it to a regular file.
EncodedImage encodeImage(const KitImage& image, ImageFormat format);

// Writes the whole image to path (created or truncated) in format. On
// failure, failure (when given) receives the reason: the system's message
// when the file cannot be created or written, else that the encoder refused
// the image (for example wider than the format can record). With ahead (the
// image encoded by encodeImage), a regular file receives those bytes instead
// of being encoded again; any other file (a device, a pipe) is encoded to
// directly as without it.
bool saveImage(const KitImage& image, const char* path, ImageFormat format,
               std::string* failure = nullptr, const EncodedImage* ahead = nullptr);
