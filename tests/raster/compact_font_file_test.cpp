/*
 * Tests the CFF reader against FreeType, using installed OpenType CFF fonts and small fixtures
 * built here. Its Type 1 output must load in FreeType with the same glyphs. The fixture writer
 * builds INDEXes, DICTs and charstrings by hand. layoutCff places the blocks after the fixed
 * header tables. The fixtures cover a CID-keyed charset, biased local subroutines, damaged data
 * and bounded subroutine nesting. Tests that need the installed font files skip when those files
 * are absent.
 */
#include "raster/compact_font_file.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "font_test_support.h"
#include "raster/true_type_file.h"

#include FT_CID_H
#include FT_OUTLINE_H

namespace {

using Bytes = std::vector<uint8_t>;

// ---- a small CFF writer for fixtures ----

Bytes cffIndex(const std::vector<Bytes>& entries) {
  // Layout is the count as two big-endian bytes, then offSize 4, then count + 1 offsets starting
  // at 1, then the data. For entries of 3 and 5 bytes this gives 00 02, 04, offsets 1, 4, 9 and
  // then 8 data bytes, 23 bytes in all.
  Bytes out = {static_cast<uint8_t>(entries.size() >> 8), static_cast<uint8_t>(entries.size())};
  // An empty INDEX is just its zero count, with no offSize or offsets.
  if (entries.empty()) return out;
  out.push_back(4);
  uint32_t off = 1;
  auto put32 = [&out](uint32_t v) {
    for (int s = 24; s >= 0; s -= 8) out.push_back(static_cast<uint8_t>(v >> s));
  };
  put32(off);
  // Each offset is the running end of the data so far, so the last one is one past the final byte.
  for (const Bytes& e : entries) put32(off += static_cast<uint32_t>(e.size()));
  for (const Bytes& e : entries) out.insert(out.end(), e.begin(), e.end());
  return out;
}

Bytes text(const std::string& s) { return Bytes(s.begin(), s.end()); }

// DICT operand: always the 5-byte form, so sizes do not depend on values.
void dictInt(Bytes& d, int32_t v) {
  // 29 is the DICT prefix for a four-byte big-endian integer.
  d.push_back(29);
  for (int s = 24; s >= 0; s -= 8) d.push_back(static_cast<uint8_t>(static_cast<uint32_t>(v) >> s));
}

void dictOp(Bytes& d, int op) {
  // Values from 1200 up stand for escaped two-byte operators, so 1230 is written as 12 30.
  if (op >= 1200) d.push_back(12);
  d.push_back(static_cast<uint8_t>(op >= 1200 ? op - 1200 : op));
}

// Type 2 charstring numbers (small and 28-forms are enough here).
void csInt(Bytes& c, int v) {
  // The one-byte form stores v + 139, so 0 becomes 139 and -107 becomes 32. Other values use 28
  // and a 16-bit two's-complement value, so 300 gives 28 01 2C.
  if (v >= -107 && v <= 107) {
    c.push_back(static_cast<uint8_t>(v + 139));
  } else {
    c.push_back(28);
    c.push_back(static_cast<uint8_t>(static_cast<uint16_t>(v) >> 8));
    c.push_back(static_cast<uint8_t>(v));
  }
}

Bytes charstring(std::initializer_list<int> tokens) {
  // Values >= 1000 are operators (1000 + op; 1012xx escaped), others numbers.
  Bytes c;
  for (int t : tokens) {
    // Operators reuse dictOp, because escaped charstring operators are also 12 followed by a byte.
    // Because of this split, numbers of 1000 or more cannot be written as operands.
    if (t >= 1000) {
      dictOp(c, t - 1000);
    } else {
      csInt(c, t);
    }
  }
  return c;
}

// These are Type 2 charstring operators in the token form above; for example, rmoveto is 21 and
// rlineto is 5.
constexpr int kRmoveto = 1021, kRlineto = 1005, kHlineto = 1006, kVlineto = 1007, kEndchar = 1014,
              kCallsubr = 1010, kReturn = 1011;

// A square contour at (x, y) of the given size.
Bytes squareGlyph(int width, int x, int y, int size) {
  // The first operand is the width, and rmoveto takes x and y. The three line operators then draw
  // right, up and back left, and endchar closes the path.
  return charstring({width, x, y, kRmoveto, size, kHlineto, size, kVlineto, -size, kHlineto, kEndchar});
}

// Lays out header, Name, Top DICT, String, Global Subrs INDEXes and then the
// given blocks; topDict(offsets of the blocks) builds the Top DICT, whose
// size must not depend on the offsets.
Bytes layoutCff(const std::string& name, const std::vector<std::string>& strings,
                const std::function<Bytes(const std::vector<int32_t>&)>& topDict,
                const std::vector<Bytes>& blocks) {
  std::vector<Bytes> stringEntries;
  for (const auto& s : strings) stringEntries.push_back(text(s));
  // The header is version 1.0, header size 4, offset size 4.
  Bytes head = {1, 0, 4, 4};
  Bytes nameIdx = cffIndex({text(name)});
  Bytes strIdx = cffIndex(stringEntries);
  Bytes gsubrIdx = cffIndex({});
  // The Top DICT is measured with zero offsets. Because dictInt has a fixed size, the real Top
  // DICT has the same length, so the block offsets computed from this size stay right.
  size_t topSize = cffIndex({topDict(std::vector<int32_t>(blocks.size(), 0))}).size();
  std::vector<int32_t> offsets;
  // Blocks start after the Global Subrs INDEX, and offsets count from the first header byte.
  size_t pos = head.size() + nameIdx.size() + topSize + strIdx.size() + gsubrIdx.size();
  for (const Bytes& b : blocks) {
    offsets.push_back(static_cast<int32_t>(pos));
    pos += b.size();
  }
  Bytes out = head;
  // The Top DICT is built again here, now with the real block offsets.
  for (const Bytes& b : {nameIdx, cffIndex({topDict(offsets)}), strIdx, gsubrIdx}) out.insert(out.end(), b.begin(), b.end());
  for (const Bytes& b : blocks) out.insert(out.end(), b.begin(), b.end());
  return out;
}

// CID-keyed font with glyphs for CIDs 0, 5 and 9.
Bytes cidFont() {
  Bytes charStrings = cffIndex({squareGlyph(0, 0, 0, 10), squareGlyph(0, 0, 0, 20), squareGlyph(0, 0, 0, 30)});
  // Charset format 0 gives glyphs 1 and 2 the CIDs 5 and 9 as 16-bit values; glyph 0 is CID 0 and
  // has no entry.
  Bytes charset = {0, 0, 5, 0, 9};
  // FDSelect format 0 assigns font DICT 0 to each of the three glyphs.
  Bytes fdSelect = {0, 0, 0, 0};
  Bytes privateDict;
  dictInt(privateDict, 500);
  dictOp(privateDict, 20);  // defaultWidthX
  // The single Font DICT points to the Private DICT by its size and offset.
  auto fdArray = [&](int32_t privateOffset) {
    Bytes fd;
    dictInt(fd, static_cast<int32_t>(privateDict.size()));
    dictInt(fd, privateOffset);
    dictOp(fd, 18);
    return cffIndex({fd});
  };
  // A zero-filled placeholder of the same size keeps every block offset unchanged when the real
  // FDArray later replaces it.
  size_t fdArraySize = fdArray(0).size();
  // blocks: charstrings, charset, fdselect, fdarray, private
  std::vector<Bytes> blocks = {charStrings, charset, fdSelect, Bytes(fdArraySize), privateDict};
  // The ROS operands 391 and 392 refer to the two String INDEX entries, with supplement 0. The
  // other operands give the charset, CharStrings, FDArray and FDSelect offsets.
  auto top = [](const std::vector<int32_t>& o) {
    Bytes d;
    dictInt(d, 391);
    dictInt(d, 392);
    dictInt(d, 0);
    dictOp(d, 1230);  // ROS
    dictInt(d, o[1]);
    dictOp(d, 15);
    dictInt(d, o[0]);
    dictOp(d, 17);
    dictInt(d, o[3]);
    dictOp(d, 1236);
    dictInt(d, o[2]);
    dictOp(d, 1237);
    return d;
  };
  Bytes first = layoutCff("TestCID", {"Adobe", "Identity"}, top, blocks);
  // Now that the private offset is known, fill in the FDArray.
  size_t privateOffset = first.size() - privateDict.size();
  blocks[3] = fdArray(static_cast<int32_t>(privateOffset));
  // The second layout has the same block sizes, so the private offset written into the FDArray
  // stays valid.
  return layoutCff("TestCID", {"Adobe", "Identity"}, top, blocks);
}

// Name-keyed font with glyphs .notdef, A, B, C... (the given charstrings),
// local subroutines subrs, defaultWidthX 400 and nominalWidthX 500.
Bytes nameKeyedFont(const std::vector<Bytes>& glyphs, const std::vector<Bytes>& subrs) {
  // Glyph 0 is an empty .notdef, and charset format 0 lists one two-byte SID for each glyph after
  // it.
  std::vector<Bytes> charStringEntries = {charstring({kEndchar})};
  Bytes charset = {0};
  for (size_t i = 0; i < glyphs.size(); ++i) {
    charStringEntries.push_back(glyphs[i]);
    charset.push_back(0);
    charset.push_back(static_cast<uint8_t>(34 + i));  // SIDs of A, B, C, ...
  }
  Bytes charStrings = cffIndex(charStringEntries);
  Bytes subrIdx = cffIndex(subrs);
  Bytes privateDict;
  dictInt(privateDict, 400);
  dictOp(privateDict, 20);  // defaultWidthX
  dictInt(privateDict, 500);
  dictOp(privateDict, 21);  // nominalWidthX
  // The Subrs offset is relative to the Private DICT. Its 12 bytes so far plus this 6-byte entry
  // make 18, the DICT's final size, so the Subrs INDEX must be the next block.
  dictInt(privateDict, static_cast<int32_t>(privateDict.size() + 6));
  dictOp(privateDict, 19);  // Subrs, right after the Private DICT
  std::vector<Bytes> blocks = {charStrings, charset, privateDict, subrIdx};
  // There is no Encoding operator in this Top DICT, and the version operand 391 refers to the one
  // String INDEX entry.
  auto top = [&](const std::vector<int32_t>& o) {
    Bytes d;
    dictInt(d, 391);
    dictOp(d, 0);  // version
    dictInt(d, o[1]);
    dictOp(d, 15);
    dictInt(d, o[0]);
    dictOp(d, 17);
    dictInt(d, static_cast<int32_t>(privateDict.size()));
    dictInt(d, o[2]);
    dictOp(d, 18);
    return d;
  };
  return layoutCff("SubrTest", {"001.001"}, top, blocks);
}

// Glyph "A" draws through local subroutine 1400 of 1500 (bias 1131), "B"
// through two nested calls.
Bytes subrFont() {
  // With 1500 subroutines the bias is 1131, so an operand n calls subroutine n + 1131. Entries not
  // set below just return.
  std::vector<Bytes> subrs(1500, charstring({kReturn}));
  subrs[1400] = charstring({0, 100, kRlineto, 100, 0, kRlineto, 0, -100, kRlineto, kReturn});
  subrs[10] = charstring({1401 - 1131, kCallsubr, kReturn});
  subrs[1401] = charstring({0, 50, kRlineto, 50, 0, kRlineto, kReturn});
  // Glyph A has width 100 over nominal 500, starts at (50, 50) and draws up, right and down by
  // 100. Glyph B has no width operand, so it gets the default 400. B reaches subroutine 1401
  // through subroutine 10.
  return nameKeyedFont({charstring({100, 50, 50, kRmoveto, 1400 - 1131, kCallsubr, kEndchar}),
                        charstring({10, 10, kRmoveto, 10 - 1131, kCallsubr, kEndchar})},
                       subrs);
}

// Glyph by glyph: same name present, same contours, bounding box within one
// unit, same advance.
void expectSameGlyphs(FT_Face cff, FT_Face t1, const CompactFontFile& font) {
  // This counts the differing glyphs; only the first five are described, and the total is checked
  // at the end.
  int differing = 0;
  for (int g = 0; g < font.glyphCount(); ++g) {
    std::string name = font.glyphName(g);
    // A missing name gives index 0, whose name then differs, so the glyph is reported as missing.
    FT_UInt t1Index = FT_Get_Name_Index(t1, name.c_str());
    char buf[128] = {0};
    FT_Get_Glyph_Name(t1, t1Index, buf, sizeof buf);
    if (name != buf) {
      ADD_FAILURE() << "glyph " << name << " missing";
      continue;
    }
    GlyphShape a = shapeOf(cff, g), b = shapeOf(t1, t1Index);
    // Contour counts must match exactly, while box edges and advance may differ by one unit.
    bool same = a.contours == b.contours && std::labs(a.box.xMin - b.box.xMin) <= 1 &&
                std::labs(a.box.yMin - b.box.yMin) <= 1 && std::labs(a.box.xMax - b.box.xMax) <= 1 &&
                std::labs(a.box.yMax - b.box.yMax) <= 1 && std::labs(a.advance - b.advance) <= 1;
    if (!same && differing++ < 5) {
      ADD_FAILURE() << "glyph " << name << ": contours " << a.contours << "/" << b.contours << " box "
                    << a.box.xMin << "," << a.box.yMin << "," << a.box.xMax << "," << a.box.yMax << " / "
                    << b.box.xMin << "," << b.box.yMin << "," << b.box.xMax << "," << b.box.yMax << " advance "
                    << a.advance << "/" << b.advance;
    }
  }
  EXPECT_EQ(differing, 0);
}

}  // namespace

