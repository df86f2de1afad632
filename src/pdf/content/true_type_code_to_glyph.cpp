// SimpleFont::trueTypeCodeToGlyph: the glyph of each code of a simple
// TrueType font, chosen among the program's cmap tables by the font's
// encoding.
#include "config/global_settings.h"
#include "config/code_to_unicode_map.h"
#include "pdf/content/simple_font.h"
#include "raster/true_type_file.h"

std::vector<int> SimpleFont::trueTypeCodeToGlyph(const TrueTypeFile& file) const {
  // 0 means no glyph. The name-based pass at the end fills only entries that are still 0.
  std::vector<int> map(256, 0);
  int unicodeTable = -1, symbolTable = -1, macTable = -1;
  for (int i = 0; i < file.cmapCount(); ++i) {
    int platform = file.cmapPlatform(i), encoding = file.cmapEncoding(i);
    // When several cmaps match the same kind, the last one in the file wins.
    if ((platform == 3 && encoding == 1) || platform == 0) unicodeTable = i;
    else if (platform == 3 && encoding == 0) symbolTable = i;
    else if (platform == 1 && encoding == 0) macTable = i;
  }
  GlobalSettings* settings = globalSettings();
  // Looks the code up directly in one cmap, and on a miss retries at 0xF000 + code (0x41 becomes
  // 0xF041).
  auto direct = [&](int table) {
    if (table < 0) return;
    for (int c = 0; c < 256; ++c) {
      int g = file.glyphForCode(table, static_cast<uint32_t>(c));
      if (g == 0) g = file.glyphForCode(table, 0xF000u + static_cast<uint32_t>(c));
      map[c] = g;
    }
  };
  // Maps the glyph name to a Mac code through the settings, then looks that code up in the Mac
  // cmap. Codes with no name or no Mac code keep their current entry.
  auto viaMacRoman = [&]() {
    for (int c = 0; c < 256; ++c) {
      const char* name = glyphName(c);
      int mac = name && settings ? settings->mapNameToCode(name) : 0;
      if (mac) map[c] = file.glyphForCode(macTable, static_cast<uint32_t>(mac));
    }
  };
  const bool symbolic = (flags_ & 4) != 0;
  // An explicit encoding is followed by glyph name through the Mac Roman or Unicode cmap. Without
  // one, codes go straight into the symbol cmap, the Mac cmap or the first cmap.
  if (hasEncoding_) {
    if (usesMacRoman_ && macTable >= 0) {
      viaMacRoman();
    } else if (unicodeTable >= 0) {
      for (int c = 0; c < 256; ++c) {
        const char* name = glyphName(c);
        uint32_t u = name && settings ? static_cast<uint32_t>(settings->glyphNameToUnicode(name)) : 0;
        // A name without a Unicode value falls back to the font's code-to-Unicode map.
        if (!u && unicode_) {
          uint32_t values[8];
          if (unicode_->unicodeForCode(static_cast<uint32_t>(c), values, 8) > 0) u = values[0];
        }
        if (u) map[c] = file.glyphForCode(unicodeTable, u);
      }
    } else if (!symbolic) {
      if (macTable >= 0) viaMacRoman();
      else direct(file.cmapCount() > 0 ? 0 : -1);
    } else {
      direct(symbolTable >= 0 ? symbolTable : macTable >= 0 ? macTable : file.cmapCount() > 0 ? 0 : -1);
    }
  } else {
    direct(symbolTable >= 0 ? symbolTable : macTable >= 0 ? macTable : file.cmapCount() > 0 ? 0 : -1);
  }
  for (int c = 0; c < 256; ++c) {
    if (map[c] != 0) continue;
    if (const char* name = glyphName(c)) {
      int g = file.glyphForName(name);
      if (g > 0) map[c] = g;
    }
  }
  return map;
}
