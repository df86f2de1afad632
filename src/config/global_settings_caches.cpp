// The parsed-resource front doors of GlobalSettings: CMaps, CID-to-Unicode
// and Unicode-to-Unicode maps, and Unicode maps, each through its
// four-entry cache. Resources are built outside the cache locks, so a CMap
// that uses another goes back through the cache without deadlock.
#include "config/global_settings.h"

#include "platform/installed_fonts.h"
#include "platform/paths.h"
#include "util/file_helpers.h"
#include "util/resource_file.h"

void GlobalSettings::registerCollectionFonts(
    const std::function<std::vector<platform::InstalledFontFace>(const std::string&)>& facesFor) {
  static const struct {
    const char* collection;
    const char* language;
  } kCollections[] = {
      {"Adobe-Japan1", "ja"}, {"Adobe-GB1", "zh-cn"}, {"Adobe-CNS1", "zh-tw"}, {"Adobe-Korea1", "ko"}};
  for (const auto& c : kCollections) {
    {
      std::lock_guard lock(mutex_);
      if (cidFontsByCollection_.find(c.collection)) continue;
    }
    const platform::InstalledFontFace* chosen = nullptr;
    const std::vector<platform::InstalledFontFace> faces = facesFor(c.language);
    for (const platform::InstalledFontFace& face : faces) {
      if (face.format != platform::FontFormat::TrueType) continue;
      if (!chosen || (!face.bold && !face.italic && (chosen->bold || chosen->italic))) chosen = &face;
    }
    if (!chosen) continue;
    auto entry = std::make_unique<DisplayFontEntry>();
    entry->name = ByteString(c.collection);
    entry->kind = DisplayFontKind::TrueType;
    entry->file = ByteString(chosen->file.data(), static_cast<int32_t>(chosen->file.size()));
    entry->faceIndex = chosen->faceIndex;
    std::lock_guard lock(mutex_);
    cidFontsByCollection_.set(ByteString(c.collection), std::move(entry));
  }
}

void GlobalSettings::registerBundledEncodingFiles() {
  // The predefined CMaps and the CID-to-Unicode tables of the four Adobe
  // collections ship in the Resource folder; "cMapDir" and "cidToUnicode"
  // lines of the configuration add to or replace these.
  const std::string resourceDir = platform::dataDirectory() + "/Resource";
  const ByteString resources(resourceDir.data(), static_cast<int32_t>(resourceDir.size()));
  ByteString cMapFolder(resources);
  joinPath(cMapFolder, "CMap");
  for (const char* collection : {"Adobe-Japan1", "Adobe-GB1", "Adobe-CNS1", "Adobe-Korea1", "Adobe-Identity"}) {
    auto dirs = std::make_unique<std::vector<ByteString>>();
    dirs->push_back(cMapFolder);
    cMapDirs_.set(ByteString(collection), std::move(dirs));
    if (ByteString(collection) == "Adobe-Identity") continue;
    ByteString table(resources);
    joinPath(table, "cidToUnicode");
    joinPath(table, (std::string(collection) + ".cidToUnicode").c_str());
    cidToUnicodeFiles_.set(ByteString(collection), std::make_unique<ByteString>(table));
  }
}

SharedRef<CMapTable> GlobalSettings::cMapFor(const ByteString& collection, const ByteString& cMapName) {
  // Used CMaps ("usecmap") come through the same cache, one level deeper.
  // A CMap that is still being read when it is used again (a "usecmap"
  // cycle) gives nothing, so cycles cost one read per CMap instead of one
  // per path through them.
  std::vector<ByteString> reading;
  std::function<SharedRef<CMapTable>(const ByteString&, const ByteString&, int)> fetch;
  fetch = [this, &fetch, &reading](const ByteString& c, const ByteString& n, int depth) -> SharedRef<CMapTable> {
    if (SharedRef<CMapTable> hit = cMapCache_.find([&](const CMapTable& m) { return m.matches(c, n); })) {
      return hit;
    }
    for (const ByteString& name : reading) {
      if (name == n) return nullptr;
    }
    reading.push_back(n);
    SharedRef<CMapTable> cmap = CMapTable::parse(
        c, n, [this](const ByteString& cc, const ByteString& nn) { return openCMapFile(cc, nn); }, fetch, depth);
    reading.pop_back();
    if (cmap) cMapCache_.insert(cmap);
    return cmap;
  };
  return fetch(collection, cMapName, 0);
}

SharedRef<CodeToUnicodeMap> GlobalSettings::cidToUnicodeFor(const ByteString& collection) {
  if (SharedRef<CodeToUnicodeMap> hit =
          cidToUnicodeCache_.find([&](const CodeToUnicodeMap& m) { return m.matchesTag(collection); })) {
    return hit;
  }
  std::optional<ByteString> file = cidToUnicodeFile(collection);
  if (!file) return nullptr;
  SharedRef<CodeToUnicodeMap> map = CodeToUnicodeMap::fromCidToUnicodeFile(*file, collection);
  if (map) cidToUnicodeCache_.insert(map);
  return map;
}

SharedRef<CodeToUnicodeMap> GlobalSettings::unicodeToUnicodeFor(const ByteString& fontName) {
  std::optional<ByteString> file = unicodeToUnicodeFile(fontName);
  if (!file) return nullptr;
  if (SharedRef<CodeToUnicodeMap> hit =
          unicodeToUnicodeCache_.find([&](const CodeToUnicodeMap& m) { return m.matchesTag(*file); })) {
    return hit;
  }
  SharedRef<CodeToUnicodeMap> map = CodeToUnicodeMap::fromUnicodeToUnicodeFile(*file);
  if (map) unicodeToUnicodeCache_.insert(map);
  return map;
}

SharedRef<UnicodeEncodingMap> GlobalSettings::unicodeMapFor(const ByteString& encodingName) {
  for (const SharedRef<UnicodeEncodingMap>& resident : residentUnicodeMaps_) {
    if (resident->encodingName() == encodingName) return resident;
  }
  if (SharedRef<UnicodeEncodingMap> hit = unicodeMapCache_.find(
          [&](const UnicodeEncodingMap& m) { return m.encodingName() == encodingName; })) {
    return hit;
  }
  ResourceFile* file = openUnicodeMapFile(encodingName);
  if (!file) return nullptr;
  SharedRef<UnicodeEncodingMap> map = UnicodeEncodingMap::parseFile(encodingName, file);
  closeResourceFile(file);
  if (map) unicodeMapCache_.insert(map);
  return map;
}
