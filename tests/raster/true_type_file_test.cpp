/*
 * Tests the TrueType parser against FreeType, and against hand-built or deliberately damaged
 * copies of an installed sans font. Fonts are split into tables with sfntTables, altered,
 * reassembled with buildSfnt, and opened with makeTrueTypeFile or the TrueTypeFile constructor.
 * The output of writeRepaired is checked for a well-formed table directory, then loaded in
 * FreeType so its character maps, glyph shapes and advances can be compared with the undamaged
 * font. Tests skip when the system font files are absent.
 */
#include "raster/true_type_file.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>

#include "font_test_support.h"

#include FT_OUTLINE_H
#include FT_TRUETYPE_TABLES_H

namespace {

// These are system font paths, and each test that needs them skips when they are missing. The
// first entry is the source of every synthetic variant below.
const char* const kTrueTypeFonts[] = {
    "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf",
    "/usr/share/fonts/truetype/dejavu/DejaVuSerif-Bold.ttf",
    "/usr/share/fonts/truetype/dejavu/DejaVuSansMono.ttf",
};
const char* const kDejaVuSans = kTrueTypeFonts[0];

// Returns an empty vector when the font is missing; callers treat that as the signal to skip.
std::vector<uint8_t> dejaVu() {
  if (!std::filesystem::exists(kDejaVuSans)) return {};
  return readFileBytes(kDejaVuSans);
}

// Sum of all big-endian words of a whole font: 0xB1B0AFBA when the head
// checkSumAdjustment is right.
uint32_t wholeFileChecksum(const std::vector<uint8_t>& b) {
  uint32_t sum = 0;
  // Bytes past the last multiple of 4 are ignored, and the unsigned sum wraps modulo 2^32, which
  // is what the checksum constant assumes.
  for (size_t i = 0; i + 4 <= b.size(); i += 4) sum += readU32(b, i);
  return sum;
}

// Checks the directory of a written font: tags ascending, every table on a
// 4-byte boundary inside the file, and the whole-file checksum.
void expectWellFormedSfnt(const std::vector<uint8_t>& b) {
  ASSERT_GE(b.size(), 12u);
  // The numTables count sits at offset 4 of the 12-byte header. The 16-byte records that follow
  // hold tag, checksum, offset and length; for example, record 2 starts at 12+32=44.
  int n = readU16(b, 4);
  uint32_t prevTag = 0;
  for (int i = 0; i < n; ++i) {
    size_t rec = 12 + 16 * static_cast<size_t>(i);
    uint32_t tag = readU32(b, rec), off = readU32(b, rec + 8), len = readU32(b, rec + 12);
    // Requiring strictly greater tags also rules out duplicate tags.
    EXPECT_GT(tag, prevTag) << "directory not sorted at " << i;
    prevTag = tag;
    EXPECT_EQ(off % 4, 0u);
    // The sum is taken in 64 bits, so a huge offset plus length cannot wrap around and pass the
    // bound check.
    EXPECT_LE(uint64_t{off} + len, b.size());
  }
  EXPECT_EQ(wholeFileChecksum(b), 0xB1B0AFBAu);
}

// Emits each value as a big-endian 16-bit word, keeping only the low 16 bits; for example, 0x1234
// becomes 0x12, 0x34. This lets cmap subtables be spelled out literally.
std::vector<uint8_t> u16s(std::initializer_list<uint32_t> v) {
  std::vector<uint8_t> out;
  for (uint32_t x : v) {
    out.push_back(static_cast<uint8_t>(x >> 8));
    out.push_back(static_cast<uint8_t>(x));
  }
  return out;
}

}  // namespace

