/*
 * Implements the bounds-checked big-endian getters of FontDataReader, plus a whole-file loader
 * whose result can be moved into the owning constructor. Each getter first asks checkRegion
 * whether its bytes lie inside the current view; if not, it clears *ok and returns 0 without
 * touching memory.
 */
#include "raster/font_data_reader.h"

#include <cstdint>

#include "util/resource_file.h"

// A null pointer or a non-positive length leaves an empty view, so every read of one byte or more
// fails.
FontDataReader::FontDataReader(const uint8_t* data, int32_t length)
    : data_(data), length_(data && length > 0 ? length : 0) {}

// owned_ is declared before data_, so it already holds the moved-in bytes when data_ takes their
// address.
FontDataReader::FontDataReader(std::vector<uint8_t> data)
    : owned_(std::move(data)),
      data_(owned_.data()),
      length_(owned_.size() > INT32_MAX ? INT32_MAX : static_cast<int32_t>(owned_.size())) {}

FontDataReader::~FontDataReader() = default;

bool FontDataReader::checkRegion(int64_t pos, int64_t size) const {
  // Both are bounded by the caller's int64 values; the sum of two values
  // that are each <= length cannot overflow.
  return pos >= 0 && size >= 0 && pos <= length_ && size <= length_ - pos;
}

int32_t FontDataReader::getU8(int64_t pos, bool* ok) const {
  if (!checkRegion(pos, 1)) {
    *ok = false;
    return 0;
  }
  return data_[pos];
}

int32_t FontDataReader::getS16(int64_t pos, bool* ok) const {
  if (!checkRegion(pos, 2)) {
    *ok = false;
    return 0;
  }
  // The cast through int16_t sign-extends: bytes FF FE give 0xFFFE, which is returned as -2.
  return static_cast<int16_t>(static_cast<uint16_t>((data_[pos] << 8) | data_[pos + 1]));
}

int32_t FontDataReader::getU16(int64_t pos, bool* ok) const {
  if (!checkRegion(pos, 2)) {
    *ok = false;
    return 0;
  }
  return (data_[pos] << 8) | data_[pos + 1];
}

uint32_t FontDataReader::getU32(int64_t pos, bool* ok) const {
  if (!checkRegion(pos, 4)) {
    *ok = false;
    return 0;
  }
  return (uint32_t{data_[pos]} << 24) | (uint32_t{data_[pos + 1]} << 16) |
         (uint32_t{data_[pos + 2]} << 8) | data_[pos + 3];
}

uint32_t FontDataReader::getUVarBE(int64_t pos, int size, bool* ok) const {
  if (size < 1 || size > 4 || !checkRegion(pos, size)) {
    *ok = false;
    return 0;
  }
  uint32_t v = 0;
  // Most significant byte first: size 3 over the bytes 01 02 03 gives 0x010203.
  for (int i = 0; i < size; ++i) v = (v << 8) | data_[pos + i];
  return v;
}

void FontDataReader::skipLeadingBytes(int32_t n) {
  if (n <= 0) return;
  // Clamping keeps data_ from stepping past the end; the owned vector itself is never shrunk, only
  // the view moves.
  if (n > length_) n = length_;
  data_ += n;
  length_ -= n;
}

std::optional<std::vector<uint8_t>> readFontFileBytes(const char* path) {
  ResourceFile* f = openResourceFile(path, "rb");
  if (!f) return std::nullopt;
  std::vector<uint8_t> bytes;
  uint8_t buf[65536];
  bool tooBig = false;
  for (;;) {
    size_t n = readResourceFile(buf, 1, sizeof buf, f);
    if (n == 0) break;
    // The size is checked before appending, so a file that would cross INT32_MAX is rejected
    // rather than cut; a zero-count read ends the loop, and the file is closed either way.
    if (bytes.size() + n > static_cast<size_t>(INT32_MAX)) {
      tooBig = true;
      break;
    }
    bytes.insert(bytes.end(), buf, buf + n);
  }
  closeResourceFile(f);
  if (tooBig) return std::nullopt;
  return bytes;
}
