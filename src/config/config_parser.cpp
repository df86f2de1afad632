/*
 * Reads configuration text into a GlobalSettings object, one line at a time. parseFile hands each
 * line from readLine to parseLine, which splits it with tokenize and dispatches on the first
 * token: flags, file registries and display fonts go through tables of member pointers, everything
 * else through a chain of keyword tests. include recurses through parseFileNamed at depth + 1, and
 * nameToUnicode reads a separate two-column file. Lines with the wrong argument count or a value
 * that does not parse leave the settings unchanged.
 */
#include "config/config_parser.h"

#include <charconv>
#include <cstring>
#include <memory>
#include <system_error>

#include "config/global_settings.h"
#include "util/file_helpers.h"
#include "util/hex_digits.h"
#include "util/limits.h"
#include "util/resource_file.h"

namespace {

constexpr int kConfigLineSize = 512;       // 511 bytes a line, as readLine counts
constexpr int kNameToUnicodeLineSize = 256;

bool isConfigSpace(char c) {
  // Besides blank, tab and line ends, form feed and vertical tab also separate tokens.
  return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v';
}

bool isDigit(char c) { return c >= '0' && c <= '9'; }

// The value of the hex digits text starts with (1 to 8 of them).
std::optional<int> leadingHex(std::string_view text) {
  // E.g. "0041" gives 0x41 and "12zz" gives 0x12; a ninth digit gives nullopt, as does having no
  // digit.
  uint32_t value = 0;
  size_t digits = 0;
  for (char c : text) {
    int d = hexDigitValue(c);
    if (d < 0) break;
    if (++digits > 8) return std::nullopt;
    value = value << 4 | static_cast<uint32_t>(d);
  }
  if (digits == 0) return std::nullopt;
  return static_cast<int>(value);
}

ByteString toByteString(std::string_view text) {
  return ByteString(text.data(), static_cast<int32_t>(text.size()));
}

// Binds a keyword to a bool member of GlobalSettings, set through s.*field, so one loop serves
// every flag.
struct FlagKeyword {
  const char* keyword;
  bool GlobalSettings::*field;
};

// Binds a keyword to a name-to-file registry of GlobalSettings.
struct FileKeyword {
  const char* keyword;
  OwningStringMap<ByteString> GlobalSettings::*registry;
};

// Binds a keyword to a display-font registry and the kind its entries get.
struct FontKeyword {
  const char* keyword;
  OwningStringMap<DisplayFontEntry> GlobalSettings::*registry;
  DisplayFontKind kind;
};

}  // namespace

