// GlobalSettings construction: the configuration keywords, include nesting,
// the configuration search, name tables and the registries of text-encoding
// files.
#include "config/global_settings.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <functional>
#include <string>

#include "temp_folder.h"
#include "util/limits.h"
#include "util/resource_file.h"

namespace {

// The whole content of an open file of the file-open layer; closes it.
std::string slurp(ResourceFile* file) {
  std::string text;
  if (!file) return "<none>";
  char buffer[256];
  size_t n;
  while ((n = readResourceFile(buffer, 1, sizeof(buffer), file)) > 0) text.append(buffer, n);
  // The file is closed here, so a caller must not use the handle it passed in after slurp returns.
  closeResourceFile(file);
  return text;
}

class GlobalSettingsConfigTest : public ::testing::Test {
protected:
  // Settings read from a configuration file holding text.
  std::unique_ptr<GlobalSettings> settingsFrom(const std::string& text) {
    // The counter gives every call its own file name, config1, config2 and so on. Settings built
    // within one test therefore never read a file that a later call overwrote.
    std::string file = temp_.write("config" + std::to_string(++files_), text);
    return std::make_unique<GlobalSettings>(ByteString(file.c_str()));
  }

  TempFolder temp_;
  int files_ = 0;
};

TEST_F(GlobalSettingsConfigTest, DefaultsWithAnEmptyConfiguration) {
  auto s = settingsFrom("");
  EXPECT_EQ(s->textEncodingName(), "Latin1");
  EXPECT_EQ(s->textEol(), TextEol::Dos);
  EXPECT_TRUE(s->textPageBreaks());
  EXPECT_FALSE(s->textKeepTinyChars());
  EXPECT_TRUE(s->enableT1lib());
  EXPECT_TRUE(s->enableFreeType());
  EXPECT_TRUE(s->antialias());
  EXPECT_TRUE(s->vectorAntialias());
  EXPECT_TRUE(s->strokeAdjust());
  EXPECT_EQ(s->screenType(), ScreenType::Unset);
  EXPECT_EQ(s->screenSize(), -1);
  EXPECT_EQ(s->screenDotRadius(), -1);
  EXPECT_EQ(s->screenGamma(), 1.0);
  EXPECT_EQ(s->screenBlackThreshold(), 0.0);
  EXPECT_EQ(s->screenWhiteThreshold(), 1.0);
  EXPECT_TRUE(s->mapNumericCharNames());
  EXPECT_FALSE(s->mapUnknownCharNames());
  EXPECT_FALSE(s->printCommands());
  EXPECT_FALSE(s->errQuiet());
  EXPECT_FALSE(s->findDisplayFont("Helvetica"));
  // With no fontDir lines there is no folder to search, so even an empty extension finds nothing.
  EXPECT_FALSE(s->searchFontDirs("x", {""}));
}

// Each keyword with a good value, and the lines that must leave it alone.
TEST_F(GlobalSettingsConfigTest, ValueKeywords) {
  using Check = std::function<void(GlobalSettings&)>;
  struct Case {
    std::string config;
    Check check;
  };
  // The later line wins: "textEOL unix" followed by "textEOL dos" leaves Dos. A bad value is
  // ignored, as with "UNIX", "Dispersed", "12a", "1,5" or "1e-1". A missing argument or an extra
  // one ignores the whole line, which is why "antialias no yes" and "screenDotRadius 2 3" leave
  // the defaults. In the long-line cases, "#" plus 510 x's fills 511 bytes, so "printCommands yes"
  // starts the next chunk and applies. With 509 x's the "p" lands in the first chunk and
  // "rintCommands" is an unknown keyword.
  const Case cases[] = {
      {"textEncoding UTF-8", [](auto& s) { EXPECT_EQ(s.textEncodingName(), "UTF-8"); }},
      {"textEncoding", [](auto& s) { EXPECT_EQ(s.textEncodingName(), "Latin1"); }},
      {"textEOL unix", [](auto& s) { EXPECT_EQ(s.textEol(), TextEol::Unix); }},
      {"textEOL mac", [](auto& s) { EXPECT_EQ(s.textEol(), TextEol::Mac); }},
      {"textEOL unix\ntextEOL dos", [](auto& s) { EXPECT_EQ(s.textEol(), TextEol::Dos); }},
      {"textEOL UNIX", [](auto& s) { EXPECT_EQ(s.textEol(), TextEol::Dos); }},
      {"textPageBreaks no", [](auto& s) { EXPECT_FALSE(s.textPageBreaks()); }},
      {"textKeepTinyChars yes", [](auto& s) { EXPECT_TRUE(s.textKeepTinyChars()); }},
      {"enableT1lib no", [](auto& s) { EXPECT_FALSE(s.enableT1lib()); }},
      {"enableT1lib YES\nenableFreeType No", [](auto& s) {
         // "YES" is not the exact lowercase word, so the line is ignored and the default of true
         // remains.
         EXPECT_TRUE(s.enableT1lib());
         // "No" is refused in the same way, so FreeType stays enabled even though the line asks to
         // turn it off.
         EXPECT_TRUE(s.enableFreeType());
       }},
      {"enableFreeType no", [](auto& s) { EXPECT_FALSE(s.enableFreeType()); }},
      {"antialias no", [](auto& s) { EXPECT_FALSE(s.antialias()); }},
      {"antialias no yes", [](auto& s) { EXPECT_TRUE(s.antialias()); }},
      {"antialias", [](auto& s) { EXPECT_TRUE(s.antialias()); }},
      {"vectorAntialias no", [](auto& s) { EXPECT_FALSE(s.vectorAntialias()); }},
      {"strokeAdjust no", [](auto& s) { EXPECT_FALSE(s.strokeAdjust()); }},
      {"mapNumericCharNames no", [](auto& s) { EXPECT_FALSE(s.mapNumericCharNames()); }},
      {"mapUnknownCharNames yes", [](auto& s) { EXPECT_TRUE(s.mapUnknownCharNames()); }},
      {"printCommands yes", [](auto& s) { EXPECT_TRUE(s.printCommands()); }},
      {"errQuiet yes", [](auto& s) { EXPECT_TRUE(s.errQuiet()); }},
      {"screenType dispersed", [](auto& s) { EXPECT_EQ(s.screenType(), ScreenType::Dispersed); }},
      {"screenType clustered", [](auto& s) { EXPECT_EQ(s.screenType(), ScreenType::Clustered); }},
      {"screenType stochasticClustered",
       [](auto& s) { EXPECT_EQ(s.screenType(), ScreenType::StochasticClustered); }},
      {"screenType Dispersed", [](auto& s) { EXPECT_EQ(s.screenType(), ScreenType::Unset); }},
      {"screenSize 12", [](auto& s) { EXPECT_EQ(s.screenSize(), 12); }},
      {"screenSize 12a", [](auto& s) { EXPECT_EQ(s.screenSize(), -1); }},
      {"screenSize 99999999999", [](auto& s) { EXPECT_EQ(s.screenSize(), -1); }},
      {"screenDotRadius -3", [](auto& s) { EXPECT_EQ(s.screenDotRadius(), -3); }},
      {"screenDotRadius 2 3", [](auto& s) { EXPECT_EQ(s.screenDotRadius(), -1); }},
      {"screenGamma 1.5", [](auto& s) { EXPECT_EQ(s.screenGamma(), 1.5); }},
      {"screenGamma 1,5", [](auto& s) { EXPECT_EQ(s.screenGamma(), 1.0); }},
      {"screenBlackThreshold 0.25", [](auto& s) { EXPECT_EQ(s.screenBlackThreshold(), 0.25); }},
      {"screenWhiteThreshold .75", [](auto& s) { EXPECT_EQ(s.screenWhiteThreshold(), 0.75); }},
      {"screenWhiteThreshold 1e-1", [](auto& s) { EXPECT_EQ(s.screenWhiteThreshold(), 1.0); }},
      // Keywords are exact; comments, unknown and other programs' keywords
      // change nothing.
      {"PrintCommands yes", [](auto& s) { EXPECT_FALSE(s.printCommands()); }},
      {"#printCommands yes", [](auto& s) { EXPECT_FALSE(s.printCommands()); }},
      {"psLevel level3\nbind ctrl-q any quit\nunknownKeyword yes\nprintCommands yes",
       [](auto& s) { EXPECT_TRUE(s.printCommands()); }},
      // Quoted arguments and Windows line ends.
      {"textEncoding 'UCS-2'\r\nprintCommands \"yes\"\r\n", [](auto& s) {
         // Quotes are stripped from the values and the "\r" before each newline counts as
         // whitespace, so both lines apply.
         EXPECT_EQ(s.textEncodingName(), "UCS-2");
         EXPECT_TRUE(s.printCommands());
       }},
      // A line is read 511 bytes at a time: the rest of a longer line is read
      // as a line of its own.
      {"#" + std::string(510, 'x') + "printCommands yes",
       [](auto& s) { EXPECT_TRUE(s.printCommands()); }},
      {"#" + std::string(509, 'x') + "printCommands yes",
       [](auto& s) { EXPECT_FALSE(s.printCommands()); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.config);
    // Each case gets fresh settings from its own file, so a value set by one case cannot leak into
    // the next case's check.
    auto settings = settingsFrom(c.config);
    c.check(*settings);
  }
}

// The included lines apply where the include stands. screenSize 4 is overridden by the inner
// file's 8, the line after the include still applies, and a bare "include" with no path is
// ignored.
TEST_F(GlobalSettingsConfigTest, IncludeReadsTheFileInPlace) {
  std::string inner = temp_.write("inner", "printCommands yes\nscreenSize 8\n");
  auto s = settingsFrom("screenSize 4\ninclude " + inner + "\nscreenDotRadius 5\ninclude\n");
  EXPECT_TRUE(s->printCommands());
  EXPECT_EQ(s->screenSize(), 8);
  EXPECT_EQ(s->screenDotRadius(), 5);
}

TEST_F(GlobalSettingsConfigTest, IncludeNestingIsBounded) {
  // chainN includes chainN+1; each link sets screenSize to its depth.
  const int links = limits::kMaxConfigIncludeDepth + 4;
  // Each link's path is known before that file exists, because temp_.at only builds a name.
  // Writing the files from the last link to the first is therefore not needed for correctness.
  for (int depth = links; depth >= 1; --depth) {
    std::string text = "screenSize " + std::to_string(depth) + "\n";
    if (depth < links) text += "include " + temp_.at("chain" + std::to_string(depth + 1)) + "\n";
    temp_.write("chain" + std::to_string(depth), text);
  }
  auto s = settingsFrom("include " + temp_.at("chain1"));
  // The configuration includes chain1, so chain k is read at include depth k. The deepest link
  // that is read sets screenSize to the bound, and the four extra links show that reading stops
  // there instead of at the end of the chain.
  EXPECT_EQ(s->screenSize(), limits::kMaxConfigIncludeDepth);

  // A file that includes itself ends too, its lines applied.
  std::string self = temp_.at("self");
  temp_.write("self", "include " + self + "\nscreenDotRadius 7\n");
  auto t = settingsFrom("include " + self);
  // The self-include recurses until it hits the depth bound, and then each level applies its
  // "screenDotRadius 7" line as it unwinds.
  EXPECT_EQ(t->screenDotRadius(), 7);
}

TEST_F(GlobalSettingsConfigTest, ConfigurationSearchOrder) {
  // HOME is saved here and restored at the end. All the checks in between are EXPECT rather than
  // ASSERT, so a failing check still reaches the restore.
  const char* oldHome = getenv("HOME");
  std::string savedHome = oldHome ? oldHome : "";
  temp_.makeDir("home");
  setenv("HOME", temp_.at("home").c_str(), 1);

  // No home configuration: a missing named file leaves the defaults.
  EXPECT_FALSE(GlobalSettings(ByteString(temp_.at("missing").c_str())).printCommands());
  // From this line on, the home folder holds an rc file, so every later construction can fall back
  // to it.
  temp_.write("home/rc", "printCommands yes\n");
  // The named file wins when it opens; otherwise $HOME/rc is read.
  EXPECT_FALSE(GlobalSettings(ByteString(temp_.write("named", "").c_str())).printCommands());
  // The named file cannot be opened, so the search moves on to $HOME/rc, which sets printCommands
  // to yes.
  EXPECT_TRUE(GlobalSettings(ByteString(temp_.at("missing").c_str())).printCommands());
  // An empty name skips straight to the home configuration.
  EXPECT_TRUE(GlobalSettings(ByteString()).printCommands());

  if (oldHome) {
    setenv("HOME", savedHome.c_str(), 1);
  } else {
    unsetenv("HOME");
  }
}

TEST_F(GlobalSettingsConfigTest, BuiltInNameTables) {
  auto s = settingsFrom("");
  struct Case {
    const char* name;
    int macRoman;
    int unicode;
  };
  // In both tables, 0 means the name is unknown. "notequal" shows that the two tables are
  // separate: it has a Unicode value but no macRoman code.
  const Case cases[] = {
      {"A", 0x41, 0x41},
      {"space", 0x20, 0x20},  // also at 0xCA: the lowest code is kept
      {"quotesingle", 0x27, 0x27},
      {"Adieresis", 0x80, 0xC4},
      {"currency", 0xDB, 0xA4},
      {"caron", 0xFF, 0x2C7},
      {"notequal", 0, 0x2260},  // a Mac OS symbol, not in the PDF encoding
      {"Euro", 0, 0x20AC},
      {"afii10017", 0, 0x410},
      {"!", 0, 0x21},
      {"0", 0, 0x30},
      {"~", 0, 0x7E},
      {"[", 0, 0},                // the one ASCII character left out
      {"dalethatafpatah", 0, 0},  // a sequence of two values in the glyph list
      {"", 0, 0},
      {"nosuchglyph", 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(s->mapNameToCode(c.name), c.macRoman);
    EXPECT_EQ(s->glyphNameToUnicode(c.name), c.unicode);
  }
}

TEST_F(GlobalSettingsConfigTest, NameToUnicodeFiles) {
  // Each line should hold a hex code and then a glyph name, and any tokens after the name are
  // ignored. A line whose code is not hex, a line with no name, and a line whose code has nine
  // digits are all skipped. Leading spaces and a "\r\n" line end are accepted.
  std::string file = temp_.write("greek.nameToUnicode",
                                 "0391 Alphagreek\n"
                                 "20ac\teuroalt  extra\n"
                                 "0042 A\n"
                                 "zz nothex\n"
                                 "0043\n"
                                 "123456789 toolong\n"
                                 "\n"
                                 "  03A9   Omegagreek\r\n");
  // The missing file and the three-token "nameToUnicode a b" line add nothing and do not stop the
  // lines that read fine.
  auto s = settingsFrom("nameToUnicode " + file + "\nnameToUnicode " + temp_.at("missing") +
                        "\nnameToUnicode a b\n");
  struct Case {
    const char* name;
    int unicode;
  };
  // "0042 A" overrides the built-in value 0x41 for "A". The built-in "B" keeps 0x42 because the
  // file never names it, and "extra", which is only a trailing token, maps to nothing.
  const Case cases[] = {
      {"Alphagreek", 0x391}, {"euroalt", 0x20AC}, {"A", 0x42},      {"nothex", 0},
      {"toolong", 0},        {"Omegagreek", 0x3A9}, {"extra", 0},   {"B", 0x42},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(s->glyphNameToUnicode(c.name), c.unicode);
  }
}

TEST_F(GlobalSettingsConfigTest, TextEncodingFileRegistries) {
  temp_.write("a/Adobe-Japan1/UniJIS-UCS2-H", "from a");
  temp_.write("b/Adobe-Japan1/UniJIS-UCS2-H", "from b");
  temp_.write("b/Adobe-Japan1/Only-B", "only b");
  temp_.write("tu1/Other", "tu1");
  temp_.write("tu2/Other", "tu2");
  temp_.write("tu2/Second", "second");
  std::string map = temp_.write("x.unicodeMap", "unicode map");
  // The two cMapDir folders for Adobe-Japan1 are both kept and searched in the order given, so a
  // CMap present in both comes from "a". The bare "cMapDir Adobe-GB1" line registers no folder.
  // For cidToUnicode the later line replaces the earlier one.
  auto s = settingsFrom("cMapDir Adobe-Japan1 " + temp_.at("a/Adobe-Japan1") +
                        "\ncMapDir Adobe-Japan1 " + temp_.at("b/Adobe-Japan1") +
                        "\ncMapDir Adobe-GB1\n"
                        "toUnicodeDir " + temp_.at("tu1") + "\ntoUnicodeDir " + temp_.at("tu2") +
                        "\nunicodeMap X " + map +
                        "\ncidToUnicode Adobe-Japan1 /first\ncidToUnicode Adobe-Japan1 /second"
                        "\ncidToUnicode Adobe-GB1\n"
                        "unicodeToUnicode Foo /foo.uu\n");

  EXPECT_EQ(slurp(s->openCMapFile("Adobe-Japan1", "UniJIS-UCS2-H")), "from a");
  EXPECT_EQ(slurp(s->openCMapFile("Adobe-Japan1", "Only-B")), "only b");
  EXPECT_EQ(slurp(s->openCMapFile("Adobe-Japan1", "Missing-H")), "<none>");
  // Folders are kept per collection, so a CMap that exists under Adobe-Japan1 is not found when
  // asked for under Adobe-GB1.
  EXPECT_EQ(slurp(s->openCMapFile("Adobe-GB1", "UniJIS-UCS2-H")), "<none>");
  EXPECT_EQ(slurp(s->openToUnicodeFile("Other")), "tu1");
  // toUnicodeDir folders are searched in order: "Other" comes from tu1, and "Second", which only
  // tu2 has, is still found.
  EXPECT_EQ(slurp(s->openToUnicodeFile("Second")), "second");
  EXPECT_EQ(slurp(s->openUnicodeMapFile("X")), "unicode map");
  EXPECT_EQ(slurp(s->openUnicodeMapFile("Y")), "<none>");
  EXPECT_EQ(s->cidToUnicodeFile("Adobe-Japan1"), ByteString("/second"));
  // A line without its file leaves the bundled table of the Resource folder.
  std::optional<ByteString> gb1 = s->cidToUnicodeFile("Adobe-GB1");
  ASSERT_TRUE(gb1);
  EXPECT_TRUE(std::string(gb1->chars()).ends_with("/Resource/cidToUnicode/Adobe-GB1.cidToUnicode"));
  EXPECT_FALSE(s->cidToUnicodeFile("Adobe-Nonesuch"));
  // A font name carrying a six-letter tag before "+" and a style suffix after the registered name
  // still finds "Foo". The shorter name "Fo" does not.
  EXPECT_EQ(s->unicodeToUnicodeFile("ABCDEF+FooBold"), ByteString("/foo.uu"));
  EXPECT_FALSE(s->unicodeToUnicodeFile("Fo"));
}

TEST_F(GlobalSettingsConfigTest, YesNoSetters) {
  struct Case {
    const char* text;
    bool accepted;
    bool value;
  };
  // Only the exact words "no" and "yes" are accepted. Anything else, including an empty string or
  // a trailing space, returns false and leaves the value at its starting yes.
  const Case cases[] = {
      {"no", true, false}, {"yes", true, true}, {"YES", false, true},
      {"No", false, true}, {"", false, true},   {"yes ", false, true},
  };
  using Setter = bool (GlobalSettings::*)(std::string_view);
  using Getter = bool (GlobalSettings::*)();
  // Setter and getter are paired as member pointers so that the same six cases run against each of
  // the four switches.
  const std::pair<Setter, Getter> switches[] = {
      {&GlobalSettings::setEnableT1lib, &GlobalSettings::enableT1lib},
      {&GlobalSettings::setEnableFreeType, &GlobalSettings::enableFreeType},
      {&GlobalSettings::setAntialias, &GlobalSettings::antialias},
      {&GlobalSettings::setVectorAntialias, &GlobalSettings::vectorAntialias},
  };
  for (auto [set, get] : switches) {
    for (const Case& c : cases) {
      SCOPED_TRACE(c.text);
      // Fresh settings for each case ensure that a previous case's "no" cannot hide a setter that
      // ignored its input.
      auto s = settingsFrom("");  // every switch starts as yes
      EXPECT_EQ((s.get()->*set)(c.text), c.accepted);
      EXPECT_EQ((s.get()->*get)(), c.value);
    }
  }
}

}  // namespace
