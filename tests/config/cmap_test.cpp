#include "config/cmap_table.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdio>
#include <map>
#include <string>
#include <vector>

#include "config/global_settings.h"
#include "config/ps_tokenizer.h"
#include "temp_folder.h"
#include "platform/paths.h"
#include "util/limits.h"
#include "util/resource_file.h"

namespace {

// CMap texts by name, written to temporary files on demand so that parsing
// goes through the file-open layer as it does for installed CMaps.
class CMapFiles {
public:
  ~CMapFiles() {
    for (const std::string& path : paths_) unlink(path.c_str());
  }
  void add(const std::string& name, const std::string& text) { texts_[name] = text; }
  ResourceFile* open(const ByteString&, const ByteString& name) {
    auto it = texts_.find(name.chars());
    if (it == texts_.end()) return nullptr;
    std::string path = platform::tempDirectory() + "/tavrel-cmap-XXXXXX";
    int fd = mkstemp(path.data());
    if (fd < 0) return nullptr;
    ssize_t written = write(fd, it->second.data(), it->second.size());
    close(fd);
    paths_.push_back(path);
    if (written != static_cast<ssize_t>(it->second.size())) return nullptr;
    return openResourceFile(path.c_str(), "r");
  }
  SharedRef<CMapTable> parse(const std::string& name) {
    CMapTable::UsedCMapSource used = [this, &used](const ByteString& c, const ByteString& n, int depth) {
      return CMapTable::parse(c, n, opener(), used, depth);
    };
    return CMapTable::parse(ByteString("Adobe-Japan1"), ByteString(name.c_str()), opener(), used);
  }
  CMapTable::FileOpener opener() {
    return [this](const ByteString& c, const ByteString& n) { return open(c, n); };
  }

private:
  std::map<std::string, std::string> texts_;
  std::vector<std::string> paths_;
};

uint32_t lookup(const CMapTable& cmap, std::vector<uint8_t> bytes, int32_t* used) {
  return cmap.lookupCid(reinterpret_cast<const char*>(bytes.data()), static_cast<int32_t>(bytes.size()), used);
}

const char* kSjisCMap = R"(%!PS-Adobe-3.0 Resource-CMap
/CIDInit /ProcSet findresource begin
12 dict begin
begincmap
/CMapName /Test-H def
1 begincodespacerange
<8140> <9FFC>
endcodespacerange
2 begincidrange
<8140> <817E> 633
<8240> <827E> 1000
endcidrange
1 begincidchar
<41> 34
endcidchar
endcmap
)";

TEST(PsTokenizerTest, SplitsTokensAsThePostScriptSubsetSays) {
  const char* text = "%comment\n/WMode 1 def <12 34> (a\\)b) [<00>]/Name{x}";
  PsTokenizer tokens(PsTokenizer::fromText(text));
  std::vector<std::string> expected = {"/WMode", "1", "def", "<1234>", "(a\\)b)", "[", "<00>",
                                       "]", "/Name", "{x", "}"};
  char buffer[64];
  int length;
  for (const std::string& want : expected) {
    ASSERT_TRUE(tokens.nextToken(buffer, sizeof buffer, &length)) << want;
    EXPECT_EQ(std::string(buffer, length), want);
  }
  EXPECT_FALSE(tokens.nextToken(buffer, sizeof buffer, &length));
  EXPECT_EQ(length, 0);

  // Long tokens are cut; the rest is consumed.
  PsTokenizer longToken(PsTokenizer::fromText("abcdefgh next"));
  char small[4];
  ASSERT_TRUE(longToken.nextToken(small, sizeof small, &length));
  EXPECT_STREQ(small, "abc");
  ASSERT_TRUE(longToken.nextToken(small, sizeof small, &length));
  EXPECT_STREQ(small, "nex");
}

TEST(CMapTableTest, CodeSpaceAndCidRanges) {
  CMapFiles files;
  files.add("Test-H", kSjisCMap);
  SharedRef<CMapTable> cmap = files.parse("Test-H");
  ASSERT_TRUE(cmap);
  EXPECT_EQ(cmap->writingMode(), 0);
  struct Case {
    std::vector<uint8_t> bytes;
    uint32_t cid;
    int32_t used;
  } cases[] = {
      {{0x81, 0x40}, 633, 2},
      {{0x81, 0x7E}, 695, 2},
      {{0x41}, 34, 1},           // single-byte code outside the code space, from cidchar
      {{0x42, 0x81}, 0, 1},      // no range: CID 0, one byte
      {{0x82, 0x40}, 1000, 2},
      {{0x81}, 0, 1},            // bytes run out inside a vector
      {{0x9F, 0xFC, 0x41}, 0, 2},  // in the code space, not mapped
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << std::hex << int(c.bytes[0]));
    int32_t used = -1;
    EXPECT_EQ(lookup(*cmap, c.bytes, &used), c.cid);
    EXPECT_EQ(used, c.used);
  }
}