TEST(CompactFontFileTest, OpenTypeCffFontsMatchFreeType) {
  struct Case {
    const char* path;
    int minEncoded;  // codes the built-in encoding maps to glyphs
  } cases[] = {
      {"/usr/share/fonts/opentype/urw-base35/NimbusSans-Regular.otf", 140},
      {"/usr/share/fonts/opentype/urw-base35/C059-Italic.otf", 140},
      {"/usr/share/fonts/opentype/urw-base35/StandardSymbolsPS.otf", 0},  // empty custom encoding
      {"/usr/share/fonts/opentype/urw-base35/Z003-MediumItalic.otf", 140},
  };
  // GTEST_SKIP inside the loop ends the whole test at the first missing file.
  for (const auto& [path, minEncoded] : cases) {
    SCOPED_TRACE(path);
    if (!std::filesystem::exists(path)) GTEST_SKIP() << "fonts-urw-base35 not installed";
    Bytes otf = readFileBytes(path);
    auto ttf = loadTrueTypeFile(path);
    ASSERT_TRUE(ttf);
    EXPECT_TRUE(ttf->isOpenTypeCff());
    // No repaired bytes are expected for these files.
    EXPECT_TRUE(ttf->writeRepaired().empty());
    EXPECT_TRUE(ttf->compactCidToGlyphMap().empty());  // name-keyed

    auto tables = sfntTables(otf);
    SfntTable* cffTable = findSfntTable(tables, "CFF ");
    ASSERT_TRUE(cffTable);
    // The bare CFF table is parsed here, and FreeType loads the same bytes for comparison.
    auto cff = makeCompactFontFile(cffTable->bytes.data(), static_cast<int32_t>(cffTable->bytes.size()));
    ASSERT_TRUE(cff);
    FtFace ft(cffTable->bytes);
    ASSERT_TRUE(ft.ok());
    EXPECT_FALSE(cff->isCidKeyed());
    EXPECT_EQ(cff->name(), FT_Get_Postscript_Name(ft.face()));
    ASSERT_EQ(cff->glyphCount(), ft.face()->num_glyphs);
    for (int g = 0; g < cff->glyphCount(); ++g) ASSERT_EQ(cff->glyphName(g), ft.glyphName(g)) << g;

    // The built-in encoding against FreeType's Adobe charmap of the font.
    const char* const* enc = cff->encoding();
    ASSERT_TRUE(enc);
    // The standard, custom and expert charmaps are tried in that order, and the first one FreeType
    // accepts is kept.
    ASSERT_TRUE(FT_Select_Charmap(ft.face(), FT_ENCODING_ADOBE_STANDARD) == 0 ||
                FT_Select_Charmap(ft.face(), FT_ENCODING_ADOBE_CUSTOM) == 0 ||
                FT_Select_Charmap(ft.face(), FT_ENCODING_ADOBE_EXPERT) == 0);
    int mapped = 0;
    for (int code = 0; code < 256; ++code) {
      FT_UInt gid = FT_Get_Char_Index(ft.face(), static_cast<FT_ULong>(code));
      bool present = enc[code] && FT_Get_Name_Index(ft.face(), enc[code]) != 0;
      // Each code that FreeType maps must be named by the encoding with that same glyph. A code
      // FreeType leaves unmapped may only name a glyph the font lacks.
      if (gid != 0) {
        ASSERT_TRUE(enc[code]) << code;
        EXPECT_EQ(ft.glyphName(gid), enc[code]) << code;
        ++mapped;
      } else {
        EXPECT_FALSE(present) << code;
      }
    }
    EXPECT_GE(mapped, minEncoded);

    // Written as Type 1 (hex eexec, as the Type 1 back end asks for it).
    Bytes t1 = cff->writeAsType1(nullptr, nullptr, true);
    FtFace t1Face(t1);
    ASSERT_TRUE(t1Face.ok());
    EXPECT_STREQ(FT_Get_Postscript_Name(t1Face.face()), cff->name().c_str());
    EXPECT_EQ(t1Face.face()->num_glyphs, cff->glyphCount());
    expectSameGlyphs(ft.face(), t1Face.face(), *cff);
  }
}

