// The font-file setup: collection splitting, installed families and the
// "fontfile.map" font map.
#include "frontend/font_file_setup.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdint>
#include <cstring>
#include <fstream>
#include <iterator>
#include <map>
#include <string>
#include <vector>

#include "../config/temp_folder.h"
#include "config/global_settings.h"
#include "platform/installed_fonts.h"

namespace {

using Bytes = std::vector<unsigned char>;

// When either file is absent, readFile returns an empty vector and SetUp skips the tests that need
// these fonts.
const char* const kDejaVuSans = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";
const char* const kDejaVuBold = "/usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf";

// A file that cannot be opened yields an empty range, so the result is empty rather than an error.
Bytes readFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}
// The stream is temporary and write errors are not reported; the tests find out later through the
// files they read.
void writeFile(const std::string& path, const Bytes& bytes) {
  std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()),
                                              static_cast<std::streamsize>(bytes.size()));
}
// lstat counts the link itself, so a dangling symbolic link still exists here, unlike with stat.
bool exists(const std::string& path) {
  struct stat st;
  return lstat(path.c_str(), &st) == 0;
}
// Reads four bytes big-endian with no bounds check, so at + 3 must lie inside d.
uint32_t be32(const Bytes& d, size_t at) {
  return uint32_t{d[at]} << 24 | uint32_t{d[at + 1]} << 16 | uint32_t{d[at + 2]} << 8 | d[at + 3];
}
// Big-endian two-byte read, used for the table count at offset 4 of a font.
uint16_t be16(const Bytes& d, size_t at) { return static_cast<uint16_t>(d[at] << 8 | d[at + 1]); }
// Writes v big-endian over bytes that must already exist, since d is not grown.
void put32(Bytes& d, size_t at, uint32_t v) {
  for (int i = 0; i < 4; ++i) d[at + i] = static_cast<unsigned char>(v >> (24 - 8 * i));
}
std::string tagAt(const Bytes& d, size_t at) { return std::string(d.begin() + at, d.begin() + at + 4); }

// A TrueType collection of whole fonts: the header written here, each font
// copied after it with its table offsets moved by the font's position.
Bytes makeCollection(const std::vector<Bytes>& fonts) {
  // The header is the tag, the version, the font count and a 4-byte offset per font. For two fonts
  // it is 12 + 8 = 20 bytes, already a multiple of 4.
  Bytes ttc(12 + 4 * fonts.size(), 0);
  std::memcpy(ttc.data(), "ttcf", 4);
  put32(ttc, 4, 0x00010000);
  put32(ttc, 8, static_cast<uint32_t>(fonts.size()));
  for (size_t i = 0; i < fonts.size(); ++i) {
    // Each font starts on a 4-byte boundary, rounding up the size. 21, for example, becomes 24.
    ttc.resize((ttc.size() + 3) & ~size_t{3}, 0);
    const size_t start = ttc.size();
    put32(ttc, 12 + 4 * i, static_cast<uint32_t>(start));
    ttc.insert(ttc.end(), fonts[i].begin(), fonts[i].end());
    // Directory entries are 16 bytes from offset 12 of each font, and their offset field at +8 is
    // shifted by start. A table at 300 in a font placed at 20 is thus recorded as 320, counted
    // from the file start.
    for (size_t t = 0; t < be16(fonts[i], 4); ++t) {
      const size_t entry = start + 12 + 16 * t;
      put32(ttc, entry + 8, be32(ttc, entry + 8) + static_cast<uint32_t>(start));
    }
  }
  return ttc;
}

struct Table {
  // checksum is the value from the source directory, and data is the unpadded table bytes.
  uint32_t checksum;
  Bytes data;
};
// Keyed by tag, so directory order is lost, and tables are looked up by tag when compared.
std::map<std::string, Table> tablesOf(const Bytes& font) {
  std::map<std::string, Table> tables;
  for (size_t t = 0; t < be16(font, 4); ++t) {
    const size_t entry = 12 + 16 * t;
    const size_t offset = be32(font, entry + 8), length = be32(font, entry + 12);
    tables[tagAt(font, entry)] = {be32(font, entry + 4),
                                  Bytes(font.begin() + offset, font.begin() + offset + length)};
  }
  return tables;
}

