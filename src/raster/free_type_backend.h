// The FreeType back end of FontEngine: owns the FreeType library instance and
// opens faces for every load operation.
//
// Shared through std::shared_ptr by the engine and by every FreeTypeFontFile,
// so the library outlives the last face. Faces are opened from the caller's
// bytes in memory (kept alive by the font file) or from a file on disk.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "raster/font_file.h"

struct FT_LibraryRec_;

class FreeTypeBackend : public std::enable_shared_from_this<FreeTypeBackend> {
 public:
  // Null when FreeType cannot be initialised.
  static std::shared_ptr<FreeTypeBackend> make();
  ~FreeTypeBackend();
  FreeTypeBackend(const FreeTypeBackend&) = delete;
  FreeTypeBackend& operator=(const FreeTypeBackend&) = delete;

  // Type 1, compact Type 1 and OpenType compact fonts: codes map to the
  // glyphs named by encoding (no name: glyph 0).
  std::shared_ptr<FontFile> loadWithEncoding(const FontFileKey& key, const FontSource& source,
                                             FontFileKind kind,
                                             const std::vector<std::string>& encoding);
  // CID-keyed fonts: codes are CIDs. Bare CFF and CID Type 1 faces are
  // addressed by CID; an OpenType face goes through its CFF charset.
  std::shared_ptr<FontFile> loadCid(const FontFileKey& key, const FontSource& source,
                                    FontFileKind kind);
  // TrueType: in-memory programs are repaired by TrueTypeFile first; an
  // unreadable program fails.
  std::shared_ptr<FontFile> loadTrueType(const FontFileKey& key, const FontSource& source,
                                         std::vector<int> codeToGlyph);

 private:
  FreeTypeBackend() = default;
  std::shared_ptr<FontFile> open(const FontFileKey& key, const FontSource& source,
                                 FontFileKind kind, std::vector<int> codeToGlyph,
                                 const std::vector<std::string>* encoding);

  FT_LibraryRec_* library_ = nullptr;
};
