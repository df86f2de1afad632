// ConfigParser: reads configuration text into a GlobalSettings while it is
// being constructed (so it writes the fields without taking the lock).
//
// The text is a sequence of keyword lines, read 511 bytes at a time at most
// (a longer line continues as the next one). A line splits into tokens at
// white space; a token starting with ' or " runs to the next identical quote
// (quotes dropped) or to the end of the line. Empty lines and lines whose
// first token starts with "#" are comments. The first token is the keyword,
// matched exactly; a line with an unknown keyword, the wrong number of
// arguments or a value out of range changes nothing.
//
// Keywords: include, nameToUnicode, cidToUnicode, unicodeToUnicode,
// unicodeMap, cMapDir, toUnicodeDir, displayFontT1, displayFontTT,
// displayNamedCIDFontT1, displayNamedCIDFontTT, displayCIDFontT1,
// displayCIDFontTT, textEncoding, textEOL (unix|dos|mac), fontDir,
// screenType (dispersed|clustered|stochasticClustered), screenSize,
// screenDotRadius (["-"] digits), screenGamma, screenBlackThreshold,
// screenWhiteThreshold (["-"] digits and "."), and the yes/no switches
// textPageBreaks, textKeepTinyChars, enableT1lib, enableFreeType, antialias,
// vectorAntialias, strokeAdjust, mapNumericCharNames, mapUnknownCharNames,
// printCommands, errQuiet. The PostScript and viewer keywords of other
// programs built on this configuration format (ps*, initialZoom, bind, ...)
// are accepted and dropped.
#pragma once

#include <optional>
#include <string_view>
#include <vector>

#include "util/byte_string.h"

class GlobalSettings;
class ResourceFile;

class ConfigParser {
public:
  explicit ConfigParser(GlobalSettings& settings) : settings_(settings) {}

  // Parses an open file of the file-open layer (the caller closes it).
  // depth counts the "include" levels above this file.
  void parseFile(ResourceFile* file, int depth = 0);
  // Opens fileName through the file-open layer and parses it; false when it
  // does not open.
  bool parseFileNamed(const char* fileName, int depth = 0);
  // One line (its line end, if any, is ignored).
  void parseLine(std::string_view line, int depth = 0);

  // The tokens of one line, as described above.
  static std::vector<ByteString> tokenize(std::string_view line);
  // ["-"] digits, fitting an int.
  static std::optional<int> parseInteger(std::string_view text);
  // ["-"] then digits and "." only, at least one digit; the value is that of
  // the leading decimal number ("1.5.2" reads as 1.5).
  static std::optional<double> parseNumber(std::string_view text);

private:
  void readNameToUnicodeFile(const ByteString& fileName);

  GlobalSettings& settings_;
};