class FontFileSetupTest : public ::testing::Test {
protected:
  // GTEST_SKIP in SetUp skips the test body, so machines without these fonts pass without
  // checking.
  void SetUp() override {
    sans_ = readFile(kDejaVuSans);
    bold_ = readFile(kDejaVuBold);
    if (sans_.empty() || bold_.empty()) GTEST_SKIP() << "fonts-dejavu-core is not installed";
  }
  Bytes sans_, bold_;
  TempFolder temp_;
};

// Each split font holds the source font's tables unchanged, in directory
// order, 4-byte aligned and zero padded, with the checksum of the padded
// data: the font's own checksums for every table but "head", whose own sum
// leaves out checkSumAdjustment.
TEST_F(FontFileSetupTest, SplitWritesOneCheckedFontPerCollectionMember) {
  const std::string folder = temp_.makeDir("fonts");
  writeFile(folder + "/Pair.ttc", makeCollection({sans_, bold_}));
  splitCollectionsIn(folder);
  // A collection of two members yields only Pair0.ttf and Pair1.ttf.
  EXPECT_FALSE(exists(folder + "/Pair2.ttf"));
  const Bytes* sources[] = {&sans_, &bold_};
  for (int i = 0; i < 2; ++i) {
    SCOPED_TRACE(i);
    const Bytes out = readFile(folder + "/Pair" + std::to_string(i) + ".ttf");
    ASSERT_GT(out.size(), 12u);
    const Bytes& source = *sources[i];
    // The first 6 bytes, the version and the table count, must match the source.
    ASSERT_TRUE(std::equal(source.begin(), source.begin() + 6, out.begin()));  // offset table
    const std::map<std::string, Table> original = tablesOf(source);
    const uint16_t count = be16(out, 4);
    ASSERT_EQ(count, original.size());
    // Table data must start right after the directory: 12 + 16 * count.
    size_t expectedOffset = 12 + 16 * size_t{count};
    for (size_t t = 0; t < count; ++t) {
      const size_t entry = 12 + 16 * t;
      const std::string tag = tagAt(out, entry);
      SCOPED_TRACE(tag);
      const Table& want = original.at(tag);
      const size_t offset = be32(out, entry + 8), length = be32(out, entry + 12);
      EXPECT_EQ(offset, expectedOffset);
      ASSERT_EQ(length, want.data.size());
      // The padded end of each table must lie inside the file before its bytes are compared.
      ASSERT_LE(offset + ((length + 3) & ~size_t{3}), out.size());
      EXPECT_TRUE(std::equal(want.data.begin(), want.data.end(), out.begin() + offset));
      for (size_t pad = offset + length; pad < offset + ((length + 3) & ~size_t{3}); ++pad) {
        EXPECT_EQ(out[pad], 0);
      }
      uint32_t expected = want.checksum;
      if (tag == "head") expected += be32(want.data, 8);  // checkSumAdjustment
      EXPECT_EQ(be32(out, entry + 4), expected);
      // The next table must begin where this one's padding ends.
      expectedOffset = offset + ((length + 3) & ~size_t{3});
    }
    // The file ends at the last table's padding, with nothing after it.
    EXPECT_EQ(out.size(), expectedOffset);
  }
}

TEST_F(FontFileSetupTest, NoSplitOnceTheFirstFileExistsAndNothingIsReplaced) {
  const std::string folder = temp_.makeDir("fonts");
  // An upper-case .TTC extension is split too.
  writeFile(folder + "/Pair.TTC", makeCollection({sans_, bold_}));
  splitCollectionsIn(folder);
  ASSERT_TRUE(exists(folder + "/Pair0.ttf"));
  ASSERT_TRUE(exists(folder + "/Pair1.ttf"));

  // The next run sees Pair0.ttf and splits nothing.
  std::remove((folder + "/Pair1.ttf").c_str());
  splitCollectionsIn(folder);
  EXPECT_FALSE(exists(folder + "/Pair1.ttf"));

  // A split never replaces a file of the names it writes.
  std::remove((folder + "/Pair0.ttf").c_str());
  writeFile(folder + "/Pair1.ttf", Bytes{'k', 'e', 'e', 'p'});
  splitCollectionsIn(folder);
  // With Pair0.ttf gone the split runs, writing Pair0.ttf but leaving the planted Pair1.ttf as it
  // was.
  EXPECT_TRUE(exists(folder + "/Pair0.ttf"));
  EXPECT_EQ(readFile(folder + "/Pair1.ttf"), (Bytes{'k', 'e', 'e', 'p'}));
}

