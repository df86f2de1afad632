// XrefTable over files built in code: classic sections, updates, streams,
// hybrids, repairs, rebuilds and the bounds on damaged input.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "filters/memory_source.h"
#include "pdf/object/pdf_array.h"
#include "pdf/object/pdf_dict.h"
#include "pdf/object/pdf_stream.h"
#include "pdf/xref/xref_table.h"
#include "test_pdf_writer.h"
#include "util/limits.h"

namespace {

// A table over a private copy of some bytes.
struct OpenTable {
  explicit OpenTable(const std::string& bytes)
      : source(MemorySource::copyOf(bytes.data(), int64_t(bytes.size()))),
        table(std::make_unique<XrefTable>(source.get())) {}
  std::unique_ptr<MemorySource> source;
  std::unique_ptr<XrefTable> table;
};

// The Name or Integer value of key in object num (a dictionary), as text.
std::string valueOf(XrefTable& table, int num, const char* key, int gen = 0) {
  PdfObject obj = table.fetch(num, gen);
  if (!obj.isDict()) return "<" + std::string(obj.kindName()) + ">";
  PdfObject v = obj.getDict()->find(key);
  if (v.isName()) return v.getName();
  if (v.isInt()) return std::to_string(v.getInt());
  if (v.isString()) return std::string(v.getString().view());
  return "<" + std::string(v.kindName()) + ">";
}

std::string streamText(const PdfObject& obj) {
  if (!obj.isStream()) return "<not a stream>";
  PdfStream* s = obj.getStream();
  s->restart();
  std::string out;
  for (int c; (c = s->nextByte()) >= 0;) out += char(c);
  s->finish();
  return out;
}

// Catalog 1, pages 2 and one object 3 with /V (text).
TestPdfWriter basicFile(const std::string& v = "first") {
  TestPdfWriter w;
  w.object(1, "<< /Type /Catalog /Pages 2 0 R >>")
      .object(2, "<< /Type /Pages /Kids [] /Count 0 >>")
      .object(3, "<< /V /" + v + " >>");
  return w;
}

TEST(XrefTableTest, ClassicTableAndTrailer) {
  TestPdfWriter w = basicFile();
  size_t x = w.classicXrefAll("<< /Size 4 /Root 1 0 R >>");
  w.startxref(x);
  OpenTable t(w.bytes());
  ASSERT_TRUE(t.table->isValid());
  EXPECT_FALSE(t.table->wasRebuilt());
  EXPECT_EQ(t.table->catalogRef(), (ObjectRef{1, 0}));
  EXPECT_EQ(valueOf(*t.table, 3, "V"), "first");
  EXPECT_EQ(t.table->lastXrefPosition(), x);
  // Free, missing, out-of-range and wrong-generation fetches are Null.
  EXPECT_TRUE(t.table->fetch(0, 65535).isNull());
  EXPECT_TRUE(t.table->fetch(3, 1).isNull());
  EXPECT_TRUE(t.table->fetch(-1, 0).isNull());
  EXPECT_TRUE(t.table->fetch(1 << 30, 0).isNull());
  // The trailer resolves through the table.
  PdfObject root = t.table->trailerDict()->find("Root");
  EXPECT_TRUE(root.isDict("Catalog"));
}

TEST(XrefTableTest, TwoIncrementalUpdatesNewestWins) {
  TestPdfWriter w = basicFile("first");
  size_t x1 = w.classicXrefAll("<< /Size 4 /Root 1 0 R >>");
  w.startxref(x1);
  w.object(3, "<< /V /second >>").object(4, "<< /V /added >>");
  size_t x2 = w.classicXref({3, 4}, "<< /Size 5 /Root 1 0 R /Prev " + std::to_string(x1) + " >>");
  w.startxref(x2);
  w.object(3, "<< /V /third >>");
  size_t x3 = w.classicXref({3}, "<< /Size 5 /Root 1 0 R /Prev " + std::to_string(x2) + " >>");
  w.startxref(x3);

  OpenTable t(w.bytes());
  ASSERT_TRUE(t.table->isValid());
  EXPECT_FALSE(t.table->wasRebuilt());
  EXPECT_EQ(valueOf(*t.table, 3, "V"), "third");
  EXPECT_EQ(valueOf(*t.table, 4, "V"), "added");
  EXPECT_EQ(valueOf(*t.table, 1, "Type"), "Catalog");
}

TEST(XrefTableTest, PrevWrittenAsReferenceIsAPosition) {
  TestPdfWriter w = basicFile("old");
  size_t x1 = w.classicXrefAll("<< /Size 4 /Root 1 0 R >>");
  w.object(3, "<< /V /new >>").object(4, "<< /V /four >>");
  size_t x2 = w.classicXref({4}, "<< /Size 5 /Root 1 0 R /Prev " + std::to_string(x1) + " 0 R >>");
  w.startxref(x2);
  OpenTable t(w.bytes());
  ASSERT_TRUE(t.table->isValid());
  EXPECT_FALSE(t.table->wasRebuilt());
  EXPECT_EQ(valueOf(*t.table, 4, "V"), "four");
  // Object 3 comes from the older section the reference pointed to.
  EXPECT_EQ(valueOf(*t.table, 3, "V"), "old");
}

TEST(XrefTableTest, PrevLoopEnds) {
  // The newest section's "Prev" points at the older one, whose "Prev" points
  // back at the newest: both are read once.
  TestPdfWriter w = basicFile();
  w.object(4, "<< /V /four >>");
  size_t x1 = w.size();
  size_t x2Guess = 0;
  // Lay out: section A (objects 0-3, Prev -> B), then B (object 4, Prev -> A).
  std::string a = "xref\n0 4\n" + w.entryLine(0) + w.entryLine(1) + w.entryLine(2) + w.entryLine(3);
  std::string aTrailer = "trailer\n<< /Size 5 /Root 1 0 R /Prev ";
  std::string b = "xref\n4 1\n" + w.entryLine(4) + "trailer\n<< /Size 5 /Root 1 0 R /Prev " +
                  std::to_string(x1) + " >>\n";
  // A's length depends on the digits of B's position; B starts after A.
  std::string aFull;
  for (size_t digits = 1; digits < 12; ++digits) {
    x2Guess = x1 + a.size() + aTrailer.size() + digits + 4;
    aFull = a + aTrailer + std::to_string(x2Guess) + " >>\n";
    if (x1 + aFull.size() == x2Guess) break;
  }
  ASSERT_EQ(x1 + aFull.size(), x2Guess);
  w.raw(aFull).raw(b).startxref(x2Guess);
  OpenTable t(w.bytes());
  ASSERT_TRUE(t.table->isValid());
  EXPECT_FALSE(t.table->wasRebuilt());
  EXPECT_EQ(valueOf(*t.table, 3, "V"), "first");
  EXPECT_EQ(valueOf(*t.table, 4, "V"), "four");
}

TEST(XrefTableTest, SubsectionStartingAtOneWithFreeHeadIsShifted) {
  TestPdfWriter w = basicFile();
  size_t x = w.size();
  w.raw("xref\n1 4\n" + w.entryLine(0) + w.entryLine(1) + w.entryLine(2) + w.entryLine(3) +
        "trailer\n<< /Size 4 /Root 1 0 R >>\n");
  w.startxref(x);
  OpenTable t(w.bytes());
  ASSERT_TRUE(t.table->isValid());
  EXPECT_FALSE(t.table->wasRebuilt());
  EXPECT_EQ(t.table->slot(0)->kind, XrefSlotKind::Free);
  EXPECT_EQ(t.table->slot(0)->gen, 65535);
  EXPECT_EQ(valueOf(*t.table, 1, "Type"), "Catalog");
  EXPECT_EQ(valueOf(*t.table, 3, "V"), "first");
}

TEST(XrefTableTest, CrossReferenceStreamWithObjectStream) {
  TestPdfWriter w;
  w.object(1, "<< /Type /Catalog /Pages 2 0 R >>");
  w.objectStream(5, {{2, "<< /Type /Pages /Kids [] /Count 0 >>"}, {3, "<< /V /packed >>"},
                     {4, "[1 2 3 R]"}});
  size_t x = w.xrefStream(6,
                          {TestPdfWriter::freeRow(), w.inFileRow(1), TestPdfWriter::compressed(5, 0),
                           TestPdfWriter::compressed(5, 1), TestPdfWriter::compressed(5, 2),
                           w.inFileRow(5), TestPdfWriter::inFile(w.size())},
                          "/Size 7 /Root 1 0 R");
  w.startxref(x);
  OpenTable t(w.bytes());
  ASSERT_TRUE(t.table->isValid());
  EXPECT_FALSE(t.table->wasRebuilt());
  EXPECT_EQ(t.table->slot(3)->kind, XrefSlotKind::Compressed);
  EXPECT_EQ(valueOf(*t.table, 3, "V"), "packed");
  EXPECT_EQ(valueOf(*t.table, 2, "Type"), "Pages");
  PdfObject arr = t.table->fetch(4, 0);
  ASSERT_TRUE(arr.isArray());
  EXPECT_EQ(arr.getArray()->size(), 2);
  EXPECT_TRUE(arr.getArray()->atRaw(1).isRef());
  // Compressed objects only exist with generation 0.
  EXPECT_TRUE(t.table->fetch(3, 1).isNull());
  // The stream's dictionary is the trailer.
  EXPECT_TRUE(t.table->trailerDict()->find("Type").isName("XRef"));
}

TEST(XrefTableTest, HybridFileReadsXRefStm) {
  // Classic section for the old-style objects; objects 3 and 4 are only in
  // the cross-reference stream named by "XRefStm".
  TestPdfWriter w;
  w.object(1, "<< /Type /Catalog /Pages 2 0 R >>")
      .object(2, "<< /Type /Pages /Kids [] /Count 0 >>");
  w.objectStream(5, {{3, "<< /V /hidden >>"}, {4, "<< /V /also >>"}});
  size_t xs = w.xrefStream(6, {TestPdfWriter::compressed(5, 0), TestPdfWriter::compressed(5, 1),
                               w.inFileRow(5)},
                           "/Size 7 /Index [3 3]");
  size_t x = w.classicXref({0, 1, 2}, "<< /Size 7 /Root 1 0 R /XRefStm " + std::to_string(xs) + " >>");
  w.startxref(x);
  OpenTable t(w.bytes());
  ASSERT_TRUE(t.table->isValid());
  EXPECT_FALSE(t.table->wasRebuilt());
  EXPECT_EQ(valueOf(*t.table, 3, "V"), "hidden");
  EXPECT_EQ(valueOf(*t.table, 4, "V"), "also");
  // The classic trailer stays the trailer.
  EXPECT_FALSE(t.table->trailerDict()->has("Type"));
}

TEST(XrefTableTest, BrokenStartxrefIsRebuilt) {
  struct Case {
    const char* name;
    std::string tail;
  } cases[] = {
      {"points nowhere", "startxref\n7\n%%EOF\n"},
      {"past the end", "startxref\n999999\n%%EOF\n"},
      {"beyond 32 bits", "startxref\n99999999999\n%%EOF\n"},
      {"missing", "%%EOF\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TestPdfWriter w = basicFile();
    w.classicXrefAll("<< /Size 4 /Root 1 0 R >>");
    w.raw(c.tail);
    OpenTable t(w.bytes());
    ASSERT_TRUE(t.table->isValid());
    EXPECT_TRUE(t.table->wasRebuilt());
    EXPECT_EQ(t.table->catalogRef(), (ObjectRef{1, 0}));
    EXPECT_EQ(valueOf(*t.table, 3, "V"), "first");
  }
}

TEST(XrefTableTest, TrailerWithoutRootIsRebuilt) {
  TestPdfWriter w = basicFile();
  size_t x = w.classicXrefAll("<< /Size 4 >>");
  w.startxref(x);
  w.raw("trailer\n<< /Root 1 0 R >>\n");
  OpenTable t(w.bytes());
  ASSERT_TRUE(t.table->isValid());
  EXPECT_TRUE(t.table->wasRebuilt());
  EXPECT_EQ(valueOf(*t.table, 1, "Type"), "Catalog");
}

TEST(XrefTableTest, RebuildWithoutTrailerFollowsLastCrossReferenceStream) {
  // The catalog and pages live only in object streams and the file has no
  // "trailer": the last cross-reference stream (and its "Prev") gives the
  // trailer and the compressed entries once "startxref" is lost.
  struct Case {
    const char* name;
    bool typeOnOwnLine;
  } cases[] = {{"dictionary on one line", false}, {"type on its own line", true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TestPdfWriter w("%PDF-1.5\n");
    w.objectStream(5, {{1, "<< /Type /Catalog /Pages 2 0 R >>"},
                       {2, "<< /Type /Pages /Kids [] /Count 0 >>"},
                       {3, "<< /V /old >>"}});
    size_t x1 = w.xrefStream(6, {TestPdfWriter::freeRow(), TestPdfWriter::compressed(5, 0),
                                 TestPdfWriter::compressed(5, 1), TestPdfWriter::compressed(5, 2),
                                 TestPdfWriter::freeRow(), w.inFileRow(5)},
                             "/Size 7 /Root 1 0 R");
    w.objectStream(7, {{3, "<< /V /new >>"}});
    size_t x2 = w.size();
    std::string rows = std::string("\x02\x00\x07\x00", 4) + std::string("\x01\x00\x00\x00", 4);
    w.raw("8 0 obj\n<< /Length 8 /W [1 2 1] /Index [3 1 7 1] /Size 9 /Root 1 0 R /Prev " +
          std::to_string(x1) + (c.typeOnOwnLine ? "\n/Type /XRef\n" : " /Type /XRef ") +
          ">>\nstream\n");
    std::string& bytes = w.mutableBytes();
    // Row for object 7 points at its header.
    rows[5] = char((w.offsetOf(7) >> 8) & 0xff);
    rows[6] = char(w.offsetOf(7) & 0xff);
    bytes += rows + "\nendstream\nendobj\nstartxref\n" + std::to_string(x2) + "\n%%EOF\n";
    bytes += std::string(2000, 'w');  // "startxref" is out of reach
    OpenTable t(bytes);
    ASSERT_TRUE(t.table->isValid());
    EXPECT_TRUE(t.table->wasRebuilt());
    EXPECT_EQ(t.table->catalogRef(), (ObjectRef{1, 0}));
    EXPECT_EQ(valueOf(*t.table, 1, "Type"), "Catalog");
    EXPECT_EQ(valueOf(*t.table, 2, "Type"), "Pages");
    EXPECT_EQ(valueOf(*t.table, 3, "V"), "new");
  }
}

TEST(XrefTableTest, RebuildGenerationsAndOutOfRangeNumbers) {
  TestPdfWriter w;
  w.raw("%PDF-1.4\n");
  w.raw("1 0 obj << /Type /Catalog /Pages 2 0 R >> endobj\n");
  w.raw("3 0 obj << /V /first >> endobj\n");
  w.raw("3 0 obj << /V /same-generation-later >> endobj\n");
  w.raw("4 2 obj << /V /higher >> endobj\n");
  w.raw("4 1 obj << /V /lower-later >> endobj\n");
  // Numbers no table can hold are ignored, whatever follows them.
  w.raw("99999999999 0 obj << /V /overflow >> endobj\n");
  w.raw("8388608 0 obj << /V /beyond-limit >> endobj\n");
  w.raw("5 99999999999 obj << /V /bad-generation >> endobj\n");
  w.raw("0 0 obj << /V /zero >> endobj\n");
  w.raw("6 0 objx\n7 0obj\n");
  w.raw("trailer << /Size 8 /Root 1 0 R >>\n%%EOF\n");
  OpenTable t(w.bytes());
  ASSERT_TRUE(t.table->isValid());
  EXPECT_TRUE(t.table->wasRebuilt());
  EXPECT_EQ(valueOf(*t.table, 3, "V"), "same-generation-later");
  EXPECT_EQ(valueOf(*t.table, 4, "V", 2), "higher");
  EXPECT_TRUE(t.table->fetch(4, 1).isNull());
  EXPECT_EQ(t.table->slot(5) ? t.table->slot(5)->kind : XrefSlotKind::Free, XrefSlotKind::Free);
  EXPECT_EQ(t.table->slot(0)->kind, XrefSlotKind::Free);
  // "6 0 objx" starts with "obj" and counts; "7 0obj" lacks the space.
  EXPECT_EQ(t.table->slot(6)->kind, XrefSlotKind::InFile);
  EXPECT_EQ(t.table->slot(7)->kind, XrefSlotKind::Free);
  EXPECT_LE(t.table->size(), 256);
}

TEST(XrefTableTest, RebuildScanEndsWithEachLine) {
  // A line that ends inside an object header must not be read on into what
  // an earlier, longer line left in the line buffer: "9 0 " over the rest
  // of " obj" is no header, and a header cut short after 255 spaces does
  // not run off the buffer.
  TestPdfWriter w;
  w.raw("%PDF-1.4\n");
  w.raw("1 0 obj << /Type /Catalog /Pages 2 0 R >> endobj\n");
  w.raw("      obj << /V /stale >> endobj\n");
  w.raw("9 0 \n");
  w.raw(std::string(300, ' ') + "\n8 0 \n");
  w.raw("trailer << /Size 10 /Root 1 0 R >>\n%%EOF\n");
  OpenTable t(w.bytes());
  ASSERT_TRUE(t.table->isValid());
  EXPECT_TRUE(t.table->wasRebuilt());
  for (const int num : {8, 9}) {
    SCOPED_TRACE(num);
    EXPECT_EQ(t.table->slot(num) ? t.table->slot(num)->kind : XrefSlotKind::Free, XrefSlotKind::Free);
  }
}

TEST(XrefTableTest, WrongStreamLengthIsCutAtEndstreamAfterRebuild) {
  TestPdfWriter w;
  w.object(1, "<< /Type /Catalog /Pages 2 0 R >>");
  w.object(2, "<< /Length 5 >>\nstream\nHello, stream data\nendstream");
  w.object(3, "<< /Length 500 >>\nstream\nshort\nendstream");
  w.raw("trailer\n<< /Size 4 /Root 1 0 R >>\n%%EOF\n");
  OpenTable t(w.bytes());
  ASSERT_TRUE(t.table->isValid());
  ASSERT_TRUE(t.table->wasRebuilt());
  // The line break before "endstream" counts as data.
  EXPECT_EQ(streamText(t.table->fetch(2, 0)), "Hello, stream data\n");
  EXPECT_EQ(streamText(t.table->fetch(3, 0)), "short\n");

  int64_t end = 0;
  size_t firstEnd = w.bytes().find("endstream");
  EXPECT_TRUE(t.table->streamEnd(0, &end));
  EXPECT_EQ(end, int64_t(firstEnd));
  EXPECT_TRUE(t.table->streamEnd(int64_t(firstEnd), &end));
  EXPECT_EQ(end, int64_t(firstEnd));
  EXPECT_TRUE(t.table->streamEnd(int64_t(firstEnd) + 1, &end));
  EXPECT_EQ(end, int64_t(w.bytes().find("endstream", firstEnd + 1)));
  EXPECT_FALSE(t.table->streamEnd(int64_t(w.size()), &end));
}

TEST(XrefTableTest, BadSectionsAreRebuilt) {
  struct Case {
    const char* name;
    std::string section;
  } cases[] = {
      {"bad entry type", "xref\n0 2\n0000000000 65535 f \n0000000009 00000 x \ntrailer\n<< /Root 1 0 R >>\n"},
      {"no trailer dictionary", "xref\n0 1\n0000000000 65535 f \ntrailer\n[1 2]\n"},
      {"numbers beyond the limit", "xref\n8388607 2\n0000000009 00000 n \n0000000009 00000 n \ntrailer\n<< /Root 1 0 R >>\n"},
      {"negative count", "xref\n0 -1\ntrailer\n<< /Root 1 0 R >>\n"},
      {"negative Prev", "xref\n0 1\n0000000000 65535 f \ntrailer\n<< /Root 1 0 R /Prev -5 >>\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TestPdfWriter w = basicFile();
    w.raw("trailer\n<< /Size 4 /Root 1 0 R >>\n");
    size_t x = w.size();
    w.raw(c.section).startxref(x);
    OpenTable t(w.bytes());
    ASSERT_TRUE(t.table->isValid());
    EXPECT_TRUE(t.table->wasRebuilt());
    EXPECT_EQ(valueOf(*t.table, 3, "V"), "first");
  }
}

TEST(XrefTableTest, BadCrossReferenceStreamsAreRebuilt) {
  struct Case {
    const char* name;
    std::string dict;
    std::vector<TestPdfWriter::XrefRow> rows;
  } cases[] = {
      {"W entry above 8", "/Size 2 /W [1 9 2]", {}},
      {"W too short", "/Size 2 /W [1 4]", {}},
      {"no Size", "/W [1 4 2]", {}},
      {"kind 3", "/Size 1 /W [1 4 2]", {{3, 0, 0}}},
      {"data too short", "/Size 3 /W [1 4 2]", {{1, 9, 0}}},
      {"Index pair not integers", "/Size 1 /W [1 4 2] /Index [0 /x]", {{1, 9, 0}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TestPdfWriter w = basicFile();
    w.raw("trailer\n<< /Size 4 /Root 1 0 R >>\n");
    std::string bin;
    for (const auto& r : c.rows) {
      bin += char(r.type);
      for (int k = 3; k >= 0; --k) bin += char((r.field2 >> (8 * k)) & 0xff);
      bin += std::string(2, '\0');
    }
    size_t x = w.size();
    w.object(9, "<< /Root 1 0 R /Length " + std::to_string(bin.size()) + " " + c.dict +
                    " >>\nstream\n" + bin + "\nendstream");
    w.startxref(x);
    OpenTable t(w.bytes());
    ASSERT_TRUE(t.table->isValid());
    EXPECT_TRUE(t.table->wasRebuilt());
  }
}

// W [1 8 2]: 8-byte offsets are read; one beyond what the table holds (past
// any file it reads) is an invalid entry that fetches as Null.
TEST(XrefTableTest, CrossReferenceStreamsWithEightByteOffsets) {
  TestPdfWriter w = basicFile();
  const size_t x = w.size();
  auto row = [](uint8_t kind, uint64_t offset, uint16_t gen) {
    std::string bin(1, char(kind));
    for (int k = 7; k >= 0; --k) bin += char((offset >> (8 * k)) & 0xff);
    bin += char(gen >> 8);
    bin += char(gen & 0xff);
    return bin;
  };
  const std::string bin = row(0, 0, 65535) + row(1, w.offsetOf(1), 0) + row(1, w.offsetOf(2), 0) +
                          row(1, (uint64_t{1} << 32) + w.offsetOf(3), 0) + row(1, x, 0);
  w.object(4, "<< /Type /XRef /Size 5 /W [1 8 2] /Root 1 0 R /Length " +
                  std::to_string(bin.size()) + " >>\nstream\n" + bin + "\nendstream");
  w.startxref(x);
  OpenTable t(w.bytes());
  ASSERT_TRUE(t.table->isValid());
  EXPECT_FALSE(t.table->wasRebuilt());
  EXPECT_TRUE(t.table->trailerDict()->find("Root").isDict("Catalog"));
  EXPECT_TRUE(t.table->fetch(2, 0).isDict("Pages"));
  EXPECT_TRUE(t.table->fetch(3, 0).isNull());
}

TEST(XrefTableTest, SelfReferringObjectsEnd) {
  // Object 3 is a stream whose Length is itself; object stream 5 is listed
  // as stored inside itself; object 6 lives in stream 7, which lives in 6's
  // stream... every fetch ends with Null.
  TestPdfWriter w;
  w.object(1, "<< /Type /Catalog /Pages 2 0 R >>")
      .object(2, "<< /Type /Pages /Kids [] /Count 0 >>")
      .object(3, "<< /Length 3 0 R >>\nstream\nabc\nendstream");
  size_t x = w.xrefStream(4,
                          {TestPdfWriter::freeRow(), w.inFileRow(1), w.inFileRow(2), w.inFileRow(3),
                           TestPdfWriter::inFile(w.size()), TestPdfWriter::compressed(5, 0),
                           TestPdfWriter::compressed(7, 0), TestPdfWriter::compressed(6, 0)},
                          "/Size 8 /Root 1 0 R");
  w.startxref(x);
  OpenTable t(w.bytes());
  ASSERT_TRUE(t.table->isValid());
  EXPECT_FALSE(t.table->wasRebuilt());
  // A "Length" that names its own stream is no length: the data runs to
  // its "endstream".
  EXPECT_EQ(streamText(t.table->fetch(3, 0)), "abc");
  EXPECT_TRUE(t.table->fetch(5, 0).isNull());
  EXPECT_TRUE(t.table->fetch(6, 0).isNull());
  EXPECT_TRUE(t.table->fetch(7, 0).isNull());
}

TEST(XrefTableTest, BadObjectStreamsYieldNull) {
  struct Case {
    const char* name;
    std::string dict;
    std::string data;
  } cases[] = {
      {"N zero", "/N 0 /First 4", "3 0 << >>"},
      {"negative First", "/N 1 /First -1", "3 0 << >>"},
      {"offsets going back", "/N 2 /First 8", "3 4 4 0 (a) (b)"},
      {"header too short", "/N 5 /First 4", "3 0 (a)"},
      {"number mismatch", "/N 1 /First 4", "9 0 (a)"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TestPdfWriter w;
    w.object(1, "<< /Type /Catalog /Pages 2 0 R >>")
        .object(2, "<< /Type /Pages /Kids [] /Count 0 >>")
        .stream(5, c.data, "/Type /ObjStm " + c.dict);
    size_t x = w.xrefStream(6,
                            {TestPdfWriter::freeRow(), w.inFileRow(1), w.inFileRow(2),
                             TestPdfWriter::compressed(5, 0), TestPdfWriter::compressed(5, 1),
                             w.inFileRow(5)},
                            "/Size 6 /Root 1 0 R");
    w.startxref(x);
    OpenTable t(w.bytes());
    ASSERT_TRUE(t.table->isValid());
    EXPECT_TRUE(t.table->fetch(3, 0).isNull());
    EXPECT_TRUE(t.table->fetch(4, 0).isNull());
  }
}

TEST(XrefTableTest, ObjectStreamEntriesAreSlicedByOffsets) {
  // Extra tokens after an object inside its slice do not shift the next one.
  TestPdfWriter w;
  w.object(1, "<< /Type /Catalog /Pages 2 0 R >>")
      .object(2, "<< /Type /Pages /Kids [] /Count 0 >>");
  std::string body = "(one) junk junk ";
  std::string header = "3 0 4 " + std::to_string(body.size()) + " ";
  w.stream(5, header + body + "(two)", "/Type /ObjStm /N 2 /First " + std::to_string(header.size()));
  size_t x = w.xrefStream(6,
                          {TestPdfWriter::freeRow(), w.inFileRow(1), w.inFileRow(2),
                           TestPdfWriter::compressed(5, 0), TestPdfWriter::compressed(5, 1),
                           w.inFileRow(5)},
                          "/Size 6 /Root 1 0 R");
  w.startxref(x);
  OpenTable t(w.bytes());
  ASSERT_TRUE(t.table->isValid());
  PdfObject three = t.table->fetch(3, 0), four = t.table->fetch(4, 0);
  ASSERT_TRUE(three.isString());
  ASSERT_TRUE(four.isString());
  EXPECT_EQ(std::string(three.getString().view()), "one");
  EXPECT_EQ(std::string(four.getString().view()), "two");
}

// An object stream num holding objects first .. first+count-1, each "<< /I i >>".
void writeObjectStream(TestPdfWriter& w, int num, int first, int count) {
  std::vector<std::pair<int, std::string>> objs;
  for (int i = 0; i < count; ++i) objs.push_back({first + i, "<< /I " + std::to_string(i) + " >>"});
  w.objectStream(num, objs);
}

TEST(XrefTableTest, AlternatingObjectStreamsAreDecodedOnceAndParsedLazily) {
  // Two object streams of 20,000 objects; fetching from them in turn used to
  // decode and parse a whole stream on every switch (minutes).
  constexpr int kCount = 20000;
  TestPdfWriter w;
  w.object(1, "<< /Type /Catalog /Pages 2 0 R >>").object(2, "<< /Type /Pages /Kids [] /Count 0 >>");
  writeObjectStream(w, 3, 10, kCount);
  writeObjectStream(w, 4, 10 + kCount, kCount);
  std::vector<TestPdfWriter::XrefRow> rows{TestPdfWriter::freeRow(), w.inFileRow(1), w.inFileRow(2),
                                           w.inFileRow(3), w.inFileRow(4)};
  for (int i = 5; i < 10; ++i) rows.push_back(TestPdfWriter::freeRow());
  for (int i = 0; i < 2 * kCount; ++i) rows.push_back(TestPdfWriter::compressed(i < kCount ? 3 : 4, i % kCount));
  rows.push_back(TestPdfWriter::freeRow());  // the cross-reference stream itself
  size_t x = w.xrefStream(10 + 2 * kCount, rows, "/Size " + std::to_string(11 + 2 * kCount) + " /Root 1 0 R");
  w.startxref(x);
  OpenTable t(w.bytes());
  ASSERT_TRUE(t.table->isValid());
  constexpr int kRounds = 3000;
  for (int i = 0; i < kRounds; ++i) {
    ASSERT_EQ(valueOf(*t.table, 10 + i, "I"), std::to_string(i));
    ASSERT_EQ(valueOf(*t.table, 10 + kCount + i, "I"), std::to_string(i));
  }
  // The two streams and one parse per object asked for.
  EXPECT_EQ(t.table->parsedObjectCount(), 2 + 2 * kRounds);
  EXPECT_EQ(t.table->cachedGroupCount(), 2);
}

TEST(XrefTableTest, FetchedObjectsAreCached) {
  TestPdfWriter w = basicFile();
  w.stream(4, "data");
  w.startxref(w.classicXrefAll("<< /Size 5 /Root 1 0 R >>"));
  OpenTable t(w.bytes());
  ASSERT_TRUE(t.table->isValid());
  const int64_t before = t.table->parsedObjectCount();
  PdfObject a = t.table->fetch(3, 0), b = t.table->fetch(3, 0);
  ASSERT_TRUE(a.isDict());
  EXPECT_EQ(a.getDict(), b.getDict());  // shared, not parsed again
  EXPECT_EQ(t.table->parsedObjectCount(), before + 1);
  EXPECT_TRUE(t.table->fetch(3, 1).isNull());  // another generation is another object
  // Streams carry a read position: each fetch gives its own.
  PdfObject s1 = t.table->fetch(4, 0), s2 = t.table->fetch(4, 0);
  ASSERT_TRUE(s1.isStream());
  EXPECT_NE(s1.getStream(), s2.getStream());
  EXPECT_EQ(streamText(s2), "data");
}

TEST(XrefTableTest, HugeObjectsAreNotCached) {
  // An array of 600,000 numbers (1.2 MB of text, far more parsed) would
  // push most other objects out of the cache: it is parsed again instead.
  TestPdfWriter w = basicFile();
  std::string big = "[";
  for (int i = 0; i < 600000; ++i) big += "0 ";
  w.object(4, big + "]");
  w.startxref(w.classicXrefAll("<< /Size 5 /Root 1 0 R >>"));
  OpenTable t(w.bytes());
  ASSERT_TRUE(t.table->isValid());
  const int64_t before = t.table->parsedObjectCount();
  PdfObject a = t.table->fetch(4, 0), b = t.table->fetch(4, 0);
  ASSERT_TRUE(a.isArray());
  EXPECT_EQ(a.getArray()->size(), 600000);
  EXPECT_EQ(t.table->parsedObjectCount(), before + 2);
  EXPECT_NE(a.getArray(), b.getArray());
}

TEST(XrefTableTest, HostileObjectStreamHeadersStaySmall) {
  // "N" and "First" far beyond what the stream holds: the group stays empty
  // without reading a pair per claimed object.
  struct Case {
    const char* name;
    std::string dict;
  } cases[] = {
      {"N and First at INT32_MAX", "/N 2147483647 /First 2147483647"},
      {"N above the object limit", "/N 8388609 /First 100"},
      {"N above what the bytes hold", "/N 300000 /First 1000000"},
  };
  std::string pairs;
  for (int i = 0; i < 250000; ++i) pairs += "1 0 ";
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TestPdfWriter w;
    w.object(1, "<< /Type /Catalog /Pages 2 0 R >>")
        .object(2, "<< /Type /Pages /Kids [] /Count 0 >>")
        .stream(5, pairs, "/Type /ObjStm " + c.dict);
    size_t x = w.xrefStream(6,
                            {TestPdfWriter::freeRow(), TestPdfWriter::compressed(5, 0), w.inFileRow(2),
                             TestPdfWriter::compressed(5, 0), TestPdfWriter::compressed(5, 1),
                             w.inFileRow(5)},
                            "/Size 6 /Root 2 0 R");
    w.startxref(x);
    OpenTable t(w.bytes());
    ASSERT_TRUE(t.table->isValid());
    EXPECT_TRUE(t.table->fetch(3, 0).isNull());
    EXPECT_TRUE(t.table->fetch(4, 0).isNull());
    EXPECT_EQ(t.table->parsedObjectCount(), 3);  // the stream and two look-ups
  }
}

TEST(XrefTableTest, EntriesNearTheObjectLimitAllocateOnePage) {
  // One entry numbered just below the limit, in a section and in a rebuild.
  const int high = limits::kMaxXrefObjects - 2;
  TestPdfWriter w = basicFile();
  w.object(high, "<< /V /high >>");
  size_t x = w.classicXref({0, 1, 2, 3, high}, "<< /Size " + std::to_string(high + 1) + " /Root 1 0 R >>");
  w.startxref(x);
  {
    OpenTable t(w.bytes());
    ASSERT_TRUE(t.table->isValid());
    EXPECT_FALSE(t.table->wasRebuilt());
    EXPECT_EQ(valueOf(*t.table, high, "V"), "high");
    EXPECT_LE(t.table->allocatedSlotPages(), 2u);
  }
  std::string broken = w.bytes();
  broken.replace(broken.rfind("startxref"), 9, "startxxxx");
  OpenTable t(broken + "trailer << /Root 1 0 R >>\n");
  ASSERT_TRUE(t.table->isValid());
  EXPECT_TRUE(t.table->wasRebuilt());
  EXPECT_EQ(valueOf(*t.table, high, "V"), "high");
  EXPECT_LE(t.table->allocatedSlotPages(), 2u);
}

TEST(XrefTableTest, ManyUnclosedTrailersInARebuild) {
  // Each "trailer" line opens a dictionary that never closes: reading each
  // to the end of the file was quadratic. The last closed one with a Root
  // still wins.
  TestPdfWriter w = basicFile();
  w.raw("trailer << /Root 1 0 R /Size 4 >>\n");
  for (int i = 0; i < 100000; ++i) w.raw("trailer << /A [\n");
  OpenTable t(w.bytes());
  ASSERT_TRUE(t.table->isValid());
  EXPECT_TRUE(t.table->wasRebuilt());
  EXPECT_EQ(t.table->catalogRef().num, 1);
  EXPECT_EQ(valueOf(*t.table, 3, "V"), "first");
}

TEST(XrefTableTest, ObjectStreamBytesAreBounded) {
  // Objects that start inside the first kMaxObjectStreamBytes decoded bytes
  // are read; one starting past them is Null.
  // Offsets are relative to First (the header's length, 26 bytes here).
  const int64_t bound = limits::kMaxObjectStreamBytes;
  const int64_t first = 26;
  const std::string header = "3 0 4 " + std::to_string(bound - first - 20) + " 5 " +
                             std::to_string(bound - first + 10) + " ";
  ASSERT_EQ(int64_t(header.size()), first);
  std::string data = header + "(three)";
  data.resize(size_t(bound - 20), ' ');
  data += "(four)";
  data.resize(size_t(bound + 10), ' ');
  data += "(five)";
  TestPdfWriter w;
  w.object(1, "<< /Type /Catalog /Pages 2 0 R >>").object(2, "<< /Type /Pages /Kids [] /Count 0 >>");
  w.stream(6, data, "/Type /ObjStm /N 3 /First " + std::to_string(header.size()));
  data = {};
  size_t x = w.xrefStream(7,
                          {TestPdfWriter::freeRow(), w.inFileRow(1), w.inFileRow(2),
                           TestPdfWriter::compressed(6, 0), TestPdfWriter::compressed(6, 1),
                           TestPdfWriter::compressed(6, 2), w.inFileRow(6)},
                          "/Size 7 /Root 1 0 R");
  w.startxref(x);
  OpenTable t(w.bytes());
  ASSERT_TRUE(t.table->isValid());
  PdfObject three = t.table->fetch(3, 0), four = t.table->fetch(4, 0);
  ASSERT_TRUE(three.isString());
  ASSERT_TRUE(four.isString());
  EXPECT_EQ(std::string(four.getString().view()), "four");
  EXPECT_TRUE(t.table->fetch(5, 0).isNull());
}

TEST(XrefTableTest, ObjectStreamIndexesThatDoNotMatchAreLookedUpByNumber) {
  // 65,542 objects in one object stream, listed by a cross-reference stream
  // whose 2-byte index field wraps past 65535 (as a common writer does):
  // object 2, at index 65540, is listed at index 4, where object 7 is.
  constexpr int kCount = 65542;
  std::vector<std::pair<int, std::string>> objs;
  for (int i = 0; i < kCount; ++i) {
    const int num = i == kCount - 2 ? 2 : 3 + i;
    objs.push_back({num, "<< /I " + std::to_string(i) + " >>"});
  }
  TestPdfWriter w("%PDF-1.5\n");
  w.object(1, "<< /Type /Catalog /Pages 2 0 R >>");
  w.objectStream(kCount + 10, objs);
  std::vector<TestPdfWriter::XrefRow> rows(size_t(kCount + 12), TestPdfWriter::freeRow());
  rows[1] = w.inFileRow(1);
  for (int i = 0; i < kCount; ++i) rows[size_t(objs[size_t(i)].first)] = TestPdfWriter::compressed(kCount + 10, i % 65536);
  rows[size_t(kCount + 10)] = w.inFileRow(kCount + 10);
  // One number the stream does not hold, at an index of another object.
  rows[size_t(kCount + 11)] = TestPdfWriter::compressed(kCount + 10, 7);
  size_t x = w.xrefStream(kCount + 12, rows, "/Size " + std::to_string(kCount + 12) + " /Root 1 0 R");
  w.startxref(x);
  OpenTable t(w.bytes());
  ASSERT_TRUE(t.table->isValid());
  EXPECT_FALSE(t.table->wasRebuilt());
  struct Case {
    int num;
    std::string index;  // "/I" of the object, "<null>" when none
  } cases[] = {{2, std::to_string(kCount - 2)},
               {3, "0"},
               {65538, "65535"},
               {65539, "65536"},
               {kCount + 2, std::to_string(kCount - 1)},
               {kCount + 11, "<null>"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.num);
    EXPECT_EQ(valueOf(*t.table, c.num, "I"), c.index);
  }
}

TEST(XrefTableTest, OffsetsBeyondTheFileAreRebuilt) {
  // A table that lists an object where the file has no byte is rebuilt, as
  // one that does not read: the object is found where it stands.
  struct Case {
    const char* name;
    long long offset;
    bool rebuilt;
  } cases[] = {
      {"all bits set", 4294967295LL, true},
      {"just past the end", -1, true},  // -1: the file size
      {"inside the file, wrong", 20, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TestPdfWriter w = basicFile();
    const size_t x = w.classicXrefAll("<< /Size 4 /Root 1 0 R >>");
    w.startxref(x);
    std::string bytes = w.bytes();
    const long long offset = c.offset < 0 ? (long long)(bytes.size()) : c.offset;
    char line[32];
    std::snprintf(line, sizeof line, "%010lld 00000 n \n", offset);
    bytes.replace(x + std::string("xref\n0 4\n").size() + 3 * 20, 20, line);
    OpenTable t(bytes);
    ASSERT_TRUE(t.table->isValid());
    EXPECT_EQ(t.table->wasRebuilt(), c.rebuilt);
    EXPECT_EQ(valueOf(*t.table, 3, "V"), c.rebuilt ? "first" : "<null>");
  }
}

TEST(XrefTableTest, RebuildWithoutTrailerKeepsTheObjects) {
  // No trailer anywhere: the objects found make the table, with no catalog
  // reference. A file without any object stays unreadable.
  TestPdfWriter w = basicFile();
  w.raw("startxref\n3\n%%EOF\n");
  OpenTable t(w.bytes());
  ASSERT_TRUE(t.table->isValid());
  EXPECT_TRUE(t.table->wasRebuilt());
  EXPECT_EQ(t.table->catalogRef(), (ObjectRef{-1, -1}));
  EXPECT_EQ(t.table->trailerDict(), nullptr);
  EXPECT_EQ(valueOf(*t.table, 1, "Type"), "Catalog");

  OpenTable none("%PDF-1.4\nnot a single object\n%%EOF\n");
  EXPECT_FALSE(none.table->isValid());
  EXPECT_EQ(none.table->openError(), XrefTable::kErrorDamaged);
}

TEST(XrefTableTest, StreamWithoutUsableLengthRunsToEndstream) {
  struct Case {
    const char* name;
    std::string dict;
    std::string data;  // between the "stream" line and "endstream"
    const char* text;  // the stream's bytes; null: no stream
  } cases[] = {
      {"no Length, LF", "<< >>", "q 1 0 0 1 0 0 cm Q\n", "q 1 0 0 1 0 0 cm Q"},
      {"no Length, CR LF", "<< /Filter /ASCIIHexDecode >>", "414243>\r\n", "ABC"},
      {"no Length, CR", "<< >>", "abc\r", "abc"},
      {"no Length, no line end", "<< >>", "abc", "abc"},
      {"no Length, empty", "<< >>", "", ""},
      {"Length of a missing object", "<< /Length 9 0 R >>", "abc\n", "abc"},
      {"Length not a number", "<< /Length /Six >>", "abc\n", "abc"},
      {"right Length", "<< /Length 3 >>", "abc\n", "abc"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TestPdfWriter w = basicFile();
    w.object(4, c.dict + "\nstream\n" + c.data + "endstream");
    w.object(5, "<< /Length 3 >>\nstream\nxyz\nendstream");
    w.startxref(w.classicXrefAll("<< /Size 6 /Root 1 0 R >>"));
    OpenTable t(w.bytes());
    ASSERT_TRUE(t.table->isValid());
    ASSERT_FALSE(t.table->wasRebuilt());
    EXPECT_EQ(streamText(t.table->fetch(4, 0)), c.text);
    EXPECT_EQ(streamText(t.table->fetch(5, 0)), "xyz");
  }
  // Without any "endstream" after it, the stream is an Error object.
  TestPdfWriter w = basicFile();
  w.object(4, "<< >>\nstream\nabc");
  w.startxref(w.classicXrefAll("<< /Size 5 /Root 1 0 R >>"));
  OpenTable t(w.bytes());
  ASSERT_TRUE(t.table->isValid());
  EXPECT_TRUE(t.table->fetch(4, 0).isError());
}

TEST(XrefTableTest, EndstreamKeywordsAcrossReadBlocks) {
  // The file is searched in blocks of 64 KB; a keyword that starts k bytes
  // before a block's end is found whether or not it is split.
  for (const int64_t k : {0, 1, 4, 8, 9, 10}) {
    SCOPED_TRACE(k);
    TestPdfWriter w = basicFile();
    const std::string head = "4 0 obj\n<< >>\nstream\n";
    const int64_t dataStart = int64_t(w.size() + head.size());
    const std::string data(size_t(65536 - k - 1 - dataStart), 'a');
    w.object(4, "<< >>\nstream\n" + data + "\nendstream");
    w.startxref(w.classicXrefAll("<< /Size 5 /Root 1 0 R >>"));
    OpenTable t(w.bytes());
    ASSERT_TRUE(t.table->isValid());
    EXPECT_EQ(streamText(t.table->fetch(4, 0)), data);
    int64_t at = 0;
    EXPECT_TRUE(t.table->endstreamAfter(0, &at));
    EXPECT_EQ(at, 65536 - k);
  }
}

TEST(XrefTableTest, RescanFindsObjectsTheTablePointsPast) {
  // The table swaps the offsets of objects 2 and 3: it reads without fault
  // but every fetch of them fails, until the file is scanned again.
  TestPdfWriter w = basicFile();
  const size_t x = w.classicXrefAll("<< /Size 4 /Root 1 0 R >>");
  w.startxref(x);
  std::string bytes = w.bytes();
  const size_t rows = x + std::string("xref\n0 4\n").size();
  std::string two = bytes.substr(rows + 40, 20), three = bytes.substr(rows + 60, 20);
  bytes.replace(rows + 40, 20, three);
  bytes.replace(rows + 60, 20, two);
  OpenTable t(bytes);
  ASSERT_TRUE(t.table->isValid());
  ASSERT_FALSE(t.table->wasRebuilt());
  EXPECT_EQ(valueOf(*t.table, 3, "V"), "<null>");
  EXPECT_TRUE(t.table->rescan());
  EXPECT_TRUE(t.table->wasRebuilt());
  EXPECT_EQ(valueOf(*t.table, 3, "V"), "first");
  EXPECT_EQ(valueOf(*t.table, 2, "Type"), "Pages");
  ASSERT_NE(t.table->trailerDict(), nullptr);
  EXPECT_EQ(t.table->catalogRef(), (ObjectRef{1, 0}));

  // A scan that finds nothing keeps the table as it was.
  TestPdfWriter packed("%PDF-1.5\n");
  packed.objectStream(5, {{1, "<< /Type /Catalog /Pages 2 0 R >>"}, {2, "<< /V /in-stream >>"}});
  size_t xs = packed.xrefStream(6, {TestPdfWriter::freeRow(), TestPdfWriter::compressed(5, 0),
                                    TestPdfWriter::compressed(5, 1), TestPdfWriter::freeRow(),
                                    TestPdfWriter::freeRow(), packed.inFileRow(5)},
                                "/Size 6 /Root 1 0 R");
  packed.startxref(xs);
  std::string noHeaders = packed.bytes();
  // The headers stay where the table points, but no line starts with one.
  for (size_t at = 0; (at = noHeaders.find(" 0 obj", at)) != std::string::npos; ++at) {
    noHeaders[at - 2] = 'x';
  }
  OpenTable p(noHeaders);
  ASSERT_TRUE(p.table->isValid());
  ASSERT_FALSE(p.table->wasRebuilt());
  EXPECT_FALSE(p.table->rescan());
  EXPECT_FALSE(p.table->wasRebuilt());
  EXPECT_EQ(valueOf(*p.table, 2, "V"), "in-stream");
}

TEST(XrefTableTest, ObjectsInFileOrder) {
  // Object 4 stands first in the file, then the object stream 5 holding 2
  // and 1 (in that order), then 3; free entries are left out.
  TestPdfWriter w("%PDF-1.5\n");
  w.object(4, "<< /V /first >>");
  w.objectStream(5, {{2, "<< /Type /Pages /Kids [] /Count 0 >>"}, {1, "<< /Type /Catalog /Pages 2 0 R >>"}});
  w.object(3, "<< /V /last >>");
  size_t x = w.xrefStream(6,
                          {TestPdfWriter::freeRow(), TestPdfWriter::compressed(5, 1),
                           TestPdfWriter::compressed(5, 0), w.inFileRow(3), w.inFileRow(4),
                           w.inFileRow(5), TestPdfWriter::inFile(w.size()), TestPdfWriter::freeRow()},
                          "/Size 8 /Root 1 0 R");
  w.startxref(x);
  OpenTable t(w.bytes());
  ASSERT_TRUE(t.table->isValid());
  ASSERT_FALSE(t.table->wasRebuilt());
  const std::vector<ObjectRef> expected = {{4, 0}, {5, 0}, {2, 0}, {1, 0}, {3, 0}, {6, 0}};
  EXPECT_EQ(t.table->objectsInFileOrder(), expected);
}

}  // namespace
