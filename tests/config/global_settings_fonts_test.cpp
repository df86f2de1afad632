// GlobalSettings font lookup: the standard 14 fonts, the installed-font list,
// display fonts for composite fonts and the font-folder search.
#include "config/global_settings.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/installed_fonts.h"
#include "temp_folder.h"

namespace {

// Builds an installed-face record for the tests. The style text is fixed at "any", and only the
// family, the bold and italic flags, the file, the face index and the format vary.
platform::InstalledFontFace face(const std::string& family, bool bold, bool italic,
                                 const std::string& file, int faceIndex = 0,
                                 platform::FontFormat format = platform::FontFormat::TrueType) {
  platform::InstalledFontFace f;
  f.family = family;
  f.style = "any";
  f.file = file;
  f.faceIndex = faceIndex;
  f.bold = bold;
  f.italic = italic;
  f.format = format;
  return f;
}

// Same helper as the configuration tests: each call writes a new numbered configuration file and
// builds settings from it.
class GlobalSettingsFontsTest : public ::testing::Test {
protected:
  std::unique_ptr<GlobalSettings> settingsFrom(const std::string& text) {
    std::string file = temp_.write("config" + std::to_string(++files_), text);
    return std::make_unique<GlobalSettings>(ByteString(file.c_str()));
  }