TEST_F(FontFileSetupTest, DamagedCollectionsAndSharedFoldersYieldNoFiles) {
  const Bytes good = makeCollection({sans_, bold_});
  Bytes notCollection = good;
  notCollection[0] = 'x';
  Bytes tooManyFonts = good;
  put32(tooManyFonts, 8, 0xffffffffu);
  Bytes firstOutside = good;  // font 0 starts past the end; font 1 is fine
  // Font 0's offset is set to the file size, just past the end, while font 1 is untouched. The
  // table expects only font 1 to be written.
  put32(firstOutside, 12, static_cast<uint32_t>(good.size()));
  Bytes tableOutside = good;  // a table of font 0 runs past the end
  // be32(good, 12) is where font 0 starts, the first + 12 skips its offset table, and the second +
  // 12 reaches the length field of its first directory entry.
  put32(tableOutside, be32(good, 12) + 12 + 12, 0xfffffff0u);
  struct Case {
    const char* name;
    const Bytes* bytes;
    mode_t folderMode;
    bool first, second;
  };
  const Case cases[] = {
      {"not a collection", &notCollection, 0700, false, false},
      {"font count beyond the file", &tooManyFonts, 0700, false, false},
      {"font offset beyond the file", &firstOutside, 0700, false, true},
      {"table beyond the file", &tableOutside, 0700, false, true},
      {"folder others may write to", &good, 0777, false, false},
      {"folder the group may write to", &good, 0770, false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string folder = temp_.makeDir(c.name);
    writeFile(folder + "/c.ttc", *c.bytes);
    // The mode is changed after the collection is written. Folders writable by the group or others
    // yield no files even for a sound collection.
    ASSERT_EQ(chmod(folder.c_str(), c.folderMode), 0);
    splitCollectionsIn(folder);
    EXPECT_EQ(exists(folder + "/c0.ttf"), c.first);
    EXPECT_EQ(exists(folder + "/c1.ttf"), c.second);
  }
}

TEST(FontMapLineTest, SplitsAtEqualsTabsAndLineEnds) {
  struct Case {
    const char* line;
    bool ok;
    const char* font;
    const char* file;
  };
  // Tabs and equals signs both split name from file, and line ends are dropped. Leading separators
  // are skipped, and text after a further separator is ignored. A line starting with ';' is
  // rejected, as is a name with no file, while spaces inside names and file names are kept.
  const Case cases[] = {
      {"MS Mincho=msmincho0.ttf\n", true, "MS Mincho", "msmincho0.ttf"},
      {"MS Mincho\tmsmincho0.ttf\r\n", true, "MS Mincho", "msmincho0.ttf"},
      {"=\tSimSun==simsun0.ttf=extra\n", true, "SimSun", "simsun0.ttf"},
      {"Font Name=file name.ttf", true, "Font Name", "file name.ttf"},
      {"; MS Gothic=msgothic0.ttf\n", false, "", ""},
      {"\n", false, "", ""},
      {"\r\n", false, "", ""},
      {"", false, "", ""},
      {"OnlyAName\n", false, "", ""},
      {"OnlyAName=\n", false, "", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.line);
    std::string font, file;
    EXPECT_EQ(parseFontMapLine(c.line, &font, &file), c.ok);
    if (c.ok) {
      EXPECT_EQ(font, c.font);
      EXPECT_EQ(file, c.file);
    }
  }
}

// Format defaults to TrueType, so only the CFF face needs the argument.
platform::InstalledFontFace face(const std::string& family, const std::string& file, int index,
                                 platform::FontFormat format = platform::FontFormat::TrueType) {
  platform::InstalledFontFace f;
  f.family = family;
  f.file = file;
  f.faceIndex = index;
  f.format = format;
  return f;
}

struct Found {
  bool found;
  std::string file;
  int faceIndex;
};

Found lookUp(GlobalSettings& settings, const char* name) {
  // A name counts as found only when both the by-name check and findDisplayCidFont succeed, and
  // every hit must be a TrueType entry.
  if (!settings.hasCidFontByName(ByteString(name))) return {false, "", 0};
  std::optional<DisplayFontEntry> e = settings.findDisplayCidFont(ByteString(name), ByteString("none"));
  if (!e) return {false, "", 0};
  EXPECT_EQ(e->kind, DisplayFontKind::TrueType);
  return {true, std::string(e->file.chars(), e->file.length()), e->faceIndex};
}

TEST(FontFileSetupRegistrationTest, FamiliesThenTheFontMapWhichWins) {
  TempFolder temp;
  const std::string program = temp.makeDir("program");
  const std::string fonts = temp.makeDir("program/fonts");
  // beside.ttf is only beside the program, infonts.ttf only in fonts, and both.ttf in both places.
  temp.write("program/beside.ttf", "x");
  temp.write("program/both.ttf", "x");
  temp.write("program/fonts/both.ttf", "x");
  temp.write("program/fonts/infonts.ttf", "x");
  temp.write("program/fontfile.map",
             "; a comment=beside.ttf\n"
             "\n"
             "Beside Font=beside.ttf\n"
             "In Fonts\tinfonts.ttf\r\n"
             "Both=both.ttf\n"
             "Installed=SYSTEM.TTC\n"
             "Family B=beside.ttf\n"
             "Missing=nowhere.ttf\n"
             "No file here\n");
  FontFileFolders folders;
  folders.programFolder = program;
  folders.fontsFolder = fonts;
  // The installed faces cover plain registration, a face with index 2 in a collection, a CFF face,
  // and a family that already has an entry.
  folders.installedFaces = {
      face("Family A", "/usr/share/fonts/a.ttf", 0),
      face("Family B", "/usr/share/fonts/system.ttc", 2),
      face("Cff Family", "/usr/share/fonts/c.otf", 0, platform::FontFormat::Cff),
      face("Kept", "/usr/share/fonts/k.ttf", 0),
  };
  GlobalSettings settings{ByteString("/nonexistent-tavrel/rc")};
  // This entry is added before setup so the test can show families leave it alone.
  settings.addCidFontByName({"Kept", DisplayFontKind::TrueType, "/from/config.ttf", 0});
  ASSERT_TRUE(setupFontFiles(&settings, folders));

  struct Case {
    const char* name;
    Found want;
  };
  // Installed=SYSTEM.TTC resolves to the installed face /usr/share/fonts/system.ttc with its face
  // index 2, despite the different case. A map line whose file is nowhere, a line without a
  // separator, the comment line and the CFF family stay unregistered.
  const Case cases[] = {
      {"Family A", {true, "/usr/share/fonts/a.ttf", 0}},
      {"Kept", {true, "/from/config.ttf", 0}},  // families do not replace entries
      {"Cff Family", {false, "", 0}},
      {"Beside Font", {true, program + "/beside.ttf", 0}},
      {"In Fonts", {true, fonts + "/infonts.ttf", 0}},
      {"Both", {true, program + "/both.ttf", 0}},  // beside the program first
      {"Installed", {true, "/usr/share/fonts/system.ttc", 2}},
      {"Family B", {true, program + "/beside.ttf", 0}},  // the map replaces families
      {"Missing", {false, "", 0}},
      {"No file here", {false, "", 0}},
      {"; a comment", {false, "", 0}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const Found got = lookUp(settings, c.name);
    EXPECT_EQ(got.found, c.want.found);
    EXPECT_EQ(got.file, c.want.file);
    EXPECT_EQ(got.faceIndex, c.want.faceIndex);
  }

  // Releasing removes names added by families and by the map alike.
  releaseFontFiles(&settings);
  EXPECT_FALSE(settings.hasCidFontByName(ByteString("Family A")));
  EXPECT_FALSE(settings.hasCidFontByName(ByteString("Beside Font")));
  // Without settings, setup reports failure.
  EXPECT_FALSE(setupFontFiles(nullptr, folders));
}

}  // namespace
