// GlobalSettings: the one process-wide configuration object.
//
// It holds the glyph-name tables, the registries of external text-encoding
// files (CID-to-Unicode files, Unicode maps, CMap and ToUnicode folders), the
// display-font registries that say which file on disk stands in for a font a
// PDF file names but does not embed, the list of installed fonts, the
// rasterizer switches and halftone-screen parameters, and the text-extraction
// options.
//
// Life cycle: the conversion run constructs it (which reads the configuration
// text, see config_parser.h), calls registerBaseFonts and the font-file
// setup, installs it with setGlobalSettings, and destroys it after the
// document. Engine code reads it through globalSettings().
//
// Every accessor takes the settings lock, except mapNameToCode and
// glyphNameToUnicode, which read tables that stop changing once the
// constructor returns. Lookups return copies, never pointers into the
// registries, so a later replacement cannot leave a caller dangling.
//
// Nothing here fails loudly: a missing file, a bad configuration line or an
// unknown keyword is skipped in silence. The only output is the
// "Can't find '%s' font." line of findDisplayCidFont.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <initializer_list>
#include <memory>
#include <mutex>
#include <optional>
#include <span>
#include <string_view>
#include <vector>

#include "config/cmap_table.h"
#include "config/code_to_unicode_map.h"
#include "config/display_font_entry.h"
#include "config/name_to_code_table.h"
#include "config/owning_string_map.h"
#include "config/resource_cache.h"
#include "config/unicode_encoding_map.h"
#include "util/byte_string.h"
#include "util/limits.h"

class InstalledFontList;
class ResourceFile;
namespace platform {
struct InstalledFontFace;
}

// Line ends written by the text-extraction device.
enum class TextEol { Unix = 0, Dos = 1, Mac = 2 };

// Halftone screen of the raster device; Unset lets the device choose.
enum class ScreenType { Unset = 0, Dispersed = 1, Clustered = 2, StochasticClustered = 3 };

class GlobalSettings {
public:
  // Reads configFileName when it is not empty and opens; otherwise the first
  // of $HOME/rc and <program folder>/rc that opens (the file-open layer
  // serves "rc" from the compiled-in resources whatever folder is asked for).
  // No configuration at all leaves the defaults.
  explicit GlobalSettings(const ByteString& configFileName);
  ~GlobalSettings();
  GlobalSettings(const GlobalSettings&) = delete;
  GlobalSettings& operator=(const GlobalSettings&) = delete;

  // ---- standard 14 fonts and installed fonts ----

  // Registers a display font for each standard-14 name that has none yet:
  // resourceDir/<Type 1 file> when it opens, else the row's TrueType file
  // among the installed fonts (matched by file name, case ignored). Then
  // builds the installed-font list from fontconfig.
  void registerBaseFonts(const ByteString& resourceDir);
  // For each Adobe CJK collection without a "displayCIDFont..." entry, the
  // first regular TrueType face that facesFor (fontconfig: faces covering a
  // language) offers for the collection's language, so composite fonts that
  // are not embedded still draw. facesFor is a parameter for tests.
  void registerCollectionFonts(
      const std::function<std::vector<platform::InstalledFontFace>(const std::string&)>& facesFor);
  // The same with the system spelled out, for tests and callers with their
  // own folders: fontsFolder (empty: none) is searched for the TrueType file
  // before installedFaces, and installedFaces become the installed-font list.
  void registerBaseFonts(const ByteString& resourceDir, const ByteString& fontsFolder,
                         const std::vector<platform::InstalledFontFace>& installedFaces);

  // Installed-font work (fontconfig, font-file setup) that can wait until a
  // lookup needs it: setup runs once, on the first findDisplayFont of a name
  // not registered yet or the first findDisplayCidFont, on whichever thread
  // asks (the others wait). A run that draws only embedded and standard-14
  // fonts never pays for it. Call before the settings are shared; setup must
  // not call findDisplayFont or findDisplayCidFont.
  void deferInstalledFontSetup(std::function<void(GlobalSettings&)> setup);

  // ---- glyph names (no lock) ----

  // Code of name in the built-in Mac Roman encoding; 0 if absent.
  int mapNameToCode(std::string_view name) const;
  // Unicode value of a glyph name (Adobe Glyph List plus "nameToUnicode"
  // files); 0 if absent.
  int glyphNameToUnicode(std::string_view name) const;