// The keyword tables need GlobalSettings' private members, which only this
// class may name; they live in a function of it.
void ConfigParser::parseLine(std::string_view line, int depth) {
  // Function-local statics: each table is built on the first call.
  static const FlagKeyword kFlags[] = {
      {"textPageBreaks", &GlobalSettings::textPageBreaks_},
      {"textKeepTinyChars", &GlobalSettings::textKeepTinyChars_},
      {"enableT1lib", &GlobalSettings::enableT1lib_},
      {"enableFreeType", &GlobalSettings::enableFreeType_},
      {"antialias", &GlobalSettings::antialias_},
      {"vectorAntialias", &GlobalSettings::vectorAntialias_},
      {"strokeAdjust", &GlobalSettings::strokeAdjust_},
      {"mapNumericCharNames", &GlobalSettings::mapNumericCharNames_},
      {"mapUnknownCharNames", &GlobalSettings::mapUnknownCharNames_},
      {"printCommands", &GlobalSettings::printCommands_},
      {"errQuiet", &GlobalSettings::errQuiet_},
  };
  static const FileKeyword kFiles[] = {
      {"cidToUnicode", &GlobalSettings::cidToUnicodeFiles_},
      {"unicodeToUnicode", &GlobalSettings::unicodeToUnicodeFiles_},
      {"unicodeMap", &GlobalSettings::unicodeMapFiles_},
  };
  // The T1 and TT forms of a keyword share a registry and differ only in kind.
  static const FontKeyword kFonts[] = {
      {"displayFontT1", &GlobalSettings::displayFonts_, DisplayFontKind::Type1},
      {"displayFontTT", &GlobalSettings::displayFonts_, DisplayFontKind::TrueType},
      {"displayNamedCIDFontT1", &GlobalSettings::cidFontsByName_, DisplayFontKind::Type1},
      {"displayNamedCIDFontTT", &GlobalSettings::cidFontsByName_, DisplayFontKind::TrueType},
      {"displayCIDFontT1", &GlobalSettings::cidFontsByCollection_, DisplayFontKind::Type1},
      {"displayCIDFontTT", &GlobalSettings::cidFontsByCollection_, DisplayFontKind::TrueType},
  };

  std::vector<ByteString> tokens = tokenize(line);
  // Tokens come unquoted, so a quoted "#x" first token also marks a comment.
  if (tokens.empty() || tokens[0].view().starts_with('#')) return;
  const std::string_view keyword = tokens[0].view();
  const size_t args = tokens.size() - 1;
  GlobalSettings& s = settings_;

  // The first table match decides: a wrong argument count or a value parseYesNo rejects leaves the
  // flag as it was.
  for (const FlagKeyword& k : kFlags) {
    if (keyword != k.keyword) continue;
    bool value;
    if (args == 1 && GlobalSettings::parseYesNo(tokens[1].view(), &value)) s.*k.field = value;
    return;
  }
  for (const FileKeyword& k : kFiles) {
    if (keyword != k.keyword) continue;
    // Keyed by the first argument, with the second stored as the file name.
    if (args == 2) (s.*k.registry).set(tokens[1], std::make_unique<ByteString>(tokens[2]));
    return;
  }
  for (const FontKeyword& k : kFonts) {
    if (keyword != k.keyword) continue;
    if (args == 2) {
      // The entry is keyed by its own name, the first argument.
      auto entry = std::make_unique<DisplayFontEntry>();
      entry->name = tokens[1];
      entry->kind = k.kind;
      entry->file = tokens[2];
      (s.*k.registry).set(tokens[1], std::move(entry));
    }
    return;
  }

  if (keyword == "include") {
    // A file that includes itself, directly or through others, stops here.
    if (args == 1 && depth < limits::kMaxConfigIncludeDepth) {
      // "~/" names the user's home folder, so that a built-in configuration
      // can read a file of the user's own; a missing file is skipped.
      ByteString name = tokens[1];
      // E.g. "~/x.cfg" becomes the home folder joined with "x.cfg".
      if (name.view().substr(0, 2) == "~/") {
        ByteString home = homeDirectory();
        joinPath(home, std::string(name.view().substr(2)).c_str());
        name = home;
      }
      parseFileNamed(name.chars(), depth + 1);
    }
  } else if (keyword == "nameToUnicode") {
    if (args == 1) readNameToUnicodeFile(tokens[1]);
  } else if (keyword == "cMapDir") {
    if (args == 2) {
      // Directories per collection: the list is made on first use and later lines append to it,
      // keeping their order.
      std::vector<ByteString>* dirs = s.cMapDirs_.find(tokens[1]);
      if (!dirs) {
        auto fresh = std::make_unique<std::vector<ByteString>>();
        dirs = fresh.get();
        s.cMapDirs_.set(tokens[1], std::move(fresh));
      }
      dirs->push_back(tokens[2]);
    }
  } else if (keyword == "toUnicodeDir") {
    // Each line appends another directory; earlier ones stay.
    if (args == 1) s.toUnicodeDirs_.push_back(tokens[1]);
  } else if (keyword == "fontDir") {
    if (args == 1) s.fontDirs_.push_back(tokens[1]);
  } else if (keyword == "textEncoding") {
    if (args == 1) s.textEncoding_ = tokens[1];
  } else if (keyword == "textEOL") {
    if (args != 1) return;
    // Other values leave the setting unchanged.
    if (tokens[1] == "unix") {
      s.textEol_ = TextEol::Unix;
    } else if (tokens[1] == "dos") {
      s.textEol_ = TextEol::Dos;
    } else if (tokens[1] == "mac") {
      s.textEol_ = TextEol::Mac;
    }
  } else if (keyword == "screenType") {
    if (args != 1) return;
    if (tokens[1] == "dispersed") {
      s.screenType_ = ScreenType::Dispersed;
    } else if (tokens[1] == "clustered") {
      s.screenType_ = ScreenType::Clustered;
    } else if (tokens[1] == "stochasticClustered") {
      s.screenType_ = ScreenType::StochasticClustered;
    }
  } else if (keyword == "screenSize" || keyword == "screenDotRadius") {
    std::optional<int> value;
    if (args == 1) value = parseInteger(tokens[1].view());
    // The conditional picks which field is assigned.
    if (value) (keyword == "screenSize" ? s.screenSize_ : s.screenDotRadius_) = *value;
  } else if (keyword == "pageWorkLimit" || keyword == "pageMemoryLimit") {
    // Millions of work units / megabytes; 0 turns the limit off.
    std::optional<int> value;
    if (args == 1) value = parseInteger(tokens[1].view());
    // Missing, malformed and negative values are ignored.
    if (!value || *value < 0) return;
    (keyword == "pageWorkLimit" ? s.pageWorkLimit_ : s.pageMemoryLimit_) = *value;
  } else if (keyword == "screenGamma" || keyword == "screenBlackThreshold" ||
             keyword == "screenWhiteThreshold") {
    std::optional<double> value;
    if (args == 1) value = parseNumber(tokens[1].view());
    if (!value) return;
    if (keyword == "screenGamma") {
      s.screenGamma_ = *value;
    } else if (keyword == "screenBlackThreshold") {
      s.screenBlackThreshold_ = *value;
    } else {
      s.screenWhiteThreshold_ = *value;
    }
  }
  // Anything else, the PostScript and viewer keywords included, is dropped.
}