  TempFolder temp_;
  int files_ = 0;
};

TEST_F(GlobalSettingsFontsTest, BaseFontsPreferTheResourceFolder) {
  std::string pfb = temp_.write("Resource/n019003l.pfb", "%!PS-AdobeFont-1.0");
  std::string arial = temp_.write("Fonts/arial.ttf", "ttf");
  temp_.write("Fonts/cour.ttf", "ttf");
  temp_.makeDir("Resource/s050000l.pfb");  // a folder is no font file
  auto s = settingsFrom("");
  // The three arguments are the Type 1 resource folder, a folder of TrueType files and a list of
  // installed faces, which is empty here.
  s->registerBaseFonts(temp_.folder("Resource"), temp_.folder("Fonts"), {});

  auto helvetica = s->findDisplayFont("Helvetica");
  ASSERT_TRUE(helvetica);
  EXPECT_EQ(helvetica->kind, DisplayFontKind::Type1);
  // The .pfb file in the resource folder is chosen as Helvetica's Type 1 font, ahead of arial.ttf
  // in the fonts folder.
  EXPECT_EQ(helvetica->file.view(), pfb);
  auto courier = s->findDisplayFont("Courier");
  ASSERT_TRUE(courier);
  EXPECT_EQ(courier->kind, DisplayFontKind::TrueType);
  EXPECT_EQ(courier->file.view(), temp_.at("Fonts/cour.ttf"));
  EXPECT_FALSE(s->findDisplayFont("Symbol"));  // no TrueType stand-in
  // Neither a Type 1 file nor a TrueType file for Times is present, so the name stays
  // unregistered.
  EXPECT_FALSE(s->findDisplayFont("Times-Roman"));

  // Without the Type 1 file, arial.ttf stands in for Helvetica.
  auto t = settingsFrom("");
  t->registerBaseFonts(temp_.folder("Empty"), temp_.folder("Fonts"), {});
  auto substitute = t->findDisplayFont("Helvetica");
  ASSERT_TRUE(substitute);
  EXPECT_EQ(substitute->kind, DisplayFontKind::TrueType);
  EXPECT_EQ(substitute->file.view(), arial);
}

TEST_F(GlobalSettingsFontsTest, BaseFontsFromInstalledFacesAndConfiguration) {
  temp_.write("Resource/n021003l.pfb", "%!");
  std::string times = temp_.write("sys/msttcore/Times.TTF", "ttf");
  std::string collection = temp_.write("sys/more/TIMESBD.ttf", "ttf");
  auto s = settingsFrom("displayFontTT Helvetica /my/helvetica.ttf\n"
                        "displayFontT1 Courier-Bold /my/courbd.pfb\n");
  // The TrueType folder is empty here, so only the resource folder and the three installed faces
  // supply fonts. The "Ghost" face shows that matching goes by file name: its family plays no
  // part.
  s->registerBaseFonts(temp_.folder("Resource"), ByteString(),
                       {face("Times New Roman", false, false, times),
                        face("Times New Roman", true, false, collection, 2),
                        face("Ghost", false, false, temp_.at("sys/missing/timesi.ttf"))});

  // Configured display fonts are kept.
  auto helvetica = s->findDisplayFont("Helvetica");
  ASSERT_TRUE(helvetica);
  EXPECT_EQ(helvetica->file, "/my/helvetica.ttf");
  EXPECT_EQ(helvetica->kind, DisplayFontKind::TrueType);
  // The displayFontT1 line registers Courier-Bold as Type 1, and registration leaves that entry in
  // place.
  EXPECT_EQ(s->findDisplayFont("Courier-Bold")->kind, DisplayFontKind::Type1);
  // The Type 1 file still comes first.
  EXPECT_EQ(s->findDisplayFont("Times-Roman")->file.view(), temp_.at("Resource/n021003l.pfb"));
  // Installed faces are matched by file name, case ignored, with their face index.
  auto bold = s->findDisplayFont("Times-Bold");
  ASSERT_TRUE(bold);
  EXPECT_EQ(bold->file.view(), collection);
  EXPECT_EQ(bold->faceIndex, 2);
  EXPECT_EQ(bold->kind, DisplayFontKind::TrueType);
  // An installed face whose file is gone does not count.
  EXPECT_FALSE(s->findDisplayFont("Times-Italic"));
}

TEST_F(GlobalSettingsFontsTest, InstalledFontsByStyleStrippedName) {
  auto s = settingsFrom("displayFontTT Arial /configured/arial.ttf\n");
  // The configured "Arial" entry has that exact name, so without registered installed faces the
  // style-suffixed name finds nothing.
  EXPECT_FALSE(s->findDisplayFont("Arial,Bold"));  // no installed list yet
  s->registerBaseFonts(temp_.folder("none"), ByteString(),
                       {face("Arial", false, false, "/f/arial.ttf"),
                        face("Arial", true, false, "/f/arialbd.ttf"),
                        face("Arial", false, true, "/f/ariali.ttf"),
                        face("Arial", true, true, "/f/arialbi.ttf"),
                        face("Arial", true, true, "/f/second-arialbi.ttf"),
                        face("Times New Roman", false, false, "/f/times.ttf"),
                        face("Times New Roman", true, false, "/f/fonts.ttc", 3),
                        face("Arial Black", false, false, "/f/ariblk.ttf"),
                        face("Source-Sans, Pro", false, false, "/f/ssp.ttf"),
                        face("Nimbus Sans", false, false, "/f/nimbus.otf", 0,
                             platform::FontFormat::Cff)});
  struct Case {
    const char* name;
    const char* file;  // null: none
    int faceIndex;
  };
  // Style suffixes after a comma or hyphen, a trailing "MT" or "PS", and the spaces, hyphens and
  // commas inside family names are dropped before matching. "ItalicBold" is not a known suffix. A
  // requested italic with no italic face gives nothing here, rather than the regular face.
  const Case cases[] = {
      {"Arial", "/configured/arial.ttf", 0},  // the registry comes first
      {"ArialMT", "/f/arial.ttf", 0},
      {"Arial,Bold", "/f/arialbd.ttf", 0},
      {"Arial-BoldMT", "/f/arialbd.ttf", 0},
      {"Arial,Italic", "/f/ariali.ttf", 0},
      {"Arial-ItalicMT", "/f/ariali.ttf", 0},
      {"Arial,BoldItalic", "/f/arialbi.ttf", 0},  // the first of equal faces
      {"Arial-BoldItalicMT", "/f/arialbi.ttf", 0},
      {"Arial,ItalicBold", nullptr, 0},
      {"TimesNewRomanPS-BoldMT", "/f/fonts.ttc", 3},
      {"TimesNewRomanPSMT", "/f/times.ttf", 0},
      {"Times New Roman", "/f/times.ttf", 0},
      {"TimesNewRoman,Italic", nullptr, 0},
      {"Arial-Black", "/f/ariblk.ttf", 0},
      {"SourceSansPro", "/f/ssp.ttf", 0},
      {"NimbusSans", nullptr, 0},  // only TrueType faces are listed
      {"MT", nullptr, 0},
      {"", nullptr, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto found = s->findDisplayFont(c.name);
    if (!c.file) {
      EXPECT_FALSE(found);
      continue;
    }
    ASSERT_TRUE(found);
    EXPECT_EQ(found->file, c.file);
    EXPECT_EQ(found->faceIndex, c.faceIndex);
    EXPECT_EQ(found->kind, DisplayFontKind::TrueType);
  }
}

TEST_F(GlobalSettingsFontsTest, InstalledStandInsForMissingFamilies) {
  auto s = settingsFrom("");
  s->registerBaseFonts(temp_.folder("none"), ByteString(),
                       {face("DejaVu Sans", false, false, "/f/dejavu.ttf"),
                        face("Carlito", false, false, "/f/carlito.ttf"),
                        face("Carlito", true, false, "/f/carlito-bold.ttf"),
                        face("Liberation Sans Narrow", false, false, "/f/lsn.ttf")});
  struct Case {
    const char* name;
    const char* file;  // null: none
  } cases[] = {
      {"Calibri", "/f/carlito.ttf"},
      {"Calibri-Bold", "/f/carlito-bold.ttf"},           // the same style
      {"Verdana,Bold", "/f/dejavu.ttf"},                 // else the regular face
      {"Helvetica-Narrow", "/f/lsn.ttf"},
      {"ArialNarrow-Bold", "/f/lsn.ttf"},
      {"Cambria", nullptr},                              // Caladea is not installed
      {"Wingdings", nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto found = s->findDisplayFont(c.name);
    if (!c.file) {
      EXPECT_FALSE(found);
      continue;
    }
    ASSERT_TRUE(found);
    EXPECT_EQ(found->file, c.file);
  }
}

TEST_F(GlobalSettingsFontsTest, CompositeFontLookupAndFallbacks) {
  // The bare "displayCIDFontTT Adobe-GB1" line names no file, so Adobe-GB1 has no collection font.
  // Song-Light therefore falls through to the font registered under the name "Arial".
  auto s = settingsFrom("displayNamedCIDFontTT \"MS Mincho\" /f/msmincho.ttf\n"
                        "displayCIDFontT1 Adobe-Japan1 /f/japan1.pfb\n"
                        "displayNamedCIDFontTT Arial /f/arial.ttf\n"
                        "displayCIDFontTT Adobe-GB1\n");
  struct Case {
    const char* name;
    const char* collection;
    const char* file;
    DisplayFontKind kind;
    const char* output;
  };
  // "MS-Mincho" finds the entry registered as "MS Mincho" with a space, so a hyphen matches a
  // space. The same replacement appears in the printed name "Song Light" when a lookup has to fall
  // back.
  const Case cases[] = {
      {"MS-Mincho", "Adobe-Japan1", "/f/msmincho.ttf", DisplayFontKind::TrueType, ""},
      {"MS Mincho", "", "/f/msmincho.ttf", DisplayFontKind::TrueType, ""},
      {"Ryumin-Light", "Adobe-Japan1", "/f/japan1.pfb", DisplayFontKind::Type1, ""},
      {"Song-Light", "Adobe-GB1", "/f/arial.ttf", DisplayFontKind::TrueType,
       "Can't find 'Song Light' font.\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Stdout is captured around each lookup alone, so the expected message is checked per case and
    // an empty string shows that no message was printed.
    testing::internal::CaptureStdout();
    auto found = s->findDisplayCidFont(c.name, c.collection);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), c.output);
    ASSERT_TRUE(found);
    EXPECT_EQ(found->file, c.file);
    EXPECT_EQ(found->kind, c.kind);
  }

  // "defaultwinfont" comes before "Arial"; with neither there is nothing.
  s->addCidFontByName({"defaultwinfont", DisplayFontKind::TrueType, "/f/default.ttf", 1});
  auto fallback = s->findDisplayCidFont("X", "Y");
  ASSERT_TRUE(fallback);
  EXPECT_EQ(fallback->file, "/f/default.ttf");
  EXPECT_EQ(fallback->faceIndex, 1);
  // Once the by-name entries, including defaultwinfont and Arial, are cleared, no fallback is
  // left. The lookup prints its message and returns nothing.
  s->clearCidFontsByName();
  EXPECT_FALSE(s->hasCidFontByName("Arial"));
  testing::internal::CaptureStdout();
  EXPECT_FALSE(s->findDisplayCidFont("X", "Y"));
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "Can't find 'X' font.\n");
}

TEST_F(GlobalSettingsFontsTest, RegistriesReplaceEntriesOfTheSameName) {
  // The TrueType line for Foo replaces the Type 1 line, so an entry is keyed by name alone and not
  // by name and kind.
  auto s = settingsFrom("displayFontT1 Foo /one.pfb\ndisplayFontTT Foo /two.ttf\n");
  EXPECT_EQ(s->findDisplayFont("Foo")->file, "/two.ttf");
  s->addDisplayFont({"Foo", DisplayFontKind::Type1, "/three.pfb", 0});
  EXPECT_EQ(s->findDisplayFont("Foo")->file, "/three.pfb");
  EXPECT_EQ(s->findDisplayFont("Foo")->kind, DisplayFontKind::Type1);

  EXPECT_FALSE(s->hasCidFontByName("SimSun"));
  s->addCidFontByName({"SimSun", DisplayFontKind::TrueType, "/simsun.ttc", 0});
  // A second entry with the same name replaces the first, so the lookup gives the later file.
  s->addCidFontByName({"SimSun", DisplayFontKind::TrueType, "/simsun0.ttf", 0});
  EXPECT_TRUE(s->hasCidFontByName("SimSun"));
  EXPECT_EQ(s->findDisplayCidFont("SimSun", "")->file, "/simsun0.ttf");
}

TEST_F(GlobalSettingsFontsTest, SearchFontDirs) {
  temp_.write("a/Foo.ttf", "a");
  temp_.write("b/Foo.pfb", "b");
  temp_.write("b/Foo.ttf", "b");
  temp_.makeDir("a/Bar.pfb");
  temp_.write("b/Bar.pfb", "b");
  // Folder a is searched before folder b because that is the order of the lines. The bare
  // "fontDir" line and the three-token line add nothing that changes the results below.
  auto s = settingsFrom("fontDir " + temp_.at("a") + "\nfontDir " + temp_.at("b") +
                        "\nfontDir\nfontDir x y\n");
  struct Case {
    const char* baseName;
    std::vector<const char*> extensions;
    std::string found;  // empty: none
  };
  // Every extension is tried in one folder before moving to the next. So {".pfb", ".ttf"} finds
  // a/Foo.ttf, even though .pfb is listed first and exists only in b. An empty extension list
  // finds nothing, and the extension "" matches a full file name.
  const Case cases[] = {
      {"Foo", {".pfa", ".pfb"}, temp_.at("b/Foo.pfb")},
      {"Foo", {".pfb", ".ttf"}, temp_.at("a/Foo.ttf")},  // folders before extensions
      {"Foo", {".ttf"}, temp_.at("a/Foo.ttf")},
      {"Foo", {".otf"}, ""},
      {"Foo", {}, ""},
      {"Bar", {".pfb"}, temp_.at("b/Bar.pfb")},  // a folder named like the font is skipped
      {"Foo.ttf", {""}, temp_.at("a/Foo.ttf")},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.baseName);
    auto found = s->searchFontDirs(c.baseName, c.extensions);
    if (c.found.empty()) {
      EXPECT_FALSE(found);
    } else {
      ASSERT_TRUE(found);
      EXPECT_EQ(found->view(), c.found);
    }
  }
}