  // ---- external text-encoding files ----
  // The open* operations return a file of the file-open layer (close it with
  // closeResourceFile) or null.

  ResourceFile* openUnicodeMapFile(const ByteString& encodingName);
  // Tries <dir>/<cMapName> for each folder registered for collection, in
  // registration order.
  ResourceFile* openCMapFile(const ByteString& collection, const ByteString& cMapName);
  // Tries <dir>/<name> for each "toUnicodeDir" folder in order.
  ResourceFile* openToUnicodeFile(const ByteString& name);
  // The CID-to-Unicode file registered for a character collection.
  std::optional<ByteString> cidToUnicodeFile(const ByteString& collection);
  // The Unicode-to-Unicode file of the first registered font-name fragment,
  // in registry order, that occurs anywhere in fontName.
  std::optional<ByteString> unicodeToUnicodeFile(const ByteString& fontName);

  // ---- parsed text-encoding resources ----
  // Each returns a reference of the caller's own (null when the resource
  // cannot be had), served from a four-entry most-recently-used cache with
  // a lock of its own.

  // The CMap (collection, cMapName), from the "cMapDir" folders; the
  // Identity CMaps need no file.
  SharedRef<CMapTable> cMapFor(const ByteString& collection, const ByteString& cMapName);
  // The CID-to-Unicode map of a character collection ("cidToUnicode").
  SharedRef<CodeToUnicodeMap> cidToUnicodeFor(const ByteString& collection);
  // The Unicode-to-Unicode map registered for a fragment of fontName.
  SharedRef<CodeToUnicodeMap> unicodeToUnicodeFor(const ByteString& fontName);
  // The Unicode map of an output encoding: the resident built-in ones
  // ("Latin1", "ASCII7", "Symbol", "ZapfDingbats", "UTF-8", "UCS-2") first,
  // then a "unicodeMap" file.
  SharedRef<UnicodeEncodingMap> unicodeMapFor(const ByteString& encodingName);

  // ---- display fonts ----

  // The display font registered under name; else, when the installed-font
  // list exists, the installed face found by style-stripped name
  // ("Arial,BoldItalic" -> Arial bold italic; "TimesNewRomanPS-BoldMT" ->
  // Times New Roman bold), else an installed stand-in family
  // (metric_substitutes.h: "Calibri" -> Carlito, "Verdana" -> DejaVu Sans).
  std::optional<DisplayFontEntry> findDisplayFont(const ByteString& name);
  // For composite fonts that are not embedded: with every "-" of name read as
  // " ", the font registered under that name, else the one registered for
  // the collection; else prints "Can't find '<name>' font." on stdout and
  // returns the font named "defaultwinfont", else "Arial", else none.
  // reportKey (when not null) names the font object asking: the line is
  // reported once per key in a run's page-ordered report (message_capture.h).
  std::optional<DisplayFontEntry> findDisplayCidFont(const ByteString& name,
                                                     const ByteString& collection,
                                                     const char* reportKey = nullptr);
  // The first <fontDir>/<baseName><extension> that opens, trying the
  // extensions in order within each "fontDir" folder in order.
  std::optional<ByteString> searchFontDirs(const ByteString& baseName,
                                           std::span<const char* const> extensions);
  std::optional<ByteString> searchFontDirs(const ByteString& baseName,
                                           std::initializer_list<const char*> extensions);

  // Replaces any display font of the same name.
  void addDisplayFont(DisplayFontEntry entry);
  // The registry of fonts for composite fonts by name, filled by the
  // font-file setup: add replaces any entry of the same name.
  void addCidFontByName(DisplayFontEntry entry);
  bool hasCidFontByName(const ByteString& name);
  void clearCidFontsByName();

  // ---- text extraction ----

  ByteString textEncodingName();
  TextEol textEol();
  bool textPageBreaks();
  bool textKeepTinyChars();

  // ---- rasterizer ----

  bool enableT1lib();
  bool enableFreeType();
  bool antialias();
  bool vectorAntialias();
  bool strokeAdjust();
  ScreenType screenType();
  int screenSize();       // -1: device default
  int screenDotRadius();  // -1: device default
  double screenGamma();
  double screenBlackThreshold();
  double screenWhiteThreshold();