TEST(CompactFontFileTest, HexEexecLinesHave64Digits) {
  const char* path = "/usr/share/fonts/opentype/urw-base35/NimbusSans-Regular.otf";
  if (!std::filesystem::exists(path)) GTEST_SKIP();
  auto tables = sfntTables(readFileBytes(path));
  Bytes cffBytes = findSfntTable(tables, "CFF ")->bytes;
  // The reader is constructed directly here, so success is read from parsed() rather than from a
  // null pointer.
  CompactFontFile cff(cffBytes.data(), static_cast<int32_t>(cffBytes.size()));
  ASSERT_TRUE(cff.parsed());
  // Only code 65 gets a name, so the written Encoding array must hold exactly that one entry.
  const char* names[256] = {};
  names[65] = "B";
  Bytes out = cff.writeAsType1("Renamed", names, true);
  std::string s(out.begin(), out.end());
  // rfind at position 0 checks that the header begins the output.
  EXPECT_EQ(s.rfind("%!FontType1-1.0: Renamed", 0), 0u);
  EXPECT_NE(s.find("/FontName /Renamed def\n"), std::string::npos);
  EXPECT_NE(s.find("/Encoding 256 array\n"), std::string::npos);
  EXPECT_NE(s.find("dup 65 /B put\n"), std::string::npos);
  EXPECT_EQ(s.find("dup 66 "), std::string::npos);
  size_t start = s.find("currentfile eexec\n");
  // The hex section runs from after the 18-character eexec line to the first line of 64 zeros.
  size_t end = s.find(std::string(64, '0') + "\n");
  ASSERT_NE(start, std::string::npos);
  ASSERT_NE(end, std::string::npos);
  std::string hex = s.substr(start + 18, end - start - 18);
  size_t lines = 0, pos = 0;
  while (pos < hex.size()) {
    size_t nl = hex.find('\n', pos);
    ASSERT_NE(nl, std::string::npos);
    std::string line = hex.substr(pos, nl - pos);
    EXPECT_EQ(line.find_first_not_of("0123456789ABCDEF"), std::string::npos);
    // Each line except the last must be exactly 64 uppercase hex digits.
    if (nl + 1 < hex.size()) {
      EXPECT_EQ(line.size(), 64u) << "line " << lines;
    }
    ++lines;
    pos = nl + 1;
  }
  EXPECT_GT(lines, 100u);
  // The output must end with the 12-character cleartomark line.
  EXPECT_EQ(s.substr(s.size() - 12), "cleartomark\n");
  // Renamed and re-encoded, it still loads with its glyphs.
  FtFace t1(out);
  ASSERT_TRUE(t1.ok());
  EXPECT_STREQ(FT_Get_Postscript_Name(t1.face()), "Renamed");
}