// For each font, the glyph count, bounding box, the platform and encoding of every cmap subtable,
// and every code-to-glyph lookup over 0..0xFFFF must agree with FreeType; glyph names must agree
// with FreeType's name index.
TEST(TrueTypeFileTest, CmapAndNameLookupsMatchFreeType) {
  for (const char* path : kTrueTypeFonts) {
    SCOPED_TRACE(path);
    // Because GTEST_SKIP is inside the loop, it ends the whole test at the first missing font,
    // including any fonts after it.
    if (!std::filesystem::exists(path)) GTEST_SKIP() << "fonts-dejavu-core not installed";
    auto ttf = loadTrueTypeFile(path);
    ASSERT_TRUE(ttf);
    FtFace ft(readFileBytes(path));
    ASSERT_TRUE(ft.ok());
    EXPECT_EQ(ttf->glyphCount(), ft.face()->num_glyphs);
    EXPECT_FALSE(ttf->isOpenTypeCff());
    EXPECT_EQ(ttf->boundingBox()[0], ft.face()->bbox.xMin);
    EXPECT_EQ(ttf->boundingBox()[3], ft.face()->bbox.yMax);
    ASSERT_EQ(ttf->cmapCount(), ft.face()->num_charmaps);
    for (int i = 0; i < ttf->cmapCount(); ++i) {
      FT_CharMap cm = ft.face()->charmaps[i];
      EXPECT_EQ(ttf->cmapPlatform(i), cm->platform_id);
      EXPECT_EQ(ttf->cmapEncoding(i), cm->encoding_id);
      if (FT_Get_CMap_Format(cm) > 6) continue;  // formats 12 etc. are not read
      ASSERT_EQ(FT_Set_Charmap(ft.face(), cm), 0);
      int mismatches = 0, mapped = 0;
      // Every code in 0..0xFFFF is tried. The mapped > 90 check keeps a subtable from passing only
      // because both sides return 0 everywhere.
      for (uint32_t code = 0; code <= 0xFFFF; ++code) {
        int want = static_cast<int>(FT_Get_Char_Index(ft.face(), code));
        int got = ttf->glyphForCode(i, code);
        mismatches += want != got;
        mapped += got != 0;
      }
      EXPECT_EQ(mismatches, 0) << "cmap " << i;
      EXPECT_GT(mapped, 90);
    }
    for (int gid = 0; gid < ttf->glyphCount(); ++gid) {
      std::string name = ft.glyphName(gid);
      // Glyphs that FreeType cannot name are skipped.
      if (name.empty()) continue;
      EXPECT_EQ(ttf->glyphForName(name), static_cast<int>(FT_Get_Name_Index(ft.face(), name.c_str())))
          << name;
    }
    EXPECT_EQ(ttf->glyphForName("no-such-glyph"), 0);
    // An unknown name, a cmap index one past the end and a negative cmap index must all give glyph
    // 0 rather than fail.
    EXPECT_EQ(ttf->glyphForCode(ttf->cmapCount(), 'A'), 0);
    EXPECT_EQ(ttf->glyphForCode(-1, 'A'), 0);
  }
}

TEST(TrueTypeFileTest, CollectionIsReadThroughItsFirstFont) {
  auto font = dejaVu();
  if (font.empty()) GTEST_SKIP();
  // A collection header in front; table offsets are from the file start.
  auto tables = sfntTables(font);
  std::vector<uint8_t> ttc = buildSfnt(tables, 0x00010000, 16);
  const uint8_t header[16] = {'t', 't', 'c', 'f', 0, 1, 0, 0, 0, 0, 0, 1, 0, 0, 0, 16};
  std::copy(header, header + 16, ttc.begin());
  auto ttf = makeTrueTypeFile(ttc.data(), static_cast<int32_t>(ttc.size()));
  ASSERT_TRUE(ttf);
  TrueTypeFile plain(font.data(), static_cast<int32_t>(font.size()));
  EXPECT_EQ(ttf->glyphCount(), plain.glyphCount());
  // The (3,1) subtable is looked up separately in each file, so the comparison does not rely on
  // both files having the same cmap index.
  int c = plain.findCmap(3, 1);
  ASSERT_GE(c, 0);
  EXPECT_EQ(ttf->glyphForCode(ttf->findCmap(3, 1), 'A'), plain.glyphForCode(c, 'A'));
  EXPECT_NE(plain.glyphForCode(c, 'A'), 0);
}