  // ---- glyph-name handling and debugging ----

  bool mapNumericCharNames();
  bool mapUnknownCharNames();
  bool printCommands();
  bool errQuiet();  // kept from the configuration; nothing acts on it

  // ---- per-page limits ----

  // Work units one page render may spend, in millions ("pageWorkLimit"),
  // and megabytes of bitmaps it may hold ("pageMemoryLimit"); 0 means no
  // limit. See util/work_budget.h.
  int pageWorkLimit();
  int pageMemoryLimit();

  // Each takes exactly "yes" (true) or "no" (false); any other text returns
  // false and leaves the setting unchanged.
  bool setEnableT1lib(std::string_view text);
  bool setEnableFreeType(std::string_view text);
  bool setAntialias(std::string_view text);
  bool setVectorAntialias(std::string_view text);

private:
  friend class ConfigParser;

  // Registers the CMap folder and CID-to-Unicode files of the Resource
  // folder for the Adobe collections (before the configuration is read).
  void registerBundledEncodingFiles();
  static bool parseYesNo(std::string_view text, bool* value);
  bool setFlag(bool* flag, std::string_view text);
  std::optional<DisplayFontEntry> findInstalledFont(const ByteString& name) const;

  // Runs the deferred installed-font setup, once.
  void runDeferredFontSetup();
  std::function<void(GlobalSettings&)> deferredFontSetup_;  // set before sharing
  std::once_flag deferredFontSetupOnce_;

  // The caches lock themselves; they are not guarded by mutex_.
  ResourceCache<CMapTable> cMapCache_;
  ResourceCache<CodeToUnicodeMap> cidToUnicodeCache_;
  ResourceCache<CodeToUnicodeMap> unicodeToUnicodeCache_;
  ResourceCache<UnicodeEncodingMap> unicodeMapCache_;
  std::vector<SharedRef<UnicodeEncodingMap>> residentUnicodeMaps_;  // made once, never changed

  mutable std::mutex mutex_;  // guards everything below

  NameToCodeTable nameToCode_;
  NameToCodeTable nameToUnicode_;
  OwningStringMap<ByteString> cidToUnicodeFiles_;      // collection -> file
  OwningStringMap<ByteString> unicodeToUnicodeFiles_;  // name fragment -> file
  OwningStringMap<ByteString> unicodeMapFiles_;        // encoding -> file
  OwningStringMap<std::vector<ByteString>> cMapDirs_;  // collection -> folders
  std::vector<ByteString> toUnicodeDirs_;
  OwningStringMap<DisplayFontEntry> displayFonts_;
  std::unique_ptr<InstalledFontList> installedFonts_;     // null until registerBaseFonts
  OwningStringMap<DisplayFontEntry> cidFontsByCollection_;
  OwningStringMap<DisplayFontEntry> cidFontsByName_;
  ByteString textEncoding_{"Latin1"};
  TextEol textEol_ = TextEol::Dos;
  bool textPageBreaks_ = true;
  bool textKeepTinyChars_ = false;
  std::vector<ByteString> fontDirs_;
  bool enableT1lib_ = true;
  bool enableFreeType_ = true;
  bool antialias_ = true;
  bool vectorAntialias_ = true;
  bool strokeAdjust_ = true;
  ScreenType screenType_ = ScreenType::Unset;
  int screenSize_ = -1;
  int screenDotRadius_ = -1;
  double screenGamma_ = 1.0;
  double screenBlackThreshold_ = 0.0;
  double screenWhiteThreshold_ = 1.0;
  bool mapNumericCharNames_ = true;
  bool mapUnknownCharNames_ = false;
  bool printCommands_ = false;
  bool errQuiet_ = false;
  int pageWorkLimit_ = limits::kDefaultPageWorkMillions;
  int pageMemoryLimit_ = limits::kDefaultPageMemoryMegabytes;
};

// The process-wide settings: the run installs its object after setting it up
// and installs null before destroying it. Null when none is installed;
// callers then behave as with default settings and no display fonts.
GlobalSettings* globalSettings();
void setGlobalSettings(GlobalSettings* settings);