TEST(CompactFontFileTest, CidKeyedCharsetGivesCidToGlyphMap) {
  Bytes font = cidFont();
  Bytes stray = font;
  // The reader must still find the header after a leading byte.
  stray.insert(stray.begin(), 0x0A);  // a stray byte before the header
  for (const Bytes* bytes : {&font, &stray}) {
    SCOPED_TRACE(bytes == &font ? "plain" : "stray leading byte");
    auto cff = makeCompactFontFile(bytes->data(), static_cast<int32_t>(bytes->size()));
    ASSERT_TRUE(cff);
    EXPECT_TRUE(cff->isCidKeyed());
    EXPECT_EQ(cff->name(), "TestCID");
    EXPECT_EQ(cff->encoding(), nullptr);
    std::vector<int32_t> map = cff->cidToGlyphMap();
    // The index is the CID and the value the glyph, so CID 5 maps to glyph 1 and CID 9 to glyph 2.
    // Every other CID maps to 0, and the length is the highest CID plus one.
    EXPECT_EQ(map, (std::vector<int32_t>{0, 0, 0, 0, 0, 1, 0, 0, 0, 2}));
  }
  // FreeType agrees on the CIDs.
  FtFace ft(font);
  ASSERT_TRUE(ft.ok());
  for (FT_UInt g = 0; g < 3; ++g) {
    FT_UInt cid = 0;
    ASSERT_EQ(FT_Get_CID_From_Glyph_Index(ft.face(), g, &cid), 0);
    // charsetEntry(g) must equal FreeType's CID for glyph g, which is 0, 5 or 9.
    EXPECT_EQ(static_cast<int>(cid), makeCompactFontFile(font.data(), static_cast<int32_t>(font.size()))->charsetEntry(g));
  }
  // An OpenType wrapper hands the same map out.
  const char* otf = "/usr/share/fonts/opentype/urw-base35/NimbusSans-Regular.otf";
  if (std::filesystem::exists(otf)) {
    auto tables = sfntTables(readFileBytes(otf));
    // The fixture replaces the real font's CFF table, and the rebuilt file must report the same
    // CID map.
    findSfntTable(tables, "CFF ")->bytes = font;
    Bytes wrapped = buildSfnt(tables, 0x4F54544F);  // "OTTO"
    auto ttf = makeTrueTypeFile(wrapped.data(), static_cast<int32_t>(wrapped.size()));
    ASSERT_TRUE(ttf);
    EXPECT_EQ(ttf->compactCidToGlyphMap(), (std::vector<int32_t>{0, 0, 0, 0, 0, 1, 0, 0, 0, 2}));
  }
}

