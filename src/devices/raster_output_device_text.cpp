// RasterOutputDevice: text. Chooses and loads the font file of each PDF font
// (the embedded program, a font file on disk, a display font, else a
// standard substitute chosen by the descriptor's flags), makes the scaled
// font for the text state, and draws glyphs in every text render mode.
#include <cmath>
#include <string>

#include "config/global_settings.h"
#include "devices/raster_output_device.h"
#include "devices/substitute_font_table.h"
#include "pdf/content/composite_font.h"
#include "config/code_to_unicode_map.h"
#include "pdf/content/graphics_state.h"
#include "pdf/content/color_space.h"
#include "pdf/content/simple_font.h"
#include "pdf/xref/xref_table.h"
#include "raster/font_engine.h"
#include "raster/raster_engine.h"
#include "raster/true_type_file.h"
#include "util/limits.h"

namespace {

// A missing color space counts as one that paints, so glyphs with no fill or stroke space are
// still drawn.
bool paintsNothing(const ColorSpace* space) { return space && space->paintsNothing(); }

// The glyph index of each CID of a CID TrueType font drawn with a display
// font: through the font's Unicode values and the file's Unicode cmap.
std::vector<int> cidToGlyphByUnicode(const CompositeFont& font, const TrueTypeFile& file) {
  std::vector<int> map;
  const CodeToUnicodeMap* unicode = font.unicodeMap();
  if (!unicode) return map;
  // A platform 0 (Unicode) cmap is taken as soon as it is seen and replaces any earlier pick;
  // otherwise the first platform 3, encoding 1 table found is kept.
  int table = -1;
  for (int i = 0; i < file.cmapCount(); ++i) {
    if (file.cmapPlatform(i) == 0) {
      table = i;
      break;
    }
    if (table < 0 && file.cmapPlatform(i) == 3 && file.cmapEncoding(i) == 1) table = i;
  }
  if (table < 0) return map;
  // One entry per code of the Unicode map; CIDs with no Unicode value keep glyph 0, and only the
  // first of up to eight Unicode values of a CID is looked up.
  map.resize(unicode->mapLength(), 0);
  for (uint32_t cid = 0; cid < unicode->mapLength(); ++cid) {
    uint32_t values[8];
    if (unicode->unicodeForCode(cid, values, 8) > 0) map[cid] = file.glyphForCode(table, values[0]);
  }
  return map;
}

// Embedded programs are parsed from the bytes held in memory, other sources from their file path.
std::unique_ptr<TrueTypeFile> openTrueType(const FontSource& source) {
  if (source.inMemory())
    return makeTrueTypeFile(source.bytes()->data(), static_cast<int32_t>(source.bytes()->size()));
  return loadTrueTypeFile(source.path().c_str());
}

}  // namespace

// Missing settings enable both rasterizers and antialiasing; Mono1 output never gets antialiased
// glyphs. The current scaled font and the loaded-font cache are emptied so later updateFont calls
// load again through the new engine.
void RasterOutputDevice::resetFontEngine() {
  GlobalSettings* settings = globalSettings();
  const bool t1 = settings ? settings->enableT1lib() : true;
  const bool ft = settings ? settings->enableFreeType() : true;
  const bool aa = allowAntialias_ && (settings ? settings->antialias() : true) && mode_ != RasterColorMode::Mono1;
  currentFont_.reset();
  loadedFonts_.clear();
  fontEngine_ = std::make_unique<FontEngine>(t1, ft, aa);
}

