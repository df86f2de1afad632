// The page work budget in content interpretation: content whose work grows
// by breadth (the same huge stream listed again and again, glyphs and forms
// that each draw the next many times) stops once the budget is spent. Each
// case ends in well under a second; the test's time-out shows a bound that
// broke.
#include <gtest/gtest.h>
#include <zlib.h>

#include <string>
#include <vector>

#include "fake_font.h"
#include "pdf/content/content_interpreter.h"
#include "recording_device.h"
#include "test_objects.h"
#include "util/work_budget.h"

namespace {

const BoxRect kLetter{0, 0, 612, 792};

// A zlib stream of n spaces (n - 1 a multiple of 258): one literal, then
// matches of length 258 at distance 1, in one fixed-Huffman block.
std::string deflatedSpaces(int64_t n) {
  std::string out = "\x78\x01";
  uint32_t bits = 0;
  int count = 0;
  auto put = [&](uint32_t value, int width) {  // least significant bit first
    bits |= value << count;
    count += width;
    while (count >= 8) {
      out.push_back(static_cast<char>(bits & 0xff));
      bits >>= 8;
      count -= 8;
    }
  };
  auto putCode = [&](uint32_t code, int width) {  // Huffman codes go most significant bit first
    for (int i = width - 1; i >= 0; --i) put((code >> i) & 1, 1);
  };
  put(1, 1);                 // final block
  put(1, 2);                 // fixed Huffman codes
  putCode(0x30 + ' ', 8);    // literal ' '
  for (int64_t left = n - 1; left > 0; left -= 258) {
    putCode(0xc5, 8);        // length code 285: 258 bytes
    putCode(0, 5);           // distance code 0: distance 1
  }
  putCode(0, 7);             // end of block (code 256)
  if (count > 0) out.push_back(static_cast<char>(bits & 0xff));
  // Adler-32 of n spaces: a = 1 + 32n, b = n + 32n(n+1)/2 (mod 65521).
  const uint64_t m = 65521, k = static_cast<uint64_t>(n) % m;
  const uint64_t a = (1 + 32 * k) % m;
  const uint64_t b = (k + 32 * (k * ((k + 1) % m) % m) % m * ((m + 1) / 2)) % m;
  for (const uint64_t v : {b >> 8, b, a >> 8, a}) out.push_back(static_cast<char>(v & 0xff));
  return out;
}

// data wrapped as a zlib stream (header and Adler-32 around deflate).
std::string zlibCompress(const std::string& data) {
  uLongf size = compressBound(data.size());
  std::string out(size, '\0');
  compress2(reinterpret_cast<Bytef*>(out.data()), &size, reinterpret_cast<const Bytef*>(data.data()),
            data.size(), 9);
  out.resize(size);
  return out;
}

// Lines whose first word is word.
size_t count(const std::vector<std::string>& lines, const std::string& word) {
  size_t n = 0;
  for (const std::string& l : lines) n += l.compare(0, l.find(' '), word) == 0;
  return n;
}

class WorkBudgetTest : public ::testing::Test {
protected:
  void SetUp() override { previous_ = FontDictionary::setFontFactory(&FakeFont::make); }
  void TearDown() override { FontDictionary::setFontFactory(previous_); }

  // Runs contents on a fresh interpreter under budget; returns the lines
  // the device received.
  std::vector<std::string> run(const PdfObject& contents, const std::string& resources,
                               WorkBudget* budget) {
    WorkBudgetScope scope(budget);
    device.log.clear();
    PdfObject res = resources.empty() ? PdfObject::makeNull() : objs.parse(resources);
    {
      ContentInterpreter interp(&objs, &device, 1, res.isDict() ? res.getDict() : nullptr, 72, 72,
                                kLetter, nullptr, 0, nullptr, nullptr);
      interp.runContent(contents, true);
    }
    return device.log;
  }