TEST(CompactFontFileTest, LocalSubroutinesUseTheirBiasAndAreInlined) {
  Bytes font = subrFont();
  auto cff = makeCompactFontFile(font.data(), static_cast<int32_t>(font.size()));
  ASSERT_TRUE(cff);
  EXPECT_EQ(cff->glyphName(1), "A");
  EXPECT_EQ(cff->glyphName(2), "B");
  // This holds because the Top DICT has no Encoding operator.
  EXPECT_TRUE(cff->encodingIsStandard());
  FtFace ft(font);
  ASSERT_TRUE(ft.ok());
  Bytes t1 = cff->writeAsType1(nullptr, nullptr, false);
  std::string s(t1.begin(), t1.end());
  // Without hex, the header line is expected to start with the font name directly followed by the
  // version string.
  EXPECT_EQ(s.rfind("%!FontType1-1.0: SubrTest001.001\n", 0), 0u);
  EXPECT_NE(s.find("/Encoding StandardEncoding def\n"), std::string::npos);
  FtFace t1Face(t1);
  ASSERT_TRUE(t1Face.ok());
  expectSameGlyphs(ft.face(), t1Face.face(), *cff);
  // "A": a 100-unit square from (50, 50) drawn by subroutine 1400; "B": a
  // 50-unit square drawn through two nested calls. Widths: nominal + 100,
  // and the default.
  GlyphShape a = shapeOf(t1Face.face(), FT_Get_Name_Index(t1Face.face(), const_cast<char*>("A")));
  EXPECT_EQ(a.contours, 1);
  EXPECT_EQ(a.box.xMin, 50);
  EXPECT_EQ(a.box.yMax, 150);
  EXPECT_EQ(a.advance, 600);
  GlyphShape b = shapeOf(t1Face.face(), FT_Get_Name_Index(t1Face.face(), const_cast<char*>("B")));
  EXPECT_EQ(b.box.xMax, 60);
  EXPECT_EQ(b.box.yMax, 60);
  EXPECT_EQ(b.advance, 400);
}