TEST(TrueTypeFileTest, CmapFormats0_4_6) {
  auto font = dejaVu();
  if (font.empty()) GTEST_SKIP();
  auto tables = sfntTables(font);
  // cmap with three subtables: format 0 (code 3 -> 7), format 4 (0x41 ->
  // 0x31 through idDelta 0xFFF0; 0x61..0x62 through idRangeOffset -> 5, 0),
  // format 6 (codes 0x100..0x101 -> 9, 10).
  std::vector<uint8_t> f0 = u16s({0, 262, 0});
  // A format 0 subtable is a 6-byte header followed by 256 one-byte glyph ids, 262 bytes in all.
  // Byte 6+3 maps code 3 to glyph 7, and any code of 256 or more must give 0.
  f0.resize(262, 0);
  f0[6 + 3] = 7;
  // Format 4, 3 segments: [0x41,0x41] delta 0xFFF0; [0x61,0x62] via glyph
  // array; [0xFFFF,0xFFFF] delta 1.
  std::vector<uint8_t> f4 = u16s({4, 0, 0, 6, 4, 1, 2,
                                  0x41, 0x62, 0xFFFF, 0,       // endCode, pad
                                  0x41, 0x61, 0xFFFF,          // startCode
                                  0xFFF0, 0, 1,                // idDelta
                                  0, 4, 0,                     // idRangeOffset (segment 1 -> glyph array)
                                  5, 0});                      // glyph array
  // The length field at byte 2 is patched once the subtable's size is known.
  writeU16(f4, 2, static_cast<uint32_t>(f4.size()));
  // The fields are format 6, length 14, language 0, firstCode 0x100 and 2 entries, so only 0x100
  // and 0x101 map.
  std::vector<uint8_t> f6 = u16s({6, 14, 0, 0x100, 2, 9, 10});
  // The cmap header (version, 3 subtables) is followed by 8-byte records of platform, encoding and
  // a 32-bit offset. Record k's offset therefore sits at 4+8k+4, which gives bytes 8, 16 and 24,
  // and the first subtable begins right after this 28-byte header.
  std::vector<uint8_t> cmap = u16s({0, 3, 1, 0, 0, 0, 3, 1, 0, 0, 3, 10, 0, 0});
  writeU32(cmap, 8, static_cast<uint32_t>(cmap.size()));
  writeU32(cmap, 16, static_cast<uint32_t>(cmap.size() + f0.size()));
  writeU32(cmap, 24, static_cast<uint32_t>(cmap.size() + f0.size() + f4.size()));
  cmap.insert(cmap.end(), f0.begin(), f0.end());
  cmap.insert(cmap.end(), f4.begin(), f4.end());
  cmap.insert(cmap.end(), f6.begin(), f6.end());
  // Only cmap is replaced, so the rest of the font still parses.
  findSfntTable(tables, "cmap")->bytes = cmap;
  auto bytes = buildSfnt(tables);
  auto ttf = makeTrueTypeFile(bytes.data(), static_cast<int32_t>(bytes.size()));
  ASSERT_TRUE(ttf);
  ASSERT_EQ(ttf->cmapCount(), 3);
  struct Case {
    int cmap;
    uint32_t code;
    int glyph;
  } cases[] = {
      {0, 3, 7},     {0, 4, 0},      {0, 256, 0},    {0, 100000, 0},               // format 0
      {1, 0x41, 0x31}, {1, 0x40, 0}, {1, 0x61, 5},   {1, 0x62, 0}, {1, 0xFFFF, 0}, // format 4
      {1, 0x10000, 0},
      {2, 0xFF, 0},  {2, 0x100, 9},  {2, 0x101, 10}, {2, 0x102, 0},                // format 6
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "cmap " << c.cmap << " code " << c.code);
    EXPECT_EQ(ttf->glyphForCode(c.cmap, c.code), c.glyph);
  }
}

