#include "config/global_settings.h"

#include <strings.h>

#include <atomic>
#include <cstdio>
#include <string>

#include "config/base_font_table.h"
#include "config/config_parser.h"
#include "config/metric_substitutes.h"
#include "config/installed_font_list.h"
#include "config/mac_roman_encoding.h"
#include "config/name_to_unicode_table.h"
#include "platform/installed_fonts.h"
#include "platform/paths.h"
#include "util/file_helpers.h"
#include "util/message_capture.h"
#include "util/resource_file.h"

namespace {

// Atomic so globalSettings() can be read from any thread without the settings lock; storing a
// pointer here neither takes nor gives up ownership.
std::atomic<GlobalSettings*> gGlobalSettings{nullptr};

// True when path itself is a regular file that opens for binary reading.
// Font files are checked with a plain open: the path found is the path
// handed to the font engine, so the file-open layer's fallback folders must
// not stand in for it. (A folder or a pipe would open too, but is no font.)
bool opensForReading(const ByteString& path) {
  if (!platform::fileExists(path.chars())) return false;
  FILE* f = std::fopen(path.chars(), "rb");
  if (!f) return false;
  std::fclose(f);
  return true;
}

// Joins with exactly one '/', with no check for a trailing slash: ("/fonts", "a.pfb") gives
// "/fonts/a.pfb", but ("/fonts/", "a.pfb") gives "/fonts//a.pfb".
ByteString inFolder(const ByteString& folder, const char* name) {
  ByteString path(folder);
  path.append('/').append(name);
  return path;
}

ByteString toByteString(const std::string& s) {
  return ByteString(s.data(), static_cast<int32_t>(s.size()));
}

bool endsWith(const std::string& s, std::string_view suffix) {
  return s.size() >= suffix.size() && s.compare(s.size() - suffix.size(), suffix.size(), suffix) == 0;
}

// Returns whether the suffix was there, which findInstalledFont uses to set its style flags; the
// string is left alone when it is absent.
bool stripSuffix(std::string* s, std::string_view suffix) {
  if (!endsWith(*s, suffix)) return false;
  s->resize(s->size() - suffix.size());
  return true;
}

// "/usr/share/fonts/arial.ttf" gives "arial.ttf"; a path with no '/' comes back whole.
std::string fileNamePart(const std::string& path) {
  size_t slash = path.rfind('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

}  // namespace

GlobalSettings* globalSettings() { return gGlobalSettings.load(); }

void setGlobalSettings(GlobalSettings* settings) { gGlobalSettings.store(settings); }

GlobalSettings::GlobalSettings(const ByteString& configFileName) {
  // Built before the configuration is read, so unicodeMapFor can serve these six names without any
  // "unicodeMap" file.
  for (const char* name : {"Latin1", "ASCII7", "Symbol", "ZapfDingbats", "UTF-8", "UCS-2"}) {
    residentUnicodeMaps_.push_back(UnicodeEncodingMap::makeBuiltIn(ByteString(name)));
  }
  // Entered from the top so that a name listed twice keeps its lowest code.
  for (int code = 255; code >= 0; --code) {
    if (const char* name = kMacRomanEncoding[code]) nameToCode_.add(name, code);
  }
  // Filled before parsing, so "nameToUnicode" files read from the configuration add to this
  // built-in table.
  nameToUnicode_.reserve(kNameToUnicodeTableSize);
  for (int32_t i = 0; i < kNameToUnicodeTableSize; ++i) {
    nameToUnicode_.add(kNameToUnicodeTable[i].name, kNameToUnicodeTable[i].unicode);
  }

  // Must come before the parser runs, as the header requires.
  registerBundledEncodingFiles();

  ConfigParser parser(*this);
  // Only one configuration file is ever read. An empty name, or a name that does not open, falls
  // through to $HOME/rc, then to the program's rc.
  if (!configFileName.empty() && parser.parseFileNamed(configFileName.chars())) return;
  ByteString homeRc = homeDirectory();
  joinPath(homeRc, "rc");
  if (parser.parseFileNamed(homeRc.chars())) return;
  // Beside the program in a build folder, PREFIX/share/tavrel when installed.
  ByteString programRc = toByteString(platform::dataDirectory());
  joinPath(programRc, "rc");
  // The result is ignored: when nothing opens, the member defaults stand.
  parser.parseFileNamed(programRc.chars());
}

GlobalSettings::~GlobalSettings() = default;

// ---- standard 14 fonts and installed fonts ----

void GlobalSettings::registerBaseFonts(const ByteString& resourceDir) {
  // No fonts folder of its own; the system's installed faces serve both the TrueType search and
  // the installed-font list.
  registerBaseFonts(resourceDir, ByteString(), platform::installedFontFaces());
  registerCollectionFonts(platform::installedFacesForLanguage);
}

void GlobalSettings::registerBaseFonts(
    const ByteString& resourceDir, const ByteString& fontsFolder,
    const std::vector<platform::InstalledFontFace>& installedFaces) {
  for (const BaseFontRow& row : kBaseFontTable) {
    {
      // The lock covers only the check. addDisplayFont locks mutex_ itself, and std::mutex is not
      // recursive, so holding it across the loop body would deadlock.
      std::lock_guard lock(mutex_);
      if (displayFonts_.find(row.name)) continue;
    }
    DisplayFontEntry entry;
    entry.name = row.name;
    // A Type 1 file in resourceDir always wins over any TrueType file for the same row.
    ByteString type1 = inFolder(resourceDir, row.type1File);
    if (opensForReading(type1)) {
      entry.kind = DisplayFontKind::Type1;
      entry.file = type1;
      addDisplayFont(std::move(entry));
      continue;
    }
    // A row with no TrueType file and no Type 1 file on disk gets no entry.
    if (!row.trueTypeFile) continue;
    entry.kind = DisplayFontKind::TrueType;
    if (!fontsFolder.empty()) {
      ByteString trueType = inFolder(fontsFolder, row.trueTypeFile);
      if (opensForReading(trueType)) {
        entry.file = trueType;
        addDisplayFont(std::move(entry));
        continue;
      }
    }
    // Where Windows keeps its fonts in one folder, the installed faces here
    // are spread over many; the core-font files are found by file name.
    for (const auto& face : installedFaces) {
      // Case is ignored, so "ARIAL.TTF" matches "arial.ttf". The first matching face whose file
      // opens wins, and its faceIndex is kept for collection files.
      if (strcasecmp(fileNamePart(face.file).c_str(), row.trueTypeFile) != 0) continue;
      ByteString file = toByteString(face.file);
      if (!opensForReading(file)) continue;
      entry.file = file;
      entry.faceIndex = face.faceIndex;
      addDisplayFont(std::move(entry));
      break;
    }
  }
  // The list is built outside the lock and swapped in under it, replacing any earlier list.
  auto list = std::make_unique<InstalledFontList>(installedFaces);
  std::lock_guard lock(mutex_);
  installedFonts_ = std::move(list);
}

// ---- glyph names ----

int GlobalSettings::mapNameToCode(std::string_view name) const { return nameToCode_.lookup(name); }

// Unlocked: both tables stop changing once the constructor returns.
int GlobalSettings::glyphNameToUnicode(std::string_view name) const {
  return nameToUnicode_.lookup(name);
}

// ---- external text-encoding files ----

ResourceFile* GlobalSettings::openUnicodeMapFile(const ByteString& encodingName) {
  std::lock_guard lock(mutex_);
  const ByteString* file = unicodeMapFiles_.find(encodingName);
  // An encoding with no registered file gives null without touching the disk.
  return file ? openResourceFile(file->chars(), "r") : nullptr;
}

ResourceFile* GlobalSettings::openCMapFile(const ByteString& collection, const ByteString& cMapName) {
  std::lock_guard lock(mutex_);
  // A collection with no registered folders gives null; otherwise the first folder whose file
  // opens wins.
  const std::vector<ByteString>* dirs = cMapDirs_.find(collection);
  if (!dirs) return nullptr;
  for (const ByteString& dir : *dirs) {
    ByteString path(dir);
    joinPath(path, cMapName.chars());
    if (ResourceFile* f = openResourceFile(path.chars(), "r")) return f;
  }
  return nullptr;
}

ResourceFile* GlobalSettings::openToUnicodeFile(const ByteString& name) {
  std::lock_guard lock(mutex_);
  for (const ByteString& dir : toUnicodeDirs_) {
    ByteString path(dir);
    joinPath(path, name.chars());
    if (ResourceFile* f = openResourceFile(path.chars(), "r")) return f;
  }
  return nullptr;
}

std::optional<ByteString> GlobalSettings::cidToUnicodeFile(const ByteString& collection) {
  std::lock_guard lock(mutex_);
  const ByteString* file = cidToUnicodeFiles_.find(collection);
  if (!file) return std::nullopt;
  return *file;
}

std::optional<ByteString> GlobalSettings::unicodeToUnicodeFile(const ByteString& fontName) {
  std::lock_guard lock(mutex_);
  // Substring match in registry order: a fragment "Mincho" matches the font name
  // "ABCDEF+Mincho-Bold".
  const ByteString* file = unicodeToUnicodeFiles_.findFirst(
      [&](const ByteString& fragment, const ByteString&) {
        return fontName.view().find(fragment.view()) != std::string_view::npos;
      });
  if (!file) return std::nullopt;
  return *file;
}

// ---- display fonts ----

void GlobalSettings::deferInstalledFontSetup(std::function<void(GlobalSettings&)> setup) {
  // Not locked, so this must run before other threads see the settings.
  deferredFontSetup_ = std::move(setup);
}

void GlobalSettings::runDeferredFontSetup() {
  if (!deferredFontSetup_) return;
  // Called with mutex_ not held, because the setup registers fonts through methods that lock it.
  // call_once makes concurrent first callers wait for the single run.
  std::call_once(deferredFontSetupOnce_, [this] { deferredFontSetup_(*this); });
}

std::optional<DisplayFontEntry> GlobalSettings::findDisplayFont(const ByteString& name) {
  {
    // Fast path: a registered name returns without running the deferred setup.
    std::lock_guard lock(mutex_);
    if (const DisplayFontEntry* entry = displayFonts_.find(name)) return *entry;
  }
  // The lock is released first, since the setup locks mutex_ itself; the name is then looked up
  // again, in case the setup registered it.
  runDeferredFontSetup();
  std::lock_guard lock(mutex_);
  if (const DisplayFontEntry* entry = displayFonts_.find(name)) return *entry;
  // installedFonts_ stays null until registerBaseFonts runs, so there is no installed-font
  // fallback before then.
  if (!installedFonts_) return std::nullopt;
  return findInstalledFont(name);
}

std::optional<DisplayFontEntry> GlobalSettings::findInstalledFont(const ByteString& name) const {
  std::string squeezed = InstalledFontList::squeezeName(name.view());
  bool bold = false;
  bool italic = false;
  // Order matters. "ArialBoldItalicMT" loses MT, then Italic, then Bold, giving "Arial" bold
  // italic. "ArialItalicBold" only loses Bold, leaving "ArialItalic" with italic unset.
  stripSuffix(&squeezed, "MT");
  if (stripSuffix(&squeezed, "Italic")) italic = true;
  if (stripSuffix(&squeezed, "Bold")) bold = true;
  stripSuffix(&squeezed, "MT");
  stripSuffix(&squeezed, "PS");
  const InstalledFontEntry* found = installedFonts_->find(squeezed, bold, italic);
  if (!found) {
    // A stand-in family for a font this system does not have, in the same
    // style when installed, else its regular face.
    if (const char* const* subs = metricSubstitutesFor(squeezed)) {
      // First every substitute in the requested style, then every substitute in its regular face,
      // so a styled face of a later substitute beats the regular face of an earlier one.
      for (int i = 0; subs[i] && !found; ++i) found = installedFonts_->find(subs[i], bold, italic);
      for (int i = 0; subs[i] && !found; ++i) found = installedFonts_->find(subs[i], false, false);
    }
  }
  if (!found) return std::nullopt;
  return found->font;
}

std::optional<DisplayFontEntry> GlobalSettings::findDisplayCidFont(const ByteString& name,
                                                                   const ByteString& collection,
                                                                   const char* reportKey) {
  // A copy, so the caller's name is untouched: "MS-Mincho" is looked up as "MS Mincho".
  ByteString spaced(name);
  for (int32_t i = 0; i < spaced.length(); ++i) {
    if (spaced.chars()[i] == '-') spaced.chars()[i] = ' ';
  }
  // Run before the lookup, because the setup fills cidFontsByName_.
  runDeferredFontSetup();
  std::lock_guard lock(mutex_);
  if (const DisplayFontEntry* entry = cidFontsByName_.find(spaced)) return *entry;
  if (const DisplayFontEntry* entry = cidFontsByCollection_.find(collection)) return *entry;
  // Printed only when neither the name nor the collection is registered, even if a default font is
  // found after it.
  printMessageOnce(stdout, reportKey, "Can't find '%s' font.\n", spaced.chars());
  if (const DisplayFontEntry* entry = cidFontsByName_.find("defaultwinfont")) return *entry;
  if (const DisplayFontEntry* entry = cidFontsByName_.find("Arial")) return *entry;
  return std::nullopt;
}

std::optional<ByteString> GlobalSettings::searchFontDirs(const ByteString& baseName,
                                                         std::span<const char* const> extensions) {
  std::lock_guard lock(mutex_);
  // Folder-major order. With folders A and B and extensions .pfa and .pfb, the order is A/x.pfa,
  // A/x.pfb, B/x.pfa, B/x.pfb.
  for (const ByteString& dir : fontDirs_) {
    for (const char* extension : extensions) {
      ByteString path = inFolder(dir, baseName.chars());
      path.append(extension);
      if (opensForReading(path)) return path;
    }
  }
  return std::nullopt;
}

std::optional<ByteString> GlobalSettings::searchFontDirs(
    const ByteString& baseName, std::initializer_list<const char*> extensions) {
  // The initializer list outlives this call, so the span over it stays valid throughout.
  return searchFontDirs(baseName, std::span<const char* const>(extensions.begin(), extensions.size()));
}

void GlobalSettings::addDisplayFont(DisplayFontEntry entry) {
  std::lock_guard lock(mutex_);
  // The name is copied first because the order in which call arguments are evaluated is
  // unspecified, so entry.name cannot be read in the same call that moves entry.
  ByteString name = entry.name;
  displayFonts_.set(name, std::make_unique<DisplayFontEntry>(std::move(entry)));
}

void GlobalSettings::addCidFontByName(DisplayFontEntry entry) {
  std::lock_guard lock(mutex_);
  ByteString name = entry.name;
  cidFontsByName_.set(name, std::make_unique<DisplayFontEntry>(std::move(entry)));
}

bool GlobalSettings::hasCidFontByName(const ByteString& name) {
  std::lock_guard lock(mutex_);
  return cidFontsByName_.find(name) != nullptr;
}

void GlobalSettings::clearCidFontsByName() {
  std::lock_guard lock(mutex_);
  cidFontsByName_.clear();
}

// ---- plain values ----

ByteString GlobalSettings::textEncodingName() {
  std::lock_guard lock(mutex_);
  return textEncoding_;
}

// Each generated getter takes mutex_ and returns a copy of its field.
#define LOCKED_GETTER(Type, name, field) \
  Type GlobalSettings::name() {          \
    std::lock_guard lock(mutex_);        \
    return field;                        \
  }

LOCKED_GETTER(TextEol, textEol, textEol_)
LOCKED_GETTER(bool, textPageBreaks, textPageBreaks_)
LOCKED_GETTER(bool, textKeepTinyChars, textKeepTinyChars_)
LOCKED_GETTER(bool, enableT1lib, enableT1lib_)
LOCKED_GETTER(bool, enableFreeType, enableFreeType_)
LOCKED_GETTER(bool, antialias, antialias_)
LOCKED_GETTER(bool, vectorAntialias, vectorAntialias_)
LOCKED_GETTER(bool, strokeAdjust, strokeAdjust_)
LOCKED_GETTER(ScreenType, screenType, screenType_)
LOCKED_GETTER(int, screenSize, screenSize_)
LOCKED_GETTER(int, screenDotRadius, screenDotRadius_)
LOCKED_GETTER(double, screenGamma, screenGamma_)
LOCKED_GETTER(double, screenBlackThreshold, screenBlackThreshold_)
LOCKED_GETTER(double, screenWhiteThreshold, screenWhiteThreshold_)
LOCKED_GETTER(bool, mapNumericCharNames, mapNumericCharNames_)
LOCKED_GETTER(bool, mapUnknownCharNames, mapUnknownCharNames_)
LOCKED_GETTER(bool, printCommands, printCommands_)
LOCKED_GETTER(int, pageWorkLimit, pageWorkLimit_)
LOCKED_GETTER(int, pageMemoryLimit, pageMemoryLimit_)
LOCKED_GETTER(bool, errQuiet, errQuiet_)

#undef LOCKED_GETTER

bool GlobalSettings::parseYesNo(std::string_view text, bool* value) {
  // Exact and case-sensitive: "Yes" or "yes " is rejected, and *value is left as it was.
  if (text == "yes") {
    *value = true;
  } else if (text == "no") {
    *value = false;
  } else {
    return false;
  }
  return true;
}

bool GlobalSettings::setFlag(bool* flag, std::string_view text) {
  // The flag is written only when the text is exactly "yes" or "no", and only under the lock.
  std::lock_guard lock(mutex_);
  return parseYesNo(text, flag);
}

bool GlobalSettings::setEnableT1lib(std::string_view text) { return setFlag(&enableT1lib_, text); }
bool GlobalSettings::setEnableFreeType(std::string_view text) {
  return setFlag(&enableFreeType_, text);
}
bool GlobalSettings::setAntialias(std::string_view text) { return setFlag(&antialias_, text); }
bool GlobalSettings::setVectorAntialias(std::string_view text) {
  return setFlag(&vectorAntialias_, text);
}