// Every line of one file is parsed at the same include depth.
void ConfigParser::parseFile(ResourceFile* file, int depth) {
  char buffer[kConfigLineSize];
  while (readLine(buffer, kConfigLineSize, file)) parseLine(buffer, depth);
}

bool ConfigParser::parseFileNamed(const char* fileName, int depth) {
  // False only when the file does not open.
  ResourceFile* file = openResourceFile(fileName, "r");
  if (!file) return false;
  parseFile(file, depth);
  closeResourceFile(file);
  return true;
}

void ConfigParser::readNameToUnicodeFile(const ByteString& fileName) {
  ResourceFile* file = openResourceFile(fileName.chars(), "r");
  if (!file) return;
  char buffer[kNameToUnicodeLineSize];
  while (readLine(buffer, kNameToUnicodeLineSize, file)) {
    const char* separators = " \t\r\n";
    char* save = nullptr;
    // Columns are the hex code, then the name; e.g. "0041 A" maps A to 0x41. Later columns are
    // ignored.
    const char* code = strtok_r(buffer, separators, &save);
    const char* name = code ? strtok_r(nullptr, separators, &save) : nullptr;
    if (!name) continue;
    // A code that leadingHex rejects skips the line.
    if (std::optional<int> value = leadingHex(code)) settings_.nameToUnicode_.add(name, *value);
  }
  closeResourceFile(file);
}

std::vector<ByteString> ConfigParser::tokenize(std::string_view line) {
  while (!line.empty() && (line.back() == '\n' || line.back() == '\r')) line.remove_suffix(1);
  std::vector<ByteString> tokens;
  size_t i = 0;
  const size_t n = line.size();
  // Each pass skips separators, then reads one quoted or bare token.
  while (true) {
    while (i < n && isConfigSpace(line[i])) ++i;
    if (i >= n) break;
    const char c = line[i];
    // A quoted token runs to the next quote of the same kind, or to the line end if unclosed; e.g.
    // "'a b' c" gives "a b" and "c".
    if (c == '"' || c == '\'') {
      size_t close = line.find(c, i + 1);
      if (close == std::string_view::npos) close = n;
      tokens.push_back(toByteString(line.substr(i + 1, close - i - 1)));
      // For an unclosed quote close is n, so i passes n and the loop ends.
      i = close + 1;
    } else {
      size_t end = i;
      while (end < n && !isConfigSpace(line[end])) ++end;
      tokens.push_back(toByteString(line.substr(i, end - i)));
      i = end;
    }
  }
  return tokens;
}

std::optional<int> ConfigParser::parseInteger(std::string_view text) {
  // Allows an optional leading minus; "-" alone or empty text is rejected.
  size_t start = !text.empty() && text[0] == '-' ? 1 : 0;
  if (start == text.size()) return std::nullopt;
  for (size_t i = start; i < text.size(); ++i) {
    // Rejects "+5", " 5" and "1.0" before from_chars sees them.
    if (!isDigit(text[i])) return std::nullopt;
  }
  int value = 0;
  auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
  // Values outside int, e.g. "99999999999", fail here.
  if (ec != std::errc() || end != text.data() + text.size()) return std::nullopt;
  return value;
}

std::optional<double> ConfigParser::parseNumber(std::string_view text) {
  size_t start = !text.empty() && text[0] == '-' ? 1 : 0;
  bool digit = false;
  // Only digits and dots may follow an optional minus: "1e5" and "+1" fail.
  for (size_t i = start; i < text.size(); ++i) {
    if (isDigit(text[i])) {
      digit = true;
    } else if (text[i] != '.') {
      return std::nullopt;
    }
  }
  if (!digit) return std::nullopt;
  double value = 0.0;
  // from_chars reads the leading number ("1.5" of "1.5.2") without looking
  // at the locale; text with no number in front ("..5") reads as 0.
  auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value,
                                   std::chars_format::fixed);
  // A value too large is rejected rather than clamped.
  if (ec == std::errc::result_out_of_range) return std::nullopt;
  if (ec != std::errc()) return 0.0;
  return value;
}