TEST(CMapTableTest, OnlyTheLastByteOfARangeVaries) {
  CMapFiles files;
  files.add("Wide-H",
            "1 begincodespacerange <8140> <9FFC> endcodespacerange\n"
            "1 begincidrange <8140> <827E> 1 endcidrange\n");
  SharedRef<CMapTable> cmap = files.parse("Wide-H");
  ASSERT_TRUE(cmap);
  int32_t used;
  EXPECT_EQ(lookup(*cmap, {0x81, 0x41}, &used), 2u);
  EXPECT_EQ(lookup(*cmap, {0x82, 0x40}, &used), 0u);  // row 0x82 was not stored
}

TEST(CMapTableTest, IdentityMapsWithoutFiles) {
  CMapFiles files;
  SharedRef<CMapTable> v = files.parse("Identity-V");
  ASSERT_TRUE(v);
  EXPECT_EQ(v->writingMode(), 1);
  int32_t used;
  EXPECT_EQ(lookup(*v, {0x12, 0x34}, &used), 0x1234u);
  EXPECT_EQ(used, 2);
  EXPECT_EQ(lookup(*v, {0x12}, &used), 0u);
  EXPECT_EQ(used, 1);  // never more bytes than there are
  EXPECT_TRUE(files.parse("Identity-H"));
  EXPECT_EQ(files.parse("Identity")->writingMode(), 0);
  EXPECT_FALSE(files.parse("No-Such-CMap"));
}

TEST(CMapTableTest, UseCMapAndWritingMode) {
  CMapFiles files;
  files.add("Test-H", kSjisCMap);
  files.add("Test-V",
            "/Test-H usecmap\n/WMode 1 def\n"
            "1 begincidrange <8141> <8142> 7000 endcidrange\n");
  SharedRef<CMapTable> cmap = files.parse("Test-V");
  ASSERT_TRUE(cmap);
  EXPECT_EQ(cmap->writingMode(), 1);
  int32_t used;
  EXPECT_EQ(lookup(*cmap, {0x81, 0x40}, &used), 633u);   // from the used CMap
  EXPECT_EQ(lookup(*cmap, {0x81, 0x42}, &used), 7001u);  // overridden here
  EXPECT_EQ(lookup(*cmap, {0x41}, &used), 34u);

  // A CMap that uses itself ends.
  files.add("Loop-H",
            "/Loop-H usecmap 1 begincodespacerange <8140> <9FFC> endcodespacerange "
            "1 begincidchar <8140> 5 endcidchar");
  SharedRef<CMapTable> loop = files.parse("Loop-H");
  ASSERT_TRUE(loop);
  EXPECT_EQ(lookup(*loop, {0x81, 0x40}, &used), 5u);
}

TEST(CMapTableTest, MalformedEntriesAreSkippedAndTheTreeIsBounded) {
  CMapFiles files;
  files.add("Bad-H",
            "1 begincodespacerange <814> <9FFC> <81> <9F40> <0000000000> <FFFFFFFFFF> <8140> <9FFC> "
            "endcodespacerange\n"
            "3 begincidrange <8140> <81> 9 <zz40> <zz7E> 9 <8140> <8141> x endcidrange\n"
            "1 begincidchar <8140> 77 endcidchar\n"
            "1 begincidrange <8150> <8150>");  // cut short
  SharedRef<CMapTable> cmap = files.parse("Bad-H");
  ASSERT_TRUE(cmap);
  int32_t used;
  EXPECT_EQ(lookup(*cmap, {0x81, 0x40}, &used), 77u);
  EXPECT_EQ(lookup(*cmap, {0x81, 0x41}, &used), 0u);

  // Four-byte code spaces over every value would need 16M levels: the tree
  // stops growing at its bound and lookups still end.
  files.add("Huge-H", "1 begincodespacerange <00000000> <FFFFFFFF> endcodespacerange");
  SharedRef<CMapTable> huge = files.parse("Huge-H");
  ASSERT_TRUE(huge);
  EXPECT_EQ(lookup(*huge, {0xFF, 0xFF, 0xFF, 0xFF}, &used), 0u);
}

TEST(CMapCacheTest, FourMostRecentlyUsedEntries) {
  GlobalSettings settings{ByteString("")};
  auto get = [&](int i) {
    return settings.cMapFor(ByteString(("Collection" + std::to_string(i)).c_str()), ByteString("Identity-H"));
  };
  SharedRef<CMapTable> first = get(1);
  ASSERT_TRUE(first);
  EXPECT_EQ(get(1).get(), first.get());  // served from the cache
  SharedRef<CMapTable> fourth;
  for (int i = 2; i <= 5; ++i) {
    SharedRef<CMapTable> m = get(i);
    if (i == 4) fourth = m;
  }
  // Five collections in turn dropped the first; the fourth is still there.
  EXPECT_NE(get(1).get(), first.get());
  EXPECT_EQ(get(4).get(), fourth.get());
  // The caller's reference outlives the cache's.
  EXPECT_EQ(first->collection(), "Collection1");
}