TEST(TrueTypeFileTest, DamagedFilesAreRefused) {
  auto font = dejaVu();
  if (font.empty()) GTEST_SKIP();
  // Rebuilds the font without one table, leaving every other table intact.
  auto without = [&](const char* tag) {
    auto tables = sfntTables(font);
    tables.erase(std::remove_if(tables.begin(), tables.end(), [&](const SfntTable& t) { return t.tag == tag; }),
                 tables.end());
    return buildSfnt(tables);
  };
  auto locaBeyondFile = [&] {
    auto tables = sfntTables(font);
    SfntTable* loca = findSfntTable(tables, "loca");
    // DejaVu uses long loca entries; the last one points far outside.
    writeU32(loca->bytes, loca->bytes.size() - 4, 0x7FFFFFF0);
    return buildSfnt(tables);
  };
  auto tableBeyondFile = [&] {
    auto tables = sfntTables(font);
    // The directory claims a glyf length of 0x7FFFFFFF, while the table bytes stay their real
    // size.
    findSfntTable(tables, "glyf")->directoryLength = 0x7FFFFFFF;
    return buildSfnt(tables);
  };
  struct Case {
    const char* what;
    std::vector<uint8_t> bytes;
  } cases[] = {
      {"truncated to half", std::vector<uint8_t>(font.begin(), font.begin() + font.size() / 2)},
      {"directory only", std::vector<uint8_t>(font.begin(), font.begin() + 40)},
      {"empty", {}},
      {"no head", without("head")},
      {"no hhea", without("hhea")},
      {"no maxp", without("maxp")},
      {"no hmtx", without("hmtx")},
      {"no loca", without("loca")},
      {"no glyf", without("glyf")},
      {"loca beyond file", locaBeyondFile()},
      {"table beyond file", tableBeyondFile()},
  };
  // Each variant must be refused both ways: makeTrueTypeFile returns null, and the constructor
  // leaves parsed() false. An unparsed file must write nothing.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_FALSE(makeTrueTypeFile(c.bytes.data(), static_cast<int32_t>(c.bytes.size())));
    TrueTypeFile t(c.bytes.data(), static_cast<int32_t>(c.bytes.size()));
    EXPECT_FALSE(t.parsed());
    EXPECT_TRUE(t.writeRepaired().empty());
  }
  EXPECT_FALSE(loadTrueTypeFile("/nonexistent/font.ttf"));
}

TEST(TrueTypeFileTest, HealthyFontIsWrittenByteForByte) {
  auto font = dejaVu();
  if (font.empty()) GTEST_SKIP();
  // DejaVu abbreviates its metrics; a copy with full metrics is healthy.
  TrueTypeFile original(font.data(), static_cast<int32_t>(font.size()));
  ASSERT_TRUE(original.parsed());
  // A healthy font must survive a second repair byte for byte, which makes writeRepaired
  // idempotent on its own output.
  std::vector<uint8_t> healthy = original.writeRepaired();
  TrueTypeFile again(healthy.data(), static_cast<int32_t>(healthy.size()));
  ASSERT_TRUE(again.parsed());
  EXPECT_EQ(again.writeRepaired(), healthy);
}