// The one-argument form lists this machine's fonts through fontconfig.
TEST_F(GlobalSettingsFontsTest, RegisterBaseFontsListsTheInstalledFonts) {
  const platform::InstalledFontFace* sample = nullptr;
  std::vector<platform::InstalledFontFace> faces = platform::installedFontFaces();
  auto endsWith = [](const std::string& text, const std::string& suffix) {
    return text.size() >= suffix.size() && text.compare(text.size() - suffix.size(), suffix.size(), suffix) == 0;
  };
  // The first TrueType face whose family does not end in "MT", "PS", "Bold" or "Italic" is taken,
  // because such endings would be stripped from the name as style suffixes before matching.
  for (const auto& f : faces) {
    // A family whose own name ends in a style suffix cannot be found by name.
    if (f.format != platform::FontFormat::TrueType) continue;
    if (endsWith(f.family, "MT") || endsWith(f.family, "PS") || endsWith(f.family, "Bold") ||
        endsWith(f.family, "Italic")) {
      continue;
    }
    sample = &f;
    break;
  }
  if (!sample) GTEST_SKIP() << "no TrueType fonts installed";
  std::string name = sample->family;
  // The name is built in the "Family,Bold", "Family,Italic" or "Family,BoldItalic" form, so the
  // lookup must go through the style-suffix parsing.
  if (sample->bold || sample->italic) name += ",";
  if (sample->bold) name += "Bold";
  if (sample->italic) name += "Italic";
  auto s = settingsFrom("");
  // Before registration the name must be missing; this proves that the later hit comes from the
  // installed-font list.
  EXPECT_FALSE(s->findDisplayFont(name.c_str()));
  s->registerBaseFonts(temp_.folder("none"));
  auto found = s->findDisplayFont(name.c_str());
  ASSERT_TRUE(found) << name;
  EXPECT_EQ(found->kind, DisplayFontKind::TrueType);
  EXPECT_TRUE(platform::fileExists(found->file.chars()));
}

