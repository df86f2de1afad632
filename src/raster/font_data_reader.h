// FontDataReader: bounds-checked big-endian reads over the bytes of a font
// program held in memory; the common base of TrueTypeFile and
// CompactFontFile.
//
// The bytes are either borrowed (the caller keeps them alive for the reader's
// lifetime) or owned (moved in as a vector). Every read takes an "ok" flag:
// a read that does not lie wholly inside [0, length) returns 0 and clears the
// flag; a successful read leaves it untouched, so one flag can collect a
// whole run of reads.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <vector>

// Receives the bytes a font writer produces, in order.
using FontByteSink = std::function<void(const uint8_t* bytes, size_t n)>;

class FontDataReader {
public:
  // Borrows data[0, length); a negative length counts as 0.
  FontDataReader(const uint8_t* data, int32_t length);
  // Owns the bytes (files longer than INT32_MAX bytes are cut there).
  explicit FontDataReader(std::vector<uint8_t> data);
  FontDataReader(const FontDataReader&) = delete;
  FontDataReader& operator=(const FontDataReader&) = delete;
  virtual ~FontDataReader();

  const uint8_t* data() const { return data_; }
  int32_t length() const { return length_; }

  int32_t getU8(int64_t pos, bool* ok) const;
  int32_t getS16(int64_t pos, bool* ok) const;
  int32_t getU16(int64_t pos, bool* ok) const;
  uint32_t getU32(int64_t pos, bool* ok) const;
  // An unsigned big-endian value of size 1..4 bytes (other sizes fail).
  uint32_t getUVarBE(int64_t pos, int size, bool* ok) const;
  // True when pos >= 0, size >= 0 and pos + size <= length.
  bool checkRegion(int64_t pos, int64_t size) const;

protected:
  // Drops the first n bytes from view (used for a stray leading byte).
  void skipLeadingBytes(int32_t n);

private:
  std::vector<uint8_t> owned_;
  const uint8_t* data_;
  int32_t length_;
};

// Reads a whole file through the file-open layer; nullopt when it cannot be
// opened or read, or is larger than INT32_MAX bytes.
std::optional<std::vector<uint8_t>> readFontFileBytes(const char* path);
