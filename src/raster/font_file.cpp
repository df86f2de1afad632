/*
 * Builds FontSource values for in-memory or on-disk font programs; each factory sets exactly one
 * origin plus the face index.
 */
#include "raster/font_file.h"

#include <utility>

FontSource FontSource::fromBytes(std::vector<uint8_t> bytes, int faceIndex) {
  FontSource s;
  s.bytes_ = std::make_shared<const std::vector<uint8_t>>(std::move(bytes));
  s.faceIndex_ = faceIndex;
  return s;
}

FontSource FontSource::fromPath(std::string path, int faceIndex) {
  FontSource s;
  s.path_ = std::move(path);
  s.faceIndex_ = faceIndex;
  return s;
}

FontFile::~FontFile() = default;
