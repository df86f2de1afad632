// TextCaptureDevice driven by the content interpreter over small content
// streams with stand-in fonts: which pages count as holding text, how
// glyphs join into words and lines, and the optional text file.
#include "devices/text_capture_device.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>

#include "pdf/content/content_interpreter.h"
#include "pdf/content/font_dictionary.h"
#include "pdf/content/graphics_state.h"
#include "fake_font.h"
#include "test_objects.h"
#include "util/limits.h"

namespace {

// FakeFont, except that a font dictionary with "NoUnicode" maps no code to
// Unicode (a font without any Unicode mapping).
class NoUnicodeFont : public FakeFont {
public:
  using FakeFont::FakeFont;
  // Lets FakeFont decode and consume the bytes, then sets unicodeCount to zero. The glyph keeps
  // its code, width and byte count, but maps to no Unicode.
  int32_t decodeNextChar(const char* bytes, int32_t length, DecodedChar* out) const override {
    const int32_t n = FakeFont::decodeNextChar(bytes, length, out);
    out->unicodeCount = 0;
    return n;
  }
};

// The factory these tests install: a NoUnicode entry that is any boolean, true or false, selects
// NoUnicodeFont; every other dictionary goes to FakeFont::make.
std::unique_ptr<PdfFont> makeTestFont(ObjectResolver* doc, const ByteString& tag, ObjectRef identity,
                                      const PdfDict& dict) {
  if (dict.find("NoUnicode").isBool()) return std::make_unique<NoUnicodeFont>(tag, identity, dict);
  return FakeFont::make(doc, tag, identity, dict);
}

// Fonts for every test: F (Type 1, half-em glyphs), N (no Unicode), T (a
// Type 3 font whose glyph procedure paints a square).
const char* kResources =
    "<< /Font << /F << /Subtype /Type1 >> /N << /Subtype /Type1 /NoUnicode true >> "
    "/T << /Subtype /Type3 /Width 1 /FontMatrix [1 0 0 1 0 0] /CharProcs << /a 7 0 R >> >> >> >>";

// Each test runs with the test font factory installed. The factory that was active before is put
// back afterwards, so other suites see it unchanged.
class TextCaptureDeviceTest : public ::testing::Test {
protected:
  void SetUp() override {
    // Keeps the factory that setFontFactory returns so TearDown can hand it back.
    previous_ = FontDictionary::setFontFactory(&makeTestFont);
    // Object 7 is the procedure for glyph /a of font T. d1 gives a width of 1 and a box of 0..1;
    // the glyph fills that unit square, which is 10 x 10 points at 10 Tf with the identity
    // FontMatrix.
    objs.define(7, objs.stream("1 0 0 0 1 1 d1 0 0 1 1 re f"));
  }
  void TearDown() override { FontDictionary::setFontFactory(previous_); }

  // Runs content as one 200 x 200 point page at dpi into device and
  // finishes the page (the interpreter's destructor does).
  void render(TextCaptureDevice& device, const std::string& content, double dpi = 72) {
    PdfObject res = objs.parse(kResources);
    ContentInterpreter interp(&objs, &device, 1, res.getDict(), dpi, dpi, BoxRect{0, 0, 200, 200},
                              nullptr, 0, nullptr, nullptr);
    // The interpreter is a local, so the page is finished before render returns and the device can
    // be inspected right away.
    interp.runContent(objs.stream(content), true);
  }

  // The grouped text: words joined by ' ', lines by '|', blocks by '#',
  // flows by '/'.
  static std::string layout(const TextCaptureDevice& device) {
    // Walks flows, blocks, lines and words in the device's order and writes a separator only
    // between neighbours, so an empty page gives "".
    std::string out;
    for (const TextCaptureFlow& flow : device.page().flows()) {
      if (!out.empty()) out += '/';
      for (size_t b = 0; b < flow.size(); ++b) {
        if (b > 0) out += '#';
        for (size_t l = 0; l < flow[b].size(); ++l) {
          if (l > 0) out += '|';
          for (size_t w = 0; w < flow[b][l].size(); ++w) {
            if (w > 0) out += ' ';
            // Keeps only the low byte of each code point, which is enough for the ASCII text used
            // here.
            for (uint32_t u : flow[b][l][w].text) out += static_cast<char>(u);
          }
        }
      }
    }
    return out;
  }