// Each repair case damages DejaVu Sans, writes it repaired, and checks that
// FreeType loads the result with the original's glyphs (except where the
// repair changes them on purpose).
TEST(TrueTypeFileTest, RepairsDamagedFonts) {
  auto font = dejaVu();
  if (font.empty()) GTEST_SKIP();
  FtFace reference(font);
  ASSERT_TRUE(reference.ok());
  // The reference glyph count is also the number of long metrics and the loca length that every
  // repaired font must have.
  const int glyphs = static_cast<int>(reference.face()->num_glyphs);

  // Glyphs 36 and 37 ('A', 'B') stored the other way round: the loca
  // decreases once.
  auto swappedGlyphs = [&](std::vector<SfntTable>& t) {
    SfntTable* loca = findSfntTable(t, "loca");
    SfntTable* glyf = findSfntTable(t, "glyf");
    // With 4-byte loca entries, glyph g spans loca[g] to loca[g+1]. For example, with a=100, b=150
    // and c=190, glyph 37's 40 bytes move to 100..140 and glyph 36's 50 bytes to 140..190. That
    // gives loca[36]=140 and loca[37]=100, while loca[38] stays at 190.
    uint32_t a = readU32(loca->bytes, 4 * 36), b = readU32(loca->bytes, 4 * 37), c = readU32(loca->bytes, 4 * 38);
    ASSERT_TRUE(a < b && b < c);
    std::vector<uint8_t> g36(glyf->bytes.begin() + a, glyf->bytes.begin() + b);
    std::vector<uint8_t> g37(glyf->bytes.begin() + b, glyf->bytes.begin() + c);
    std::copy(g37.begin(), g37.end(), glyf->bytes.begin() + a);
    std::copy(g36.begin(), g36.end(), glyf->bytes.begin() + a + g37.size());
    writeU32(loca->bytes, 4 * 36, static_cast<uint32_t>(a + g37.size()));
    writeU32(loca->bytes, 4 * 37, a);
  };
  const int kShortGlyph = 36;  // 'A'
  auto shortGlyph = [&](std::vector<SfntTable>& t) {
    // Glyph 36 keeps only 8 bytes: the loca entry after it moves down and the
    // rest of the glyph is dead space.
    SfntTable* loca = findSfntTable(t, "loca");
    uint32_t a = readU32(loca->bytes, 4 * kShortGlyph), b = readU32(loca->bytes, 4 * kShortGlyph + 4);
    // A glyph longer than 12 bytes guarantees that truncating it to 8 actually removes data.
    ASSERT_GT(b - a, 12u);
    SfntTable* glyf = findSfntTable(t, "glyf");
    glyf->bytes.erase(glyf->bytes.begin() + a + 8, glyf->bytes.begin() + b);
    // Every later entry moves down by the removed amount, up to and including the final entry at
    // index glyphs, so all other glyphs keep their bytes.
    for (int g = kShortGlyph + 1; g <= glyphs; ++g) {
      writeU32(loca->bytes, 4 * g, readU32(loca->bytes, 4 * g) - (b - a - 8));
    }
  };
  auto oneLongMetric = [&](std::vector<SfntTable>& t) {
    // Offset 34 of hhea is numberOfHMetrics. Setting it to 1 leaves a single full metric that
    // every glyph shares.
    writeU16(findSfntTable(t, "hhea")->bytes, 34, 1);
  };
  auto drop = [](const char* tag) {
    return [tag](std::vector<SfntTable>& t) {
      t.erase(std::remove_if(t.begin(), t.end(), [&](const SfntTable& x) { return x.tag == tag; }), t.end());
    };
  };
  // A table with no bytes, which repair must drop.
  auto zeroLengthTable = [](std::vector<SfntTable>& t) { t.push_back(SfntTable{"zzzz", {}}); };
  auto shortCmap = [](std::vector<SfntTable>& t) {
    SfntTable* cmap = findSfntTable(t, "cmap");
    // The cmap data runs 100 bytes past the length recorded for it in the directory.
    cmap->directoryLength = static_cast<int64_t>(cmap->bytes.size()) - 100;
  };

  struct Case {
    const char* what;
    std::function<void(std::vector<SfntTable>&)> damage;
    bool sameCmap;    // FreeType maps codes as in the original
    bool sameShapes;  // every glyph as in the original
  } cases[] = {
      {"two glyphs swapped (unsorted loca)", swappedGlyphs, true, true},
      {"glyph of 8 bytes", shortGlyph, true, false},
      {"numberOfHMetrics 1", oneLongMetric, true, false},
      {"no OS/2, no post", [&](auto& t) { drop("OS/2")(t); drop("post")(t); }, true, true},
      {"no name", drop("name"), true, true},
      {"no cmap", drop("cmap"), false, true},
      {"zero-length table", zeroLengthTable, true, true},
      {"cmap longer than its table", shortCmap, true, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    auto tables = sfntTables(font);
    c.damage(tables);
    auto damaged = buildSfnt(tables);
    auto ttf = makeTrueTypeFile(damaged.data(), static_cast<int32_t>(damaged.size()));
    ASSERT_TRUE(ttf);
    std::vector<uint8_t> repaired = ttf->writeRepaired();
    // Every case has damage that repair must rewrite, so the output can never equal its input.
    ASSERT_NE(repaired, damaged);
    expectWellFormedSfnt(repaired);
    auto rt = sfntTables(repaired);
    // Every required table must be present after repair, including tables that the damage removed.
    for (const char* tag : {"OS/2", "cmap", "glyf", "head", "hhea", "hmtx", "loca", "maxp", "name", "post"}) {
      EXPECT_TRUE(findSfntTable(rt, tag)) << tag;
    }
    EXPECT_FALSE(findSfntTable(rt, "zzzz"));
    // Long metrics for every glyph, and a loca that never decreases.
    EXPECT_EQ(readU16(findSfntTable(rt, "hhea")->bytes, 34), glyphs);
    EXPECT_EQ(findSfntTable(rt, "hmtx")->bytes.size(), 4u * glyphs);
    const auto& loca = findSfntTable(rt, "loca")->bytes;
    // loca has glyphs+1 entries, so g+1 reaches the final end offset.
    for (int g = 0; g < glyphs; ++g) ASSERT_LE(readU32(loca, 4 * g), readU32(loca, 4 * g + 4)) << g;

    FtFace ft(repaired);
    ASSERT_TRUE(ft.ok());
    EXPECT_EQ(ft.face()->num_glyphs, glyphs);
    if (c.sameCmap) {
      for (uint32_t code : {0x20u, 0x41u, 0x7Au, 0xE9u, 0x3A9u, 0x20ACu}) {
        EXPECT_EQ(FT_Get_Char_Index(ft.face(), code), FT_Get_Char_Index(reference.face(), code)) << code;
      }
    } else {
      // Without a cmap the damaged font parses with none. Repair adds a single platform-1 subtable
      // that maps 0x41 to glyph 0x41.
      ASSERT_EQ(ttf->cmapCount(), 0);
      auto again = makeTrueTypeFile(repaired.data(), static_cast<int32_t>(repaired.size()));
      ASSERT_TRUE(again);
      ASSERT_EQ(again->cmapCount(), 1);
      EXPECT_EQ(again->cmapPlatform(0), 1);
      EXPECT_EQ(again->glyphForCode(0, 0x41), 0x41);
    }
    int differing = 0;
    // The differing count is asserted only for cases whose shapes must stay the same; the two
    // cases that change glyphs are checked in the blocks below.
    for (int g = 0; g < glyphs; ++g) differing += !(shapeOf(ft.face(), g) == shapeOf(reference.face(), g));
    if (c.sameShapes) {
      EXPECT_EQ(differing, 0);
    }
  }

  // The specific effects of two repairs.
  {
    auto tables = sfntTables(font);
    shortGlyph(tables);
    auto damaged = buildSfnt(tables);
    // FreeType loads directly from the repaired bytes of a temporary TrueTypeFile.
    FtFace ft(TrueTypeFile(damaged.data(), static_cast<int32_t>(damaged.size())).writeRepaired());
    ASSERT_EQ(FT_Load_Glyph(ft.face(), kShortGlyph, FT_LOAD_NO_SCALE), 0);
    // The glyph after the shortened one must keep its original shape, which shows that the shifted
    // loca entries were honoured.
    EXPECT_EQ(ft.face()->glyph->outline.n_points, 0);  // the 8-byte glyph became empty
    EXPECT_EQ(shapeOf(ft.face(), kShortGlyph + 1), shapeOf(reference.face(), kShortGlyph + 1));
  }
  {
    auto tables = sfntTables(font);
    oneLongMetric(tables);
    auto damaged = buildSfnt(tables);
    FtFace ft(TrueTypeFile(damaged.data(), static_cast<int32_t>(damaged.size())).writeRepaired());
    // Repair spreads the single long metric to every glyph, so sampled glyphs, including the last,
    // all take glyph 0's advance.
    FT_Pos first = shapeOf(reference.face(), 0).advance;
    for (int g : {0, 1, 36, glyphs - 1}) {
      EXPECT_EQ(shapeOf(ft.face(), g).advance, first) << g;
    }
  }
}