TEST(CompactFontFileTest, DamagedFontsAreRefused) {
  Bytes good = subrFont();
  // cut(n) keeps the first n bytes, clamped to the font's length.
  auto cut = [&](size_t n) { return Bytes(good.begin(), good.begin() + std::min(n, good.size())); };
  Bytes badOffSize = good;
  // Byte 6 follows the 4-byte header and the 2-byte Name INDEX count; 7 is outside the offSize
  // range of 1 to 4.
  badOffSize[4 + 2] = 7;  // Name INDEX offSize
  Bytes noCharStrings = cidFont();
  // CharStrings operator (17) of the Top DICT turned into an unknown one.
  for (size_t i = 0; i + 1 < noCharStrings.size(); ++i) {
    // This matches an operator byte 17 that directly follows a 5-byte integer operand, and only
    // the first such match is changed.
    if (noCharStrings[i] == 17 && i >= 5 && noCharStrings[i - 5] == 29) {
      noCharStrings[i] = 0x16;
      break;
    }
  }
  struct Case {
    const char* what;
    Bytes bytes;
  } cases[] = {
      {"empty", {}},
      {"header only", cut(4)},
      {"cut inside the Top DICT", cut(30)},
      {"cut inside the CharStrings", cut(good.size() / 4)},
      {"bad offSize", badOffSize},
      {"no CharStrings", noCharStrings},
  };
  // Each damaged input must be refused by the factory and the constructor alike, and must produce
  // no Type 1 output.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_FALSE(makeCompactFontFile(c.bytes.data(), static_cast<int32_t>(c.bytes.size())));
    CompactFontFile f(c.bytes.data(), static_cast<int32_t>(c.bytes.size()));
    EXPECT_FALSE(f.parsed());
    EXPECT_TRUE(f.writeAsType1(nullptr, nullptr, true).empty());
  }
  EXPECT_FALSE(loadCompactFontFile("/nonexistent/font.cff"));
}

