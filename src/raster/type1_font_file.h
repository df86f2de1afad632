// Type1FontFile: the clear-text header of a Type 1 font program, scanned for
// the font name (/FontName) and the built-in encoding (/Encoding). The header
// is scanned on the first request of either.
//
// Bad input: the scan looks at a bounded number of lines of bounded length;
// a header without a "/FontName" line gives no name (null), one without an
// "/Encoding" line gives no encoding (null). Nothing else can fail.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "raster/font_name_tables.h"

class Type1FontFile {
public:
  // Borrows data[0, length): the caller keeps it alive for this object.
  Type1FontFile(const uint8_t* data, int32_t length);
  // Owns the bytes.
  explicit Type1FontFile(std::vector<uint8_t> data);
  // The encoding points into this object.
  Type1FontFile(const Type1FontFile&) = delete;
  Type1FontFile& operator=(const Type1FontFile&) = delete;

  // The font name, or null when the header has none.
  const char* name();
  // 256 glyph names indexed by code (null entries for unnamed codes), or null
  // when the header has no encoding. Either this font's own array or
  // kType1StandardEncoding.
  const char* const* encoding();
  bool encodingIsStandard();

private:
  void scan();

  std::vector<uint8_t> owned_;
  const uint8_t* data_;
  int32_t length_;
  bool scanned_ = false;
  bool hasName_ = false;
  std::string name_;
  const char* const* encoding_ = nullptr;
  std::vector<std::string> encodingNames_;       // backing store, 256 entries
  std::array<const char*, 256> ownEncoding_{};  // pointers into it
};

// Reads a Type 1 font file (PFA or PFB bytes); null when it cannot be read.
std::unique_ptr<Type1FontFile> loadType1FontFile(const char* path);
