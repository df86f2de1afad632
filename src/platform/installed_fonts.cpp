#include "platform/installed_fonts.h"

#include <fontconfig/fontconfig.h>

#include <algorithm>
#include <memory>
#include <string_view>
#include <unordered_map>

namespace platform {
namespace {

struct ConfigDeleter {
  void operator()(FcConfig* c) const { FcConfigDestroy(c); }
};
struct PatternDeleter {
  void operator()(FcPattern* p) const { FcPatternDestroy(p); }
};
struct ObjectSetDeleter {
  void operator()(FcObjectSet* s) const { FcObjectSetDestroy(s); }
};
struct FontSetDeleter {
  void operator()(FcFontSet* s) const { FcFontSetDestroy(s); }
};

std::string stringProperty(FcPattern* pattern, const char* object) {
  FcChar8* value = nullptr;
  if (FcPatternGetString(pattern, object, 0, &value) != FcResultMatch || !value) return {};
  return reinterpret_cast<const char*>(value);
}

FontFormat formatOf(const std::string& name) {
  if (name == "TrueType") return FontFormat::TrueType;
  if (name == "CFF") return FontFormat::Cff;
  if (name == "Type 1") return FontFormat::Type1;
  return FontFormat::Other;
}

bool faceFrom(FcPattern* pattern, InstalledFontFace* face) {
  FcBool flag = FcFalse;
  if (FcPatternGetBool(pattern, FC_OUTLINE, 0, &flag) == FcResultMatch && !flag) return false;
  // A variable font is listed once as the variable face itself and once per
  // named instance; the instances are the faces a document can name.
  if (FcPatternGetBool(pattern, FC_VARIABLE, 0, &flag) == FcResultMatch && flag) return false;
  face->family = stringProperty(pattern, FC_FAMILY);
  face->style = stringProperty(pattern, FC_STYLE);
  face->file = stringProperty(pattern, FC_FILE);
  if (face->family.empty() || face->file.empty()) return false;
  int index = 0;
  if (FcPatternGetInteger(pattern, FC_INDEX, 0, &index) == FcResultMatch) face->faceIndex = index;
  int weight = FC_WEIGHT_REGULAR;
  if (FcPatternGetInteger(pattern, FC_WEIGHT, 0, &weight) == FcResultMatch) {
    face->bold = weight >= FC_WEIGHT_DEMIBOLD;  // fontconfig's name for weight 600
  }
  int slant = FC_SLANT_ROMAN;
  if (FcPatternGetInteger(pattern, FC_SLANT, 0, &slant) == FcResultMatch) {
    face->italic = slant != FC_SLANT_ROMAN;
  }
  face->format = formatOf(stringProperty(pattern, FC_FONTFORMAT));
  return true;
}

// The faces matching pattern (every face for an empty one), sorted by file
// and face index so the order is the same from run to run.
std::vector<InstalledFontFace> listFaces(FcPattern* pattern) {
  std::vector<InstalledFontFace> faces;
  // Loading the configuration (parsing every configuration file, reading
  // the font caches) costs more than a small page's drawing, and a run asks
  // several times (every face, then faces per CJK language): it is loaded
  // once per process, on first use, and read-only after. Our own object,
  // destroyed at exit: FcInit's process-wide one is never released.
  static const std::unique_ptr<FcConfig, ConfigDeleter> config(FcInitLoadConfigAndFonts());
  if (!config) return faces;
  std::unique_ptr<FcObjectSet, ObjectSetDeleter> objects(
      FcObjectSetBuild(FC_FAMILY, FC_STYLE, FC_FILE, FC_INDEX, FC_WEIGHT, FC_SLANT,
                       FC_FONTFORMAT, FC_OUTLINE, FC_VARIABLE, nullptr));
  if (!pattern || !objects) return faces;
  std::unique_ptr<FcFontSet, FontSetDeleter> set(FcFontList(config.get(), pattern, objects.get()));
  if (!set) return faces;
  faces.reserve(static_cast<size_t>(set->nfont));
  for (int i = 0; i < set->nfont; ++i) {
    InstalledFontFace face;
    if (faceFrom(set->fonts[i], &face)) faces.push_back(std::move(face));
  }
  std::stable_sort(faces.begin(), faces.end(), [](const auto& a, const auto& b) {
    if (a.file != b.file) return a.file < b.file;
    return a.faceIndex < b.faceIndex;
  });
  return faces;
}

}  // namespace

std::vector<InstalledFontFace> installedFontFaces() {
  // Listed once per process (settings and font-file setup both ask).
  static const std::vector<InstalledFontFace> faces = [] {
    std::unique_ptr<FcPattern, PatternDeleter> pattern(FcPatternCreate());
    return listFaces(pattern.get());
  }();
  return faces;
}

std::vector<InstalledFontFace> installedFacesForLanguage(const std::string& lang) {
  std::unique_ptr<FcPattern, PatternDeleter> pattern(FcPatternCreate());
  if (!pattern) return {};
  FcLangSet* langs = FcLangSetCreate();
  if (!langs) return {};
  FcLangSetAdd(langs, reinterpret_cast<const FcChar8*>(lang.c_str()));
  FcPatternAddLangSet(pattern.get(), FC_LANG, langs);
  FcLangSetDestroy(langs);
  return listFaces(pattern.get());
}

std::vector<InstalledFontFace> pickFamilyFaces(const std::vector<InstalledFontFace>& faces) {
  std::vector<InstalledFontFace> picked;
  std::unordered_map<std::string_view, size_t> slotOfFamily;
  for (const auto& face : faces) {
    auto [it, added] = slotOfFamily.try_emplace(face.family, picked.size());
    if (added) {
      picked.push_back(face);
      continue;
    }
    InstalledFontFace& kept = picked[it->second];
    bool keptRegular = !kept.bold && !kept.italic;
    if (!keptRegular && !face.bold && !face.italic) kept = face;
  }
  return picked;
}

}  // namespace platform