RasterOutputDevice::LoadedFont RasterOutputDevice::loadFont(PdfFont* font) {
  LoadedFont result;
  if (!fontEngine_) resetFontEngine();
  // A substituteIndex of -1 marks a font not drawn with a standard substitute; updateFont and the
  // fallback below both test for it.
  FontFileKey key{font->identity().num, font->identity().gen, -1};
  FontKind kind = font->kind();
  FontSource source;

  if (font->hasEmbeddedProgram()) {
    if (auto bytes = font->readEmbeddedProgram()) source = FontSource::fromBytes(std::move(*bytes));
  }
  // An embedded program that fails to read leaves the source empty, and this step and the next are
  // skipped for such a font, so it gets an empty result at the check below.
  if (source.empty() && !font->hasEmbeddedProgram() && font->externalFontFile()) {
    source = FontSource::fromPath(font->externalFontFile()->chars());
  }
  if (source.empty() && !font->hasEmbeddedProgram()) {
    GlobalSettings* settings = globalSettings();
    std::optional<DisplayFontEntry> entry;
    const auto* composite = font->isComposite() ? static_cast<const CompositeFont*>(font) : nullptr;
    if (settings) {
      if (composite) {
        // A composite font with an empty collection gets no display font and so an empty result.
        if (composite->collection().length() > 0) {
          // Each worker's copy of the document loads the font again; the
          // missing-font notice names the font object once per run.
          const std::string reportKey = "cid font " + std::to_string(font->identity().num) + " " +
                                        std::to_string(font->identity().gen);
          entry = settings->findDisplayCidFont(font->name() ? *font->name() : ByteString(""),
                                               composite->collection(), reportKey.c_str());
        }
      } else {
        // A simple font with no matching display font for its name falls back to the substitute
        // chosen from its descriptor flags.
        if (font->name()) entry = settings->findDisplayFont(*font->name());
        if (!entry) {
          key.substituteIndex = substituteFontIndex(font->flags());
          entry = settings->findDisplayFont(ByteString(kSubstituteFonts[key.substituteIndex].name));
        }
      }
    }
    if (!entry) return result;
    source = FontSource::fromPath(entry->file.chars(), entry->faceIndex);
    // The display font's format decides the kind, whatever the PDF font declared.
    if (entry->kind == DisplayFontKind::Type1) kind = composite ? FontKind::CidType0 : FontKind::Type1;
    else kind = composite ? FontKind::CidTrueType : FontKind::TrueType;
  }
  if (source.empty()) return result;

  std::shared_ptr<FontFile> file = loadWithKind(font, key, source, kind);
  // An embedded or external program that cannot be loaded still leaves the
  // text readable: a simple font falls back to its substitute.
  if (!file && !font->isComposite() && key.substituteIndex < 0) {
    GlobalSettings* settings = globalSettings();
    key.substituteIndex = substituteFontIndex(font->flags());
    std::optional<DisplayFontEntry> entry;
    if (settings) entry = settings->findDisplayFont(ByteString(kSubstituteFonts[key.substituteIndex].name));
    if (entry) {
      file = loadWithKind(font, key, FontSource::fromPath(entry->file.chars(), entry->faceIndex),
                          entry->kind == DisplayFontKind::Type1 ? FontKind::Type1 : FontKind::TrueType);
    }
  }
  result.file = std::move(file);
  result.substituteIndex = key.substituteIndex;
  return result;
}

std::shared_ptr<FontFile> RasterOutputDevice::loadWithKind(PdfFont* font, const FontFileKey& key,
                                                           const FontSource& source, FontKind kind) {
  std::shared_ptr<FontFile> file;
  // Maps the font kind to a loader; kinds without a case, such as Type 3, give a null file.
  switch (kind) {
    case FontKind::Type1:
    case FontKind::Type1C:
    case FontKind::Type1COpenType: {
      const auto* simple = static_cast<const SimpleFont*>(font);
      std::vector<std::string> encoding = simple->encodingNames();
      if (kind == FontKind::Type1) file = fontEngine_->loadType1FontFile(key, source, encoding);
      else if (kind == FontKind::Type1C) file = fontEngine_->loadCompactType1FontFile(key, source, encoding);
      else file = fontEngine_->loadOpenTypeCompactFontFile(key, source, encoding);
      break;
    }
    case FontKind::TrueType:
    case FontKind::TrueTypeOpenType: {
      std::vector<int> map;
      if (!font->isComposite()) {
        std::unique_ptr<TrueTypeFile> tt = openTrueType(source);
        // For a simple TrueType font the code-to-glyph map is built from the parsed file; if
        // parsing fails the map stays empty.
        if (tt && tt->parsed()) map = static_cast<const SimpleFont*>(font)->trueTypeCodeToGlyph(*tt);
      }
      file = fontEngine_->loadTrueTypeFontFile(key, source, std::move(map));
      break;
    }
    case FontKind::CidType0:
    case FontKind::CidType0C:
      file = fontEngine_->loadCidFontFile(key, source);
      break;
    case FontKind::CidType0COpenType:
      file = fontEngine_->loadOpenTypeCidFontFile(key, source);
      break;
    case FontKind::CidTrueType:
    case FontKind::CidTrueTypeOpenType: {
      std::vector<int> map;
      if (font->isComposite()) {
        const auto* composite = static_cast<const CompositeFont*>(font);
        // An embedded CID TrueType program uses the font's CID-to-glyph table; a display font is
        // matched through Unicode instead.
        if (font->hasEmbeddedProgram()) {
          map.assign(composite->cidToGlyph().begin(), composite->cidToGlyph().end());
        } else {
          std::unique_ptr<TrueTypeFile> tt = openTrueType(source);
          if (tt && tt->parsed()) map = cidToGlyphByUnicode(*composite, *tt);
        }
      }
      file = fontEngine_->loadTrueTypeFontFile(key, source, std::move(map));
      break;
    }
    default:
      break;
  }
  return file;
}