// The build copies the standard 14 fonts into the Resource folder beside the
// program; registering that folder gives every name a Type 1 font.
TEST_F(GlobalSettingsFontsTest, BuildResourceFolderHoldsTheStandardFonts) {
  ByteString resourceDir(TAVREL_RESOURCE_DIR);
  // If the first Type 1 file is not present in the build's Resource folder, the whole check is
  // skipped instead of failing.
  if (!platform::fileExists(std::string(TAVREL_RESOURCE_DIR) + "/n019003l.pfb")) {
    GTEST_SKIP() << "fonts-urw-base35 not installed at configure time";
  }
  auto s = settingsFrom("");
  s->registerBaseFonts(resourceDir, ByteString(), {});
  for (const char* name : {"Courier", "Courier-Bold", "Courier-BoldOblique", "Courier-Oblique",
                           "Helvetica", "Helvetica-Bold", "Helvetica-BoldOblique",
                           "Helvetica-Oblique", "Symbol", "Times-Bold", "Times-BoldItalic",
                           "Times-Italic", "Times-Roman", "ZapfDingbats"}) {
    SCOPED_TRACE(name);
    auto font = s->findDisplayFont(name);
    ASSERT_TRUE(font);
    EXPECT_EQ(font->kind, DisplayFontKind::Type1);
    // A Type 1 font program: PFB segment marker or PostScript header.
    FILE* f = std::fopen(font->file.chars(), "rb");
    ASSERT_NE(f, nullptr);
    // Zeroed bytes ensure that a short read can match neither header, so that case fails on its
    // own.
    unsigned char head[2] = {0, 0};
    EXPECT_EQ(std::fread(head, 1, 2, f), 2u);
    std::fclose(f);
    EXPECT_TRUE((head[0] == 0x80 && head[1] == 0x01) || (head[0] == '%' && head[1] == '!'));
  }
}

}  // namespace
