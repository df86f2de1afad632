/*
 * FreeTypeBackend holds one FreeType library and turns each load operation into an FT_Face plus a
 * code-to-glyph map. loadWithEncoding resolves glyph names to indices, loadCid builds a CID map
 * for in-memory OpenType CID data, and loadTrueType first rewrites in-memory programs through
 * TrueTypeFile. All three end in open, which creates the face and hands it to a FreeTypeFontFile
 * holding a strong reference to this backend. open relies on shared_from_this, so a backend must
 * be owned by a shared_ptr; the private constructor leaves make as the only way to create one.
 */
#include "raster/free_type_backend.h"

#include <ft2build.h>
#include FT_FREETYPE_H

#include <climits>
#include <utility>

#include "raster/free_type_font_file.h"
#include "raster/true_type_file.h"

std::shared_ptr<FreeTypeBackend> FreeTypeBackend::make() {
  FT_Library library = nullptr;
  // When the library cannot be created, no backend object exists and make returns null.
  if (FT_Init_FreeType(&library) != 0) return nullptr;
  // make_shared cannot reach the private constructor, so the object is built with new and adopted
  // by the shared_ptr that open's shared_from_this later depends on.
  std::shared_ptr<FreeTypeBackend> backend(new FreeTypeBackend());
  backend->library_ = library;
  return backend;
}

FreeTypeBackend::~FreeTypeBackend() {
  if (library_) FT_Done_FreeType(library_);
}

std::shared_ptr<FontFile> FreeTypeBackend::open(const FontFileKey& key, const FontSource& source,
                                                FontFileKind kind, std::vector<int> codeToGlyph,
                                                const std::vector<std::string>* encoding) {
  if (source.empty() || source.faceIndex() < 0) return nullptr;
  FT_Face face = nullptr;
  FT_Error error;
  if (source.inMemory()) {
    const std::vector<uint8_t>& bytes = *source.bytes();
    if (bytes.empty()) return nullptr;
    // FreeType reads the memory face in place, so these bytes must outlive the face; the
    // FreeTypeFontFile keeps its copy of source for that.
    error = FT_New_Memory_Face(library_, bytes.data(), static_cast<FT_Long>(bytes.size()),
                               source.faceIndex(), &face);
  } else {
    error = FT_New_Face(library_, source.path().c_str(), source.faceIndex(), &face);
  }
  if (error != 0 || !face) return nullptr;
  if (encoding) {
    // Codes without a name (or with a name the font lacks) get glyph 0.
    codeToGlyph.assign(256, 0);
    // Entries beyond 256 are ignored, and codes past a short encoding keep glyph 0. Example: {"",
    // "A", "B"} maps code 0 to glyph 0, codes 1 and 2 to the indices of A and B, and codes 3..255
    // to glyph 0.
    const size_t n = std::min<size_t>(encoding->size(), 256);
    for (size_t code = 0; code < n; ++code) {
      const std::string& name = (*encoding)[code];
      if (!name.empty())
        codeToGlyph[code] = static_cast<int>(FT_Get_Name_Index(face, name.c_str()));
    }
  }
  // The font file takes ownership of face and shares the backend, so FT_Done_FreeType cannot run
  // while any face is open.
  return std::make_shared<FreeTypeFontFile>(key, kind, shared_from_this(), source, face,
                                            std::move(codeToGlyph));
}

std::shared_ptr<FontFile> FreeTypeBackend::loadWithEncoding(
    const FontFileKey& key, const FontSource& source, FontFileKind kind,
    const std::vector<std::string>& encoding) {
  // The empty map is replaced inside open by the 256-entry name lookup.
  return open(key, source, kind, {}, &encoding);
}

std::shared_ptr<FontFile> FreeTypeBackend::loadCid(const FontFileKey& key, const FontSource& source,
                                                   FontFileKind kind) {
  std::vector<int> map;
  // FreeType addresses the glyphs of an SFNT-wrapped CFF by glyph index, not
  // by CID: translate through the CFF charset.
  if (kind == FontFileKind::OpenTypeCid && source.inMemory()) {
    const std::vector<uint8_t>& bytes = *source.bytes();
    // TrueTypeFile takes a 32-bit size. Larger or unparsable data leave map empty, and glyphIndex
    // then uses each CID directly as the glyph index.
    if (bytes.size() <= INT32_MAX) {
      TrueTypeFile file(bytes.data(), static_cast<int32_t>(bytes.size()));
      if (file.parsed()) {
        const std::vector<int32_t> cidMap = file.compactCidToGlyphMap();
        map.assign(cidMap.begin(), cidMap.end());
      }
    }
  }
  return open(key, source, kind, std::move(map), nullptr);
}

std::shared_ptr<FontFile> FreeTypeBackend::loadTrueType(const FontFileKey& key,
                                                        const FontSource& source,
                                                        std::vector<int> codeToGlyph) {
  // Only the first face of in-memory data is repaired; everything else goes straight to open.
  if (!source.inMemory() || source.faceIndex() != 0) {
    // Installed and substitute fonts on disk, and later fonts of a
    // collection (the repair writes the first font only), are opened as they
    // are.
    return open(key, source, FontFileKind::TrueType, std::move(codeToGlyph), nullptr);
  }
  const std::vector<uint8_t>& bytes = *source.bytes();
  // Unlike loadCid, an empty, oversized or unparsable in-memory program fails outright instead of
  // being opened unrepaired.
  if (bytes.empty() || bytes.size() > INT32_MAX) return nullptr;
  TrueTypeFile file(bytes.data(), static_cast<int32_t>(bytes.size()));
  if (!file.parsed()) return nullptr;
  std::vector<uint8_t> repaired = file.writeRepaired();
  // Nothing is written for an OpenType CFF program: it needs no repair.
  if (repaired.empty()) {
    return open(key, source, FontFileKind::TrueType, std::move(codeToGlyph), nullptr);
  }
  // The repaired bytes become the face's source, so the font file keeps them alive rather than the
  // caller's original buffer.
  return open(key, FontSource::fromBytes(std::move(repaired)), FontFileKind::TrueType,
              std::move(codeToGlyph), nullptr);
}