  TestObjects objs;

private:
  FontDictionary::FontFactory previous_ = nullptr;
};

TEST_F(TextCaptureDeviceTest, PagesThatHoldText) {
  struct Case {
    const char* name;
    std::string content;
    double dpi;
    bool text;
  };
  // "only spaces" and "no Unicode values" still draw glyphs but expect no text. "partly on the
  // page" starts at x = -4, so the 5-point H reaches x = 1 and counts. A 1000-point H is wider
  // than the 200-point page and does not count.
  const Case cases[] = {
      {"visible text", "BT /F 10 Tf 10 10 Td (Hi) Tj ET", 72, true},
      {"invisible text", "BT 3 Tr /F 10 Tf 10 10 Td (Hi) Tj ET", 72, true},
      {"clipping text", "BT 7 Tr /F 10 Tf 10 10 Td (Hi) Tj ET", 150, true},
      {"only spaces", "BT /F 10 Tf 10 10 Td (   ) Tj ET", 72, false},
      {"vector drawing only", "0 g 10 10 50 50 re f 0 0 m 100 100 l S", 72, false},
      {"no Unicode values", "BT /N 10 Tf 10 10 Td (Hi) Tj ET", 72, false},
      {"left of the page", "BT /F 10 Tf -300 10 Td (Hi) Tj ET", 72, false},
      {"above the page", "BT /F 10 Tf 10 250 Td (Hi) Tj ET", 72, false},
      {"partly on the page", "BT /F 10 Tf -4 10 Td (H) Tj ET", 72, true},
      {"wider than the page", "BT /F 1000 Tf 0 10 Td (H) Tj ET", 72, false},
      {"zero resolution", "BT /F 10 Tf 10 10 Td (Hi) Tj ET", 0, true},
      {"Type 3 glyphs", "BT /T 10 Tf 10 10 Td (a) Tj ET", 72, true},
      {"no content", "", 72, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TextCaptureDevice device(nullptr, true, false, false);
    ASSERT_TRUE(device.isOk());
    render(device, c.content, c.dpi);
    EXPECT_EQ(device.containsText(), c.text);
  }
}

TEST_F(TextCaptureDeviceTest, GlyphsJoinIntoWordsAndLines) {
  struct Case {
    const char* name;
    std::string content;
    std::string layout;
  };
  // F glyphs are half an em, 5 points at 10 Tf. A TJ number of 50 moves B 0.5 points left, which
  // stays one word. -500 moves B 5 points right, and 5 Tc adds 5 points, and either gap splits the
  // word. Low is drawn at y = 50 and High at y = 150, yet High comes first.
  const Case cases[] = {
      {"spaces split words, lines by base line",
       "BT /F 10 Tf 10 150 Td (Hello world) Tj 0 -12 Td (Next) Tj ET", "Hello world|Next"},
      {"a far line starts a block", "BT /F 10 Tf 10 150 Td (One) Tj 0 -100 Td (Two) Tj ET",
       "One#Two"},
      {"content order does not matter", "BT /F 10 Tf 10 50 Td (Low) Tj 0 100 Td (High) Tj ET",
       "High#Low"},
      {"a kerning shift keeps the word", "BT /F 10 Tf 10 150 Td [(A) 50 (B)] TJ ET", "AB"},
      {"a wide shift splits it", "BT /F 10 Tf 10 150 Td [(A) -500 (B)] TJ ET", "A B"},
      {"character spacing splits it", "BT /F 10 Tf 5 Tc 10 150 Td (AB) Tj ET", "A B"},
      {"word spacing does not join across a space",
       "BT /F 10 Tf -5 Tw 10 150 Td (A B) Tj ET", "A B"},
      {"a size change splits it", "BT /F 10 Tf 10 150 Td (A) Tj /F 12 Tf (B) Tj ET", "A B"},
      {"a raised character splits it", "BT /F 10 Tf 10 150 Td (A) Tj 2 Ts (B) Tj ET", "A B"},
      {"overprinted (fake bold) text", "BT /F 10 Tf 10 150 Td (A) Tj -5 0 Td (A) Tj ET", "A A"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TextCaptureDevice device(nullptr, true, false, false);
    render(device, c.content);
    EXPECT_EQ(layout(device), c.layout);
  }
}

TEST_F(TextCaptureDeviceTest, WordsKeepTheirRotation) {
  struct Case {
    const char* matrix;
    int32_t rotation;
  };
  // Device y runs downwards: upright text is rotation 0; a text matrix
  // turned by 90 degrees (reading upwards) is rotation 3.
  const Case cases[] = {
      {"1 0 0 1 100 100", 0}, {"0 1 -1 0 100 100", 3}, {"-1 0 0 -1 100 100", 2}, {"0 -1 1 0 100 100", 1}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.matrix);
    TextCaptureDevice device(nullptr, true, false, false);
    render(device, std::string("BT /F 10 Tf ") + c.matrix + " Tm (Abc) Tj ET");
    EXPECT_EQ(layout(device), "Abc");
    ASSERT_FALSE(device.page().flows().empty());
    // The first word of the first line of the first block of the first flow.
    EXPECT_EQ(device.page().flows()[0][0][0][0].rotation, c.rotation);
  }
}

TEST_F(TextCaptureDeviceTest, WordBoxesAndEdges) {
  TextCaptureDevice device(nullptr, true, false, false);
  render(device, "BT /F 10 Tf 10 150 Td (Ab) Tj ET", 144);
  ASSERT_EQ(layout(device), "Ab");
  // At 144 dpi one point is two pixels. The word starts at 20, each 5-point glyph is 10 pixels
  // wide, and the edges are 20, 30 and 40. fontSize is 10 Tf times 2.
  const TextCaptureWord& w = device.page().flows()[0][0][0][0];
  // 144 dpi: the base line at y (200 - 150) * 2, the glyphs 10 units wide.
  EXPECT_DOUBLE_EQ(w.base, 100);
  EXPECT_DOUBLE_EQ(w.xMin, 20);
  EXPECT_DOUBLE_EQ(w.xMax, 40);
  EXPECT_DOUBLE_EQ(w.yMin, 100 - 0.95 * 20);
  EXPECT_DOUBLE_EQ(w.yMax, 100 + 0.35 * 20);
  ASSERT_EQ(w.edges.size(), 3u);
  EXPECT_DOUBLE_EQ(w.edges[1], 30);
  EXPECT_DOUBLE_EQ(w.fontSize, 20);
  EXPECT_EQ(w.charLen, 2);
}

TEST_F(TextCaptureDeviceTest, TinyGlyphsStopCountingPastTheLimit) {
  // At resolution 0 every glyph lands on (0, 0) with no size: all tiny.
  TextCaptureDevice device(nullptr, true, false, false);
  render(device, "BT /F 10 Tf (" + std::string(50010, 'a') + ") Tj ET", 0);
  EXPECT_TRUE(device.containsText());
  // All 50010 glyphs count as tiny, and containsText still holds. The words keep only 50000
  // characters.
  EXPECT_EQ(device.page().tinyCount(), 50010);
  size_t chars = 0;
  for (const auto& flow : device.page().flows())
    for (const auto& block : flow)
      for (const auto& line : block)
        for (const auto& word : line) chars += word.text.size();
  EXPECT_EQ(chars, 50000u);
}

TEST_F(TextCaptureDeviceTest, PageStopsCollectingAtItsCharacterBound) {
  // One long word of 3-unit glyphs on a page wide enough to hold it.
  const int64_t limit = limits::kMaxTextPageChars;
  TextCaptureDevice device(nullptr, true, false, false);
  PdfObject res = objs.parse("<< /Font << /W << /Subtype /Type1 /Width 3 >> >> >>");
  {
    ContentInterpreter interp(&objs, &device, 1, res.getDict(), 72, 72,
                              BoxRect{0, 0, 4.0 * static_cast<double>(limit), 200}, nullptr, 0,
                              nullptr, nullptr);
    interp.runContent(objs.stream("BT /W 1 Tf 0 100 Td (" + std::string(static_cast<size_t>(limit) + 5, 'a') +
                                  ") Tj ET"),
                      true);
  }
  EXPECT_TRUE(device.containsText());
  EXPECT_EQ(device.page().charCount(), limit);
  ASSERT_EQ(device.page().flows().size(), 1u);
  const TextCaptureWord& word = device.page().flows()[0][0][0][0];
  EXPECT_EQ(word.length(), limit);
  EXPECT_EQ(word.charLen, limit);
}

TEST_F(TextCaptureDeviceTest, WritesTextWhenGivenAFile) {
  char path[] = "/tmp/text_capture_XXXXXX";
  // mkstemp creates a file with a unique name. The descriptor is closed because the device opens
  // the file by its path.
  const int fd = mkstemp(path);
  ASSERT_GE(fd, 0);
  close(fd);
  {
    TextCaptureDevice device(path, true, false, false);
    ASSERT_TRUE(device.isOk());
    render(device, "BT /F 10 Tf 10 150 Td (Hello world) Tj 0 -12 Td (Next) Tj ET");
  }
  std::ifstream in(path, std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  // Each line ends in a newline, and the page ends with an empty line and a form feed.
  EXPECT_EQ(text.str(), "Hello world\nNext\n\n\f");
  std::remove(path);

  // A path inside a folder that does not exist leaves the device not ok.
  TextCaptureDevice bad("/nonexistent-folder/out.txt", true, false, false);
  EXPECT_FALSE(bad.isOk());
}

}  // namespace