TEST(ResourceCacheTest, HitMovesToTheFrontAndInsertDropsTheLast) {
  struct Item : SharedObject {
    explicit Item(int v) : value(v) {}
    int value;
  };
  ResourceCache<Item> cache;
  for (int i = 1; i <= 5; ++i) cache.insert(SharedRef<Item>::adopt(new Item(i)));
  // Front to back: 5 4 3 2.
  EXPECT_EQ(cache.slot(0)->value, 5);
  EXPECT_EQ(cache.slot(3)->value, 2);
  EXPECT_FALSE(cache.find([](const Item& it) { return it.value == 1; }));
  SharedRef<Item> hit = cache.find([](const Item& it) { return it.value == 3; });
  ASSERT_TRUE(hit);
  EXPECT_EQ(cache.slot(0)->value, 3);
  EXPECT_EQ(cache.slot(1)->value, 5);
  EXPECT_EQ(cache.slot(2)->value, 4);
  EXPECT_EQ(cache.slot(3)->value, 2);
  EXPECT_EQ(hit->refCount(), 2);  // the cache's and ours
}

}  // namespace

namespace {

// The CMaps and CID-to-Unicode tables the build lays out in Resource/.
TEST(BundledEncodingFilesTest, PredefinedJapaneseCMapsAndCidToUnicode) {
  const std::string resources = TAVREL_RESOURCE_DIR;
  std::string rcPath = platform::tempDirectory() + "/tavrel-rc-XXXXXX";
  int fd = mkstemp(rcPath.data());
  ASSERT_GE(fd, 0);
  const std::string rc = "cMapDir Adobe-Japan1 " + resources + "/CMap\n" +
                         "cidToUnicode Adobe-Japan1 " + resources + "/cidToUnicode/Adobe-Japan1.cidToUnicode\n";
  ASSERT_EQ(write(fd, rc.data(), rc.size()), static_cast<ssize_t>(rc.size()));
  close(fd);
  GlobalSettings settings{ByteString(rcPath.c_str())};
  unlink(rcPath.c_str());

  SharedRef<CMapTable> h = settings.cMapFor(ByteString("Adobe-Japan1"), ByteString("90ms-RKSJ-H"));
  SharedRef<CMapTable> v = settings.cMapFor(ByteString("Adobe-Japan1"), ByteString("90ms-RKSJ-V"));
  ASSERT_TRUE(h);
  ASSERT_TRUE(v);
  EXPECT_EQ(h->writingMode(), 0);
  EXPECT_EQ(v->writingMode(), 1);
  int32_t used;
  EXPECT_EQ(lookup(*h, {0x82, 0x9F}, &used), 842u);  // hiragana small a, Shift-JIS 829F
  EXPECT_EQ(used, 2);
  EXPECT_EQ(lookup(*h, {0x41}, &used), 264u);  // "A": the proportional Roman CIDs from 231
  EXPECT_EQ(used, 1);
  EXPECT_EQ(lookup(*v, {0x82, 0xA0}, &used), 843u);   // hiragana a, through "usecmap"
  EXPECT_EQ(lookup(*v, {0x82, 0x9F}, &used), 7918u);  // small a has a vertical form

  SharedRef<CodeToUnicodeMap> toUnicode = settings.cidToUnicodeFor(ByteString("Adobe-Japan1"));
  ASSERT_TRUE(toUnicode);
  uint32_t u[8];
  ASSERT_EQ(toUnicode->unicodeForCode(842, u, 8), 1);
  EXPECT_EQ(u[0], 0x3041u);
}

}  // namespace

namespace {

// "usecmap" cycles through the settings' cache: twelve CMaps that each use
// all the others. Read path by path that is 11^depth files; each CMap is
// read once instead. Each used CMap's tree is copied over the previous one,
// so the last used CMap's own entry and the CMap's own entry remain.
TEST(CMapCacheTest, UseCMapCyclesAreReadOncePerCMap) {
  TempFolder folder;
  const int kCount = 12;
  for (int i = 0; i < kCount; ++i) {
    std::string text = "1 begincodespacerange <00> <FF> endcodespacerange\n";
    for (int j = 0; j < kCount; ++j)
      if (j != i) text += "/C" + std::to_string(j) + "-H usecmap\n";
    char hex[3];
    std::snprintf(hex, sizeof hex, "%02X", i);
    text += std::string("1 begincidchar <") + hex + "> " + std::to_string(100 + i) + " endcidchar\n";
    folder.write("cmap/C" + std::to_string(i) + "-H", text);
  }
  const std::string rc = folder.write("rc", "cMapDir Test-Cycle " + folder.at("cmap") + "\n");
  GlobalSettings settings{ByteString(rc.c_str())};
  SharedRef<CMapTable> first = settings.cMapFor(ByteString("Test-Cycle"), ByteString("C0-H"));
  ASSERT_TRUE(first);
  int32_t used;
  EXPECT_EQ(lookup(*first, {0x00}, &used), 100u);
  EXPECT_EQ(lookup(*first, {0x0B}, &used), 111u);
  EXPECT_EQ(lookup(*first, {0x0C}, &used), 0u);
}

}  // namespace
