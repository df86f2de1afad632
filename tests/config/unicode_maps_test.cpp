/*
 * Tests the two Unicode mapping classes. CodeToUnicodeMap is built from ToUnicode CMap text
 * (bfchar and bfrange sections, usecmap through an opener callback, and later merges), from
 * CID-to-Unicode and Unicode-to-Unicode files, or from a 256-entry table. It is read back through
 * unicodeForCode by the unicodeOf helper. UnicodeEncodingMap turns a Unicode value into output
 * bytes, either through a built-in encoder chosen by name or from a file of ranges and exceptions.
 * It is read back through the encode helper. TempText writes the file inputs and deletes them when
 * it goes out of scope.
 */
#include "config/code_to_unicode_map.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <string>
#include <vector>

#include "config/unicode_encoding_map.h"
#include "platform/paths.h"
#include "util/limits.h"
#include "util/resource_file.h"

namespace {

// A temporary file with the given text, removed at the end.
class TempText {
public:
  // mkstemp replaces the XXXXXX in path_ in place and opens the new file, so path_ afterwards
  // names that file. A failed create or a short write is reported as a test failure, not thrown.
  explicit TempText(const std::string& text) {
    path_ = platform::tempDirectory() + "/tavrel-umap-XXXXXX";
    int fd = mkstemp(path_.data());
    EXPECT_GE(fd, 0);
    EXPECT_EQ(write(fd, text.data(), text.size()), static_cast<ssize_t>(text.size()));
    close(fd);
  }
  // Removes the file even when the test failed partway through.
  ~TempText() { unlink(path_.c_str()); }
  ByteString path() const { return ByteString(path_.c_str()); }

private:
  std::string path_;
};

// kMaxValues is both the array size and the limit passed in. The returned n is how many values
// were written, so an unmapped code gives an empty vector.
std::vector<uint32_t> unicodeOf(const CodeToUnicodeMap& map, uint32_t code) {
  uint32_t out[CodeToUnicodeMap::kMaxValues];
  int n = map.unicodeForCode(code, out, CodeToUnicodeMap::kMaxValues);
  return std::vector<uint32_t>(out, out + n);
}

using U = std::vector<uint32_t>;

TEST(ToUnicodeTest, BfcharAndBfrangeEntries) {
  const char* text =
      "/CIDInit /ProcSet findresource begin 12 dict begin begincmap\n"
      "2 beginbfchar <0001> <0041> <0002> <00660069> endbfchar\n"
      "2 beginbfrange <0041> <0043> <0061>\n"
      "<0050> <0052> [<0031> <00320033> <0034> <0035>]\n"
      "endbfrange\n"
      "1 beginbfrange <0060> <0061> <00660066> endbfrange\n"
      "1 beginbfchar <41> <0058> endbfchar\n"  // 8-bit code in a 16-bit map: skipped
      "endcmap\n";
  // With 16-bit codes each source code must have four hex digits. The two-digit <41> entry is
  // therefore ignored, and 0x41 keeps 0x61 from the bfrange.
  SharedRef<CodeToUnicodeMap> map = CodeToUnicodeMap::fromToUnicodeText(text, 16, nullptr);
  ASSERT_TRUE(map);
  // In a plain bfrange the destination advances with the code: 0x41..0x43 give 0x61..0x63. The
  // array form gives one destination per code in order, so 0x51 takes the pair 0x32 0x33. With a
  // multi-value start, the last value is incremented, so 0x61 gets 0x66 0x67.
  struct Case {
    uint32_t code;
    U values;
  } cases[] = {
      {0x01, {0x41}},         {0x02, {0x66, 0x69}},   {0x41, {0x61}}, {0x42, {0x62}},
      {0x43, {0x63}},         {0x44, {}},             {0x50, {0x31}}, {0x51, {0x32, 0x33}},
      {0x52, {0x34}},         {0x53, {}},             {0x60, {0x66, 0x66}},
      {0x61, {0x66, 0x67}},   {0x10000, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.code);
    EXPECT_EQ(unicodeOf(*map, c.code), c.values);
  }
  // The same bfrange with 8-bit codes needs exactly 2 digits: skipped.
  SharedRef<CodeToUnicodeMap> eight =
      CodeToUnicodeMap::fromToUnicodeText("1 beginbfrange <0041> <0043> <0061> endbfrange", 8, nullptr);
  EXPECT_EQ(unicodeOf(*eight, 0x41), U{});
  SharedRef<CodeToUnicodeMap> eightOk =
      CodeToUnicodeMap::fromToUnicodeText("1 beginbfrange <41> <43> <0061> endbfrange", 8, nullptr);
  // Written with two digits, the range is accepted, and 0x43 is its third code, giving 0x61 + 2.
  EXPECT_EQ(unicodeOf(*eightOk, 0x43), U{0x63});
}

TEST(ToUnicodeTest, MergeUseCMapAndBounds) {
  SharedRef<CodeToUnicodeMap> map =
      CodeToUnicodeMap::fromToUnicodeText("1 beginbfchar <0001> <0041> endbfchar", 16, nullptr);
  // The merge replaces code 1's value and adds code 2, so later text wins for a repeated code.
  map->mergeToUnicodeText("1 beginbfchar <0001> <0042> <0002> <0043> endbfchar", 16, nullptr);
  EXPECT_EQ(unicodeOf(*map, 1), U{0x42});

  TempText used("1 beginbfchar <0005> <0045> endbfchar");
  const ByteString usedPath = used.path();
  // The opener receives each usecmap name. Returning nullptr, as for /Missing, skips that base
  // without ending the parse, since code 6 defined after it is still mapped.
  auto opener = [&](const ByteString& name) -> ResourceFile* {
    return name == "Base" ? openResourceFile(usedPath.chars(), "r") : nullptr;
  };
  SharedRef<CodeToUnicodeMap> withUse = CodeToUnicodeMap::fromToUnicodeText(
      "/Base usecmap /Missing usecmap 1 beginbfchar <0006> <0046> endbfchar", 16, opener);
  EXPECT_EQ(unicodeOf(*withUse, 5), U{0x45});
  EXPECT_EQ(unicodeOf(*withUse, 6), U{0x46});

  // 32-bit codes far beyond any real font are ignored, and a range over
  // all of them ends quickly.
  SharedRef<CodeToUnicodeMap> wide = CodeToUnicodeMap::fromToUnicodeText(
      "1 beginbfchar <FFFFFFF0> <0041> endbfchar 1 beginbfrange <00000000> <FFFFFFFF> <0041> endbfrange", 32,
      nullptr);
  EXPECT_LE(wide->mapLength(), limits::kMaxUnicodeMapCodes);
  EXPECT_EQ(unicodeOf(*wide, 0xFFFFFFF0u), U{});
  // Code 2 is the third code of the range starting at 0x41, so it gets 0x41 + 2. The low end of
  // the huge range is kept while codes past the limit are not.
  EXPECT_EQ(unicodeOf(*wide, 2), U{0x43});

  // setMapping replaces single values and sequences.
  const uint32_t three[3] = {1, 2, 3};
  map->setMapping(9, three, 3);
  EXPECT_EQ(unicodeOf(*map, 9), (U{1, 2, 3}));
  // One value replaces the earlier three-value sequence rather than being appended to it.
  map->setMapping(9, three + 2, 1);
  EXPECT_EQ(unicodeOf(*map, 9), U{3});
}

TEST(CodeToUnicodeFilesTest, CidToUnicodeAndUnicodeToUnicodeFiles) {
  TempText cid("0000\n0041\nnot hex\n00e9 trailing\n");
  SharedRef<CodeToUnicodeMap> cidMap = CodeToUnicodeMap::fromCidToUnicodeFile(cid.path(), ByteString("Adobe-Test"));
  ASSERT_TRUE(cidMap);
  EXPECT_TRUE(cidMap->matchesTag(ByteString("Adobe-Test")));
  EXPECT_EQ(cidMap->mapLength(), 4u);
  EXPECT_EQ(unicodeOf(*cidMap, 1), U{0x41});
  EXPECT_EQ(unicodeOf(*cidMap, 2), U{});
  EXPECT_EQ(unicodeOf(*cidMap, 3), U{0xE9});

  // Each line is a source value followed by one or more targets. The length 0x2000 is one past the
  // largest source 0x1FFF. The "zz" line is skipped, and "0042" with no target leaves 0x42
  // unmapped.
  TempText u2u("0041 0061\n1fff 0066 0069\nzz 0041\n0042\n");
  SharedRef<CodeToUnicodeMap> u2uMap = CodeToUnicodeMap::fromUnicodeToUnicodeFile(u2u.path());
  ASSERT_TRUE(u2uMap);
  // This map's tag is its file path, while the CID map carries the collection name it was given.
  EXPECT_TRUE(u2uMap->matchesTag(u2u.path()));
  EXPECT_EQ(u2uMap->mapLength(), 0x2000u);
  EXPECT_EQ(unicodeOf(*u2uMap, 0x41), U{0x61});
  EXPECT_EQ(unicodeOf(*u2uMap, 0x1FFF), (U{0x66, 0x69}));
  EXPECT_EQ(unicodeOf(*u2uMap, 0x42), U{});

  // A file that cannot be opened gives a null reference rather than an empty map.
  EXPECT_FALSE(CodeToUnicodeMap::fromCidToUnicodeFile(ByteString("/no/such/file"), ByteString("x")));
  uint32_t table[256] = {};
  table[0x41] = 0x391;
  EXPECT_EQ(unicodeOf(*CodeToUnicodeMap::from8BitTable(table), 0x41), U{0x391});
}

// size is the room offered to mapUnicode, at most the 16 bytes of out. The returned n, 0 when
// nothing is written, bounds the string.
std::string encode(const UnicodeEncodingMap& map, uint32_t u, int size = 16) {
  char out[16];
  int n = map.mapUnicode(u, out, size);
  return std::string(out, static_cast<size_t>(n));
}

TEST(UnicodeEncodingMapTest, EncodersAndBuiltInTables) {
  SharedRef<UnicodeEncodingMap> utf8 = UnicodeEncodingMap::makeBuiltIn(ByteString("UTF-8"));
  SharedRef<UnicodeEncodingMap> ucs2 = UnicodeEncodingMap::makeBuiltIn(ByteString("UCS-2"));
  SharedRef<UnicodeEncodingMap> latin1 = UnicodeEncodingMap::makeBuiltIn(ByteString("Latin1"));
  SharedRef<UnicodeEncodingMap> ascii7 = UnicodeEncodingMap::makeBuiltIn(ByteString("ASCII7"));
  SharedRef<UnicodeEncodingMap> zapf = UnicodeEncodingMap::makeBuiltIn(ByteString("ZapfDingbats"));
  SharedRef<UnicodeEncodingMap> symbol = UnicodeEncodingMap::makeBuiltIn(ByteString("Symbol"));
  ASSERT_TRUE(utf8 && ucs2 && latin1 && ascii7 && zapf && symbol);
  EXPECT_TRUE(utf8->isUnicodeOut());
  EXPECT_FALSE(latin1->isUnicodeOut());
  // An unknown encoding name gives no map.
  EXPECT_FALSE(UnicodeEncodingMap::makeBuiltIn(ByteString("EBCDIC")));
  // Latin1 and ASCII7 spell some values with several characters, such as 0x2026 as three dots.
  // Values with no output give no bytes: 0x110000 for UTF-8, 0x10000 for the two-byte UCS-2, and
  // 0xD7 for ASCII7.
  struct Case {
    const UnicodeEncodingMap* map;
    uint32_t u;
    std::string bytes;
  } cases[] = {
      {utf8.get(), 0x41, "A"},
      {utf8.get(), 0xE9, "\xC3\xA9"},
      {utf8.get(), 0x20AC, "\xE2\x82\xAC"},
      {utf8.get(), 0x1F600, "\xF0\x9F\x98\x80"},
      {utf8.get(), 0x110000, ""},
      {ucs2.get(), 0x20AC, "\x20\xAC"},
      {ucs2.get(), 0x10000, ""},
      {latin1.get(), 0x41, "A"},
      {latin1.get(), 0xA0, " "},
      {latin1.get(), 0xE9, "\xE9"},
      {latin1.get(), 0x152, "OE"},
      {latin1.get(), 0x2014, "--"},
      {latin1.get(), 0x2026, "..."},
      {latin1.get(), 0x2122, "TM"},
      {latin1.get(), 0xFB01, "fi"},
      {latin1.get(), 0xFB03, "ffi"},
      {latin1.get(), 0x4E00, ""},
      {ascii7.get(), 0xC3, "A"},
      {ascii7.get(), 0xE9, "e"},
      {ascii7.get(), 0xA9, "(c)"},
      {ascii7.get(), 0xD7, ""},
      {zapf.get(), 0x2192, "\xD5"},
      {zapf.get(), 0x2701, "\x21"},
      {symbol.get(), 0x3B1, "a"},
      {symbol.get(), 0x2264, "\xA3"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << std::hex << c.u);
    EXPECT_EQ(encode(*c.map, c.u), c.bytes);
  }
  // Too little room gives nothing.
  EXPECT_EQ(encode(*utf8, 0x20AC, 2), "");
  // The three-byte "..." is not cut to fit two bytes.
  EXPECT_EQ(encode(*latin1, 0x2026, 2), "");
}

TEST(UnicodeEncodingMapTest, ReadsRangesAndExceptionsFromAFile) {
  // A three-token line maps a Unicode range to consecutive codes starting at its third token, and
  // a two-token line maps one value. 0x4E01 is the second value of the 4e00 range, so it gets
  // 0x8140 + 1, written as the bytes 0x81 0x41.
  TempText text(
      "0020 007e 20\n"
      "00a0 20\n"
      "4e00 4e02 8140\n"
      "20ac 8080808080\n"  // two tokens, 5 bytes: an exception
      "3000 3001 0102030405\n"  // three tokens, 5 bytes: skipped
      "lonely\n");
  ResourceFile* file = openResourceFile(text.path().chars(), "r");
  ASSERT_TRUE(file);
  SharedRef<UnicodeEncodingMap> map = UnicodeEncodingMap::parseFile(ByteString("Test"), file);
  closeResourceFile(file);
  ASSERT_TRUE(map);
  EXPECT_EQ(encode(*map, 0x41), "A");
  EXPECT_EQ(encode(*map, 0xA0), " ");
  EXPECT_EQ(encode(*map, 0x4E01), "\x81\x41");
  // The two-token exception keeps all five of its bytes.
  EXPECT_EQ(encode(*map, 0x20AC), "\x80\x80\x80\x80\x80");
  EXPECT_EQ(encode(*map, 0x3000), "");
  // 0x10 lies below every range and has no exception.
  EXPECT_EQ(encode(*map, 0x10), "");
}

}  // namespace