// Subroutine nesting and the per-glyph operator bound: conversion ends, and
// the glyph is still a well-formed Type 1 glyph.
TEST(CompactFontFileTest, SubroutineNestingAndWorkAreBounded) {
  // Bias 107 applies to fewer than 1240 subroutines, and here there are 21.
  constexpr int kBias = 107;
  // A chain of 12 subroutines, each drawing 10 units up and calling the
  // next: ten levels run (the glyph itself is level 0), so the line ends at
  // 100.
  std::vector<Bytes> chain;
  for (int i = 0; i < 12; ++i) chain.push_back(charstring({0, 10, kRlineto, i + 1 - kBias, kCallsubr, kReturn}));
  // Subroutine 20 calls subroutine 20 eight times: 8^10 calls unless bounded.
  std::vector<Bytes> subrs = chain;
  // Subroutines 12 to 19 just return, so the chain would end at subroutine 12 even without a
  // nesting bound.
  subrs.resize(21, charstring({kReturn}));
  subrs[20] = charstring({0, 1, kRlineto, 20 - kBias, kCallsubr, 20 - kBias, kCallsubr, 20 - kBias, kCallsubr,
                          20 - kBias, kCallsubr, 20 - kBias, kCallsubr, 20 - kBias, kCallsubr, 20 - kBias,
                          kCallsubr, 20 - kBias, kCallsubr, kReturn});
  // Glyph A calls subroutine 0, the head of the chain, then draws 10 units right. Glyph B calls
  // the self-calling subroutine 20.
  Bytes font = nameKeyedFont({charstring({0, 0, kRmoveto, 0 - kBias, kCallsubr, 10, 0, kRlineto, kEndchar}),
                              charstring({0, 0, kRmoveto, 20 - kBias, kCallsubr, kEndchar})},
                             subrs);
  auto cff = makeCompactFontFile(font.data(), static_cast<int32_t>(font.size()));
  ASSERT_TRUE(cff);
  Bytes t1 = cff->writeAsType1(nullptr, nullptr, true);
  FtFace face(t1);
  ASSERT_TRUE(face.ok());
  GlyphShape chainShape = shapeOf(face.face(), FT_Get_Name_Index(face.face(), const_cast<char*>("A")));
  EXPECT_EQ(chainShape.contours, 1);
  EXPECT_EQ(chainShape.box.yMax, 100);
  EXPECT_EQ(chainShape.box.xMax, 10);  // the glyph goes on after the cut chain
  GlyphShape bomb = shapeOf(face.face(), FT_Get_Name_Index(face.face(), const_cast<char*>("B")));
  EXPECT_EQ(bomb.contours, 1);
  // The glyph must have more than 1000 points while the output stays under 10,000,000 bytes. So
  // the repeated calls run, but the bound cuts them off.
  EXPECT_GT(bomb.points, 1000);
  EXPECT_LT(t1.size(), 10000000u);
}
