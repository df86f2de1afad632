// A font program loaded by a font back end (FontEngine), shared by every
// ScaledFont made from it, and the key the output device finds it by.
//
// FontSource says where the program comes from: bytes in memory (an embedded
// font stream; the bytes are kept alive as long as the font file) or a file
// on disk (an installed or substitute font) with a face index for
// collections. Nothing is ever written to disk.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "raster/raster_matrix.h"

class FontEngine;
class ScaledFont;

// Identifies the PDF font a file was loaded for: its object number and
// generation, and the substitute-font index (-1 when the file is not a
// substitute). Two keys match when number and generation are equal.
struct FontFileKey {
  int objectNumber = 0;
  int generation = 0;
  int substituteIndex = -1;

  bool matches(const FontFileKey& other) const {
    return objectNumber == other.objectNumber && generation == other.generation;
  }
};

class FontSource {
 public:
  FontSource() = default;
  static FontSource fromBytes(std::vector<uint8_t> bytes, int faceIndex = 0);
  static FontSource fromPath(std::string path, int faceIndex = 0);

  bool inMemory() const { return bytes_ != nullptr; }
  bool empty() const { return !bytes_ && path_.empty(); }
  // The bytes (null for a file on disk); shared with every copy.
  const std::shared_ptr<const std::vector<uint8_t>>& bytes() const { return bytes_; }
  const std::string& path() const { return path_; }
  int faceIndex() const { return faceIndex_; }

 private:
  std::shared_ptr<const std::vector<uint8_t>> bytes_;
  std::string path_;
  int faceIndex_ = 0;
};

// The kinds of load operation; they decide how codes become glyph indices.
enum class FontFileKind : int {
  Type1,            // Type 1 (PFA or PFB)
  CompactType1,     // bare CFF
  OpenTypeCompact,  // CFF inside OpenType
  Cid,              // CID-keyed Type 1 or bare CFF
  OpenTypeCid,      // CID-keyed CFF inside OpenType
  TrueType,         // TrueType or TrueType-flavoured OpenType, simple or CID
};

// Shared through std::shared_ptr: the engine's cached scaled fonts each hold
// one reference, the device may hold another while it builds a scaled font.
// The back end's resources are released with the last reference.
class FontFile {
 public:
  virtual ~FontFile();
  FontFile(const FontFile&) = delete;
  FontFile& operator=(const FontFile&) = delete;

  const FontFileKey& key() const { return key_; }
  FontFileKind kind() const { return kind_; }

  // A new scaled font of this file with glyph matrix m and text matrix t (see
  // FontEngine::getScaledFont), or null when the back end cannot make one.
  virtual std::shared_ptr<ScaledFont> makeScaledFont(const std::shared_ptr<FontFile>& self,
                                                     const std::array<double, 4>& m,
                                                     const std::array<double, 4>& t,
                                                     bool antialias) = 0;

 protected:
  FontFile(const FontFileKey& key, FontFileKind kind) : key_(key), kind_(kind) {}

 private:
  FontFileKey key_;
  FontFileKind kind_;
};
