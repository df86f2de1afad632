// The fonts installed on this machine, as fontconfig reports them. This is
// the Linux stand-in for the Windows font-family enumeration and the
// registry's list of font files: each face comes with its file and, for a
// face inside a collection (.ttc), its face index, so FreeType can load it
// directly. Plain std::string data; nothing here knows about PDF.
#pragma once

#include <string>
#include <vector>

namespace platform {

enum class FontFormat {
  TrueType,  // sfnt with TrueType (glyf) outlines: .ttf, .ttc
  Cff,       // sfnt with CFF outlines (OpenType .otf) or bare CFF
  Type1,     // PostScript Type 1 (.pfa, .pfb, .t1)
  Other,     // any other outline format
};

struct InstalledFontFace {
  std::string family;  // first family name, e.g. "DejaVu Sans"
  std::string style;   // first style name, e.g. "Bold Oblique"
  std::string file;    // absolute path
  // FreeType face index: the face inside a collection; a named instance of a
  // variable font carries its instance number in the upper 16 bits.
  int faceIndex = 0;
  bool bold = false;    // weight semibold (600) or heavier
  bool italic = false;  // italic or oblique slant
  FontFormat format = FontFormat::Other;
};

// Every scalable face fontconfig knows, sorted by file and face index (so the
// order is the same from run to run). Bitmap-only faces and the unnamed
// default instance of variable fonts are left out. Empty when fontconfig
// cannot be initialised.
std::vector<InstalledFontFace> installedFontFaces();

// The scalable faces fontconfig says cover language lang (an RFC 3066 tag
// such as "ja", "zh-cn", "zh-tw" or "ko"), sorted as installedFontFaces.
std::vector<InstalledFontFace> installedFacesForLanguage(const std::string& lang);

// One face per family name, in the order of the family's first face: the
// family's regular face (neither bold nor italic) when it has one, else its
// first face. This is what registering fonts by family name uses.
std::vector<InstalledFontFace> pickFamilyFaces(const std::vector<InstalledFontFace>& faces);

}  // namespace platform
