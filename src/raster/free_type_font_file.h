// A font program opened as a FreeType face, with the optional code-to-glyph
// map of its load operation. Owns the face and keeps the program's bytes and
// the FreeType library alive as long as the face.
#pragma once

#include <memory>
#include <vector>

#include "raster/font_file.h"

class FreeTypeBackend;
struct FT_FaceRec_;

class FreeTypeFontFile : public FontFile {
 public:
  // Takes ownership of face, which was opened from source.
  FreeTypeFontFile(const FontFileKey& key, FontFileKind kind,
                   std::shared_ptr<FreeTypeBackend> backend, FontSource source, FT_FaceRec_* face,
                   std::vector<int> codeToGlyph);
  ~FreeTypeFontFile() override;

  std::shared_ptr<ScaledFont> makeScaledFont(const std::shared_ptr<FontFile>& self,
                                             const std::array<double, 4>& m,
                                             const std::array<double, 4>& t,
                                             bool antialias) override;

  FT_FaceRec_* face() const { return face_; }
  // Loaded through the TrueType operation: glyph 0 draws nothing.
  bool isTrueType() const { return kind() == FontFileKind::TrueType; }
  // The glyph index of code: the map entry when the code is inside the map,
  // else the code itself; -1 for negative codes.
  int glyphIndex(int code) const {
    if (code < 0) return -1;
    if (static_cast<size_t>(code) < codeToGlyph_.size()) return codeToGlyph_[code];
    return code;
  }
  const std::vector<int>& codeToGlyph() const { return codeToGlyph_; }

 private:
  std::shared_ptr<FreeTypeBackend> backend_;
  FontSource source_;  // keeps in-memory bytes alive for the face
  FT_FaceRec_* face_;
  std::vector<int> codeToGlyph_;
};
