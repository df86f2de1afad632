/*
 * FreeTypeFontFile wraps a face produced by FreeTypeBackend::open, together with the backend, the
 * source bytes and the code-to-glyph map, and creates FreeTypeScaledFont objects that borrow the
 * face.
 */
#include "raster/free_type_font_file.h"

#include <ft2build.h>
#include FT_FREETYPE_H

#include <utility>

#include "raster/free_type_backend.h"
#include "raster/free_type_scaled_font.h"

FreeTypeFontFile::FreeTypeFontFile(const FontFileKey& key, FontFileKind kind,
                                   std::shared_ptr<FreeTypeBackend> backend, FontSource source,
                                   FT_FaceRec_* face, std::vector<int> codeToGlyph)
    : FontFile(key, kind),
      backend_(std::move(backend)),
      source_(std::move(source)),
      face_(face),
      codeToGlyph_(std::move(codeToGlyph)) {}

// Members are destroyed after this body runs, so the face is released while source_'s bytes and
// backend_'s library still exist.
FreeTypeFontFile::~FreeTypeFontFile() { FT_Done_Face(face_); }

std::shared_ptr<ScaledFont> FreeTypeFontFile::makeScaledFont(const std::shared_ptr<FontFile>& self,
                                                             const std::array<double, 4>& m,
                                                             const std::array<double, 4>& t,
                                                             bool antialias) {
  // self must be the shared_ptr that owns this object. The scaled font keeps that reference, which
  // keeps the file and its face alive, and any other pointer yields null.
  if (self.get() != this) return nullptr;
  return std::make_shared<FreeTypeScaledFont>(std::static_pointer_cast<FreeTypeFontFile>(self), m,
                                              t, antialias);
}