  TestObjects objs;
  RecordingDevice device;

private:
  FontDictionary::FontFactory previous_ = nullptr;
};

// One stream of 1 GiB of spaces, compressed twice (7 KB), listed 10 times
// as the page's contents: the decoded bytes count, so the page stops after
// the budget's worth of them instead of lexing 10 GiB.
TEST_F(WorkBudgetTest, DecodedBytesCountAgainstThePage) {
  const int64_t spaces = 1 + int64_t{258} * 4161790;  // just over 1 GiB
  const std::string twice = zlibCompress(deflatedSpaces(spaces));
  ASSERT_LT(twice.size(), 20000u);
  objs.define(5, objs.stream(twice, "/Filter [/FlateDecode /FlateDecode]"));
  objs.define(6, objs.stream("0 0 10 10 re f"));
  PdfObject contents = objs.parse("[5 0 R 5 0 R 5 0 R 5 0 R 5 0 R 5 0 R 5 0 R 5 0 R 5 0 R 5 0 R 6 0 R]");

  WorkBudget budget(50000000, 0);
  const std::vector<std::string> lines = run(contents, "", &budget);
  EXPECT_TRUE(budget.exhausted());
  EXPECT_LT(budget.used(), 60000000);
  // Drawing stopped: the fill after the spaces never ran.
  EXPECT_EQ(count(lines, "fill"), 0u);
  EXPECT_EQ(lines.back(), "finishPage");

  // With room to spare the same contents end in the fill.
  objs.define(5, objs.stream(zlibCompress(deflatedSpaces(1 + 258 * 1000)),
                             "/Filter [/FlateDecode /FlateDecode]"));
  WorkBudget roomy(50000000, 0);
  EXPECT_EQ(count(run(contents, "", &roomy), "fill"), 1u);
  EXPECT_FALSE(roomy.exhausted());
}

// Content that calls content ten times at every level: a Type 3 glyph
// showing itself ten times (bounded in depth by the nesting limit, 10^64
// runs by breadth), eight distinct forms, each shown by a Type 3 glyph of
// the form before it ten times (10^8 runs), and pattern cells starting those.
TEST_F(WorkBudgetTest, BreadthOfNestedContentIsBounded) {
  // Glyph 'a' of font 20 shows itself ten times.
  objs.define(20, objs.parse("<< /Subtype /Type3 /CharProcs << /a 21 0 R >> "
                             "/Resources << /Font << /T3 20 0 R >> >> >>"));
  objs.define(21, objs.stream("BT /T3 10 Tf (aaaaaaaaaa) Tj ET 0 0 1 1 re f"));
  // Glyph 'a' + i of font 40 draws form 50 + i, which shows glyph
  // 'a' + i + 1 ten times.
  std::string procs, forms;
  for (int i = 0; i < 8; ++i) {
    const char glyph = static_cast<char>('a' + i);
    procs += std::string(" /") + glyph + " " + std::to_string(60 + i) + " 0 R";
    forms += " /Fm" + std::to_string(i) + " " + std::to_string(50 + i) + " 0 R";
    objs.define(60 + i, objs.stream("/Fm" + std::to_string(i) + " Do"));
    objs.define(50 + i, objs.stream("BT /T3 10 Tf (" + std::string(10, static_cast<char>(glyph + 1)) +
                                        ") Tj ET 0 0 1 1 re f",
                                    "/Subtype /Form /BBox [0 0 1 1] /Resources 41 0 R"));
  }
  objs.define(41, objs.parse("<< /Font << /T3 40 0 R >> /XObject <<" + forms + " >> >>"));
  objs.define(40, objs.parse("<< /Subtype /Type3 /CharProcs <<" + procs + " >> /Resources 41 0 R >>"));
  // A tiling pattern whose cell starts that chain, filled over 100 cells.
  objs.define(70, objs.stream("BT /T3 10 Tf (a) Tj ET",
                              "/PatternType 1 /PaintType 1 /TilingType 1 /BBox [0 0 1 1] "
                              "/XStep 1 /YStep 1 /Resources 41 0 R"));
  struct Case {
    const char* name;
    const char* content;
    const char* resources;
  };
  const Case cases[] = {
      {"glyph showing itself", "BT /T3 10 Tf (a) Tj ET", "<< /Font << /T3 20 0 R >> >>"},
      {"glyphs and forms", "BT /T3 10 Tf (a) Tj ET", "<< /Font << /T3 40 0 R >> >>"},
      {"pattern cells starting glyphs and forms", "/Pattern cs /P0 scn 0 0 10 10 re f",
       "<< /Pattern << /P0 70 0 R >> >>"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    WorkBudget budget(200000, 0);
    const std::vector<std::string> lines = run(objs.stream(c.content), c.resources, &budget);
    EXPECT_TRUE(budget.exhausted());
    EXPECT_GT(count(lines, "fill"), 1000u);
    EXPECT_EQ(lines.back(), "finishPage");
  }
}

}  // namespace