void RasterOutputDevice::updateFont(GraphicsState* state) {
  // The flag is cleared first, so a font that cannot be loaded is not retried on every glyph;
  // currentFont_ stays null and drawGlyph draws nothing.
  fontUpdateNeeded_ = false;
  currentFont_.reset();
  PdfFont* font = state->font();
  if (!font || font->kind() == FontKind::Type3) return;
  if (!fontEngine_) resetFontEngine();

  const std::pair<int32_t, int32_t> id{font->identity().num, font->identity().gen};
  auto it = loadedFonts_.find(id);
  if (it == loadedFonts_.end()) {
    // At the limit the whole cache is dropped rather than one entry. Results are cached even when
    // their file is null, so failed loads are not repeated for the same object.
    if (static_cast<int32_t>(loadedFonts_.size()) >= limits::kMaxLoadedFonts) loadedFonts_.clear();
    it = loadedFonts_.emplace(id, loadFont(font)).first;
  }
  const LoadedFont& loaded = it->second;
  if (!loaded.file) return;

  const double* tm = state->textMatrix();
  const double s = state->fontSize(), h = state->horizontalScaling();
  // Horizontal scaling applies only to the first row of the text matrix. For example, an identity
  // matrix, size 12 and scaling 1 give {12, 0, 0, 12}.
  double m11 = tm[0] * s * h, m12 = tm[1] * s * h, m21 = tm[2] * s, m22 = tm[3] * s;
  // For a non-symbolic simple font drawn with a substitute, the width of the glyph named "m" gives
  // a factor. Scaling m11 and m21 by it stretches the x output of every glyph, so the substitute's
  // widths come closer to the font's; only the first code named "m" counts.
  if (loaded.substituteIndex >= 0 && !(font->flags() & kFontFlagSymbolic) && !font->isComposite()) {
    const auto* simple = static_cast<const SimpleFont*>(font);
    for (int code = 0; code < 256; ++code) {
      const char* name = simple->glyphName(code);
      if (name && name[0] == 'm' && name[1] == 0) {
        double factor = substituteWidthFactor(loaded.substituteIndex, simple->widths()[code]);
        m11 *= factor;
        m21 *= factor;
        break;
      }
    }
  }
  const double* c = state->ctm();
  RasterMatrix ctm = {c[0], c[1], c[2], c[3], c[4], c[5]};
  currentFont_ = fontEngine_->getScaledFont(loaded.file, {m11, m12, m21, m22}, ctm);
}

void RasterOutputDevice::drawGlyph(GraphicsState* state, double x, double y, double, double, double originX,
                                   double originY, uint32_t code, int32_t, const uint32_t*, int32_t) {
  // Modes 0–7: bit 0 suppresses filling; modes 1 and 2 (and 5 and 6) stroke; bit 2 adds the
  // outline to the clip. Mode 7 therefore only clips.
  const int32_t mode = state->renderMode();
  // Render mode 3 is invisible text.
  if (mode == 3) return;
  // The scaled font is rebuilt lazily on the first glyph after a font or matrix change.
  if (fontUpdateNeeded_) updateFont(state);
  if (!currentFont_) return;
  // Subtracting the origin moves the glyph from its pen position to where its own origin should
  // sit.
  x -= originX;
  y -= originY;
  if (!(mode & 1) && !paintsNothing(state->fillColorSpace()))
    engine_->fillChar(x, y, static_cast<int>(code), currentFont_.get());
  const bool stroke = (mode & 3) == 1 || (mode & 3) == 2;
  const bool clip = (mode & 4) != 0;
  if (!stroke && !clip) return;
  // The outline is fetched only when stroking or clipping needs it, and is moved to the glyph's
  // position before use.
  std::optional<RasterPath> outline = currentFont_->glyphOutline(static_cast<int>(code));
  if (!outline) return;
  outline->translate(x, y);
  if (stroke && !paintsNothing(state->strokeColorSpace())) engine_->stroke(*outline);
  if (clip) {
    // Clip outlines from every glyph of the block build up here and are applied together in
    // endTextBlock.
    if (!textClipPath_) textClipPath_ = std::make_unique<RasterPath>();
    textClipPath_->appendPath(*outline);
  }
}

void RasterOutputDevice::endTextBlock(GraphicsState*) {
  // A block with no clipping glyphs leaves the clip unchanged; resetting the path afterwards makes
  // the next block start from an empty one.
  if (!textClipPath_) return;
  engine_->intersectClipWithPath(*textClipPath_, false);
  textClipPath_.reset();
}
