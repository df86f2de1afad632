// The content interpreter, driven by small content streams and checked
// through the calls a recording device receives.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "config/global_settings.h"
#include "pdf/content/content_interpreter.h"
#include "pdf/object/pdf_array.h"
#include "pdf/object/pdf_dict.h"
#include "fake_font.h"
#include "recording_device.h"
#include "test_objects.h"
#include "util/limits.h"

namespace {

using Lines = std::vector<std::string>;

// At 72 dpi the page maps one point to one device unit with y flipped, so a user y becomes 792 - y
// in device space; for example, the clip of a 0..100 box covers device y 692..792.
const BoxRect kLetter{0, 0, 612, 792};

// Font resources shared by the text tests: two simple fonts of different subtypes, one with /WMode
// 1 for vertical writing, one Type0 font read with two-byte codes, and /Bad, which has no /Subtype
// and so never yields a usable font. The expected advances show half the font size per glyph, for
// example 5 at size 10.
const char* kFonts =
    "<< /Font << /F1 << /Subtype /Type1 >> /F2 << /Subtype /TrueType >> /F3 << /Subtype /Type1 /WMode 1 /Width 1 >>"
    " /F4 << /Subtype /Type0 >> /Bad << /Invalid true >> >> >>";

// Each test swaps in FakeFont::make as the font factory and puts the previous factory back
// afterwards, so fonts built here never leak into other test suites.
class InterpreterTest : public ::testing::Test {
protected:
  void SetUp() override { previous_ = FontDictionary::setFontFactory(&FakeFont::make); }
  void TearDown() override { FontDictionary::setFontFactory(previous_); }

  // Runs content on a fresh interpreter (72 dpi letter page, device y
  // downwards: the CTM is [1 0 0 -1 0 792]) and returns what the device
  // received after the interpreter was built, up to and including its
  // destruction.
  Lines run(const std::string& content, const std::string& resources = "") {
    return runObject(objs.stream(content), resources);
  }

  // The log is cleared first, and `start` is read only after construction. Page setup such as
  // beginPage, the base transform and the initial state refresh is therefore left out. The inner
  // scope ends before slicing, so the destructor's output (leftover pops, flush, finishPage) is
  // kept.
  Lines runObject(const PdfObject& contents, const std::string& resources = "") {
    device.log.clear();
    // Empty resources become a null object, so the interpreter receives a null resource dictionary
    // rather than an empty one.
    PdfObject res = resources.empty() ? PdfObject::makeNull() : objs.parse(resources);
    size_t start;
    {
      // The abort callback and its data are read here, so a test must set `abort` and `abortData`
      // before calling run.
      ContentInterpreter interp(&objs, &device, 1, res.isDict() ? res.getDict() : nullptr, 72, 72, kLetter, nullptr,
                                0, abort, abortData);
      start = device.log.size();
      interp.runContent(contents, true);
    }
    return Lines(device.log.begin() + static_cast<std::ptrdiff_t>(start), device.log.end());
  }

  // The lines of `lines` whose first word is one of words.
  static Lines only(const Lines& lines, std::initializer_list<const char*> words) {
    // Filtering reuses RecordingDevice::only on a copy of the lines, so the fixture's own device
    // log is left untouched.
    RecordingDevice d;
    d.log = lines;
    return d.only(words);
  }

  TestObjects objs;
  RecordingDevice device;
  // Both stay null unless a test sets them; runObject passes them straight to each new
  // interpreter.
  AbortCallback abort = nullptr;
  void* abortData = nullptr;

private:
  FontDictionary::FontFactory previous_ = nullptr;
};

// Returns an empty string when n is zero or negative.
std::string repeat(const std::string& s, int n) {
  std::string out;
  for (int i = 0; i < n; ++i) out += s;
  return out;
}

}  // namespace

// The names are listed in ASCII byte order: '"' and '\'' before the uppercase letters, and the
// uppercase letters before the lowercase ones. Each lookup must return a later entry of the same
// table than the one before. The unknown names cover the empty string, a longer name that shares a
// prefix with "scn", and a control byte.
TEST(OperatorTableTest, SortedAndComplete) {
  EXPECT_EQ(ContentInterpreter::operatorCount(), 73);
  const char* names[] = {"\"", "'",  "B",  "B*", "BDC", "BI", "BMC", "BT", "BX", "CS", "DP", "Do", "EI",
                         "EMC", "ET", "EX", "F",  "G",   "ID", "J",   "K",  "M",  "MP", "Q",  "RG", "S",
                         "SC", "SCN", "T*", "TD", "TJ", "TL", "Tc", "Td", "Tf", "Tj", "Tm", "Tr", "Ts",
                         "Tw", "Tz", "W",  "W*", "b",  "b*", "c",  "cm", "cs", "d",  "d0", "d1", "f",
                         "f*", "g",  "gs", "h",  "i",  "j",  "k",  "l",  "m",  "n",  "q",  "re", "rg",
                         "ri", "s",  "sc", "scn", "sh", "v",  "w",  "y"};
  const ContentInterpreter::OperatorEntry* previous = nullptr;
  for (const char* name : names) {
    SCOPED_TRACE(name);
    const auto* entry = ContentInterpreter::findOperator(name);
    ASSERT_NE(entry, nullptr);
    if (previous) {
      EXPECT_GT(entry, previous);  // table order is byte order
    }
    previous = entry;
  }
  for (const char* unknown : {"", "A", "Tx", "scnn", "zz", "\x01"}) EXPECT_EQ(ContentInterpreter::findOperator(unknown), nullptr);
}

TEST_F(InterpreterTest, OperandCountsAndTypes) {
  struct Case {
    const char* name;
    std::string content;
    Lines expected;
  };
  std::string forty;
  // Forty operands is more than the 33 the stack keeps. With 1..33 kept, "m" takes the last two,
  // 32 and 33.
  for (int i = 1; i <= 40; ++i) forty += std::to_string(i) + " ";
  // In "too few operands skip", "5 l" is dropped whole. In "a wrong type skips", both "(a) 2 m"
  // and "/x 5 l" are dropped. Inside BX/EX, "bar" clears 9 9 without painting.
  const Case cases[] = {
      {"surplus leading operands are dropped", "1 2 3 4 5 m 6 7 l S", {"stroke M4,5 6,7"}},
      {"operands past 33 are discarded", forty + "m 0 0 l S", {"stroke M32,33 0,0"}},
      {"too few operands skip", "0 0 m 5 l 5 5 l S", {"stroke M0,0 5,5"}},
      {"a wrong type skips", "(a) 2 m 0 0 m /x 5 l 5 5 l S", {"stroke M0,0 5,5"}},
      {"unknown operators drop their operands", "1 2 foo 3 4 m BX 9 9 bar EX 5 6 l S", {"stroke M3,4 5,6"}},
      {"leftovers at the end are dropped", "0 0 m 1 1 l S 1 2 3", {"stroke M0,0 1,1"}},
      {"marked content changes nothing", "/T BMC /T << /MCID 1 >> BDC 0 0 m /P MP /P /Q DP 1 1 l EMC S",
       {"stroke M0,0 1,1"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(only(run(c.content), {"stroke"}), c.expected);
  }
  // "J" wants an integer: 1.5 is refused, 2 accepted.
  EXPECT_EQ(only(run("1.5 J 2 J"), {"lineCap"}), Lines({"lineCap 2"}));
}

TEST_F(InterpreterTest, PathsAndPainting) {
  struct Case {
    const char* content;
    Lines expected;
  };
  // Expected paths in brief. "s" adds a line back to the start before Z. "F" fills without
  // closing. "b" closes once and then fills and strokes the same path. For "v" the current point
  // 5,6 is the first control; for "y" the end point 13,14 is repeated as the second control. A
  // lone move, or segments before any "m", paint nothing.
  const Case cases[] = {
      {"0 0 m 10 0 l 10 10 l h f", {"fill M0,0 10,0 10,10 0,0 Z"}},
      {"0 0 10 10 re f*", {"eofill M0,0 10,0 10,10 0,10 0,0 Z"}},
      {"0 0 m 10 0 l s", {"stroke M0,0 10,0 0,0 Z"}},
      {"0 0 m 10 0 l F", {"fill M0,0 10,0"}},
      {"0 0 m 10 0 l 10 10 l b", {"fill M0,0 10,0 10,10 0,0 Z", "stroke M0,0 10,0 10,10 0,0 Z"}},
      {"0 0 m 10 0 l B*", {"eofill M0,0 10,0", "stroke M0,0 10,0"}},
      {"0 0 m 1 2 3 4 5 6 c 7 8 9 10 v 11 12 13 14 y S",
       {"stroke M0,0 c1,2 c3,4 5,6 c5,6 c7,8 9,10 c11,12 c13,14 13,14"}},
      {"0 0 m h S", {"stroke M0,0 Z"}},
      {"5 5 m S", {}},
      {"S f B", {}},
      {"5 5 l 1 1 2 2 3 3 c h S", {}},
      {"0 0 m 1 1 l n S", {}},  // "n" ends the path
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.content);
    EXPECT_EQ(only(run(c.content), {"stroke", "fill", "eofill"}), c.expected);
  }
}

TEST_F(InterpreterTest, PendingClip) {
  struct Case {
    const char* content;
    Lines expected;
  };
  // Device y is 792 minus user y. The box 0..100 becomes 692..792, and the box 0..10 becomes
  // 782..792. With "W*", the fill is reported before the even-odd clip it sets up.
  const Case cases[] = {
      // "S" without a path does nothing, so "W" waits for the next path end.
      {"W S 0 0 m 100 100 l n", {"clip 0 692 100 792"}},
      // A move alone collapses the clip to the device point of (0, 0).
      {"10 10 m W n", {"clip 0 792 0 792"}},
      {"W* 0 0 m 10 0 l 10 10 l f", {"fill M0,0 10,0 10,10", "eoclip 0 782 10 792"}},
      // "n" without any path still resets the pending clip.
      {"W n 0 0 m 5 5 l S", {"stroke M0,0 5,5"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.content);
    EXPECT_EQ(only(run(c.content), {"stroke", "fill", "clip", "eoclip"}), c.expected);
  }
}

TEST_F(InterpreterTest, ColorOperators) {
  // "/Nope" produces no line at all. "/RGB" is accepted like /DeviceRGB, and the calibrated space
  // from the resources gets its own space code. Each space change re-sends a zeroed color.
  Lines lines = run("0.5 g 1 0 0 RG 0 0 0 1 k /DeviceRGB CS 0.2 0.4 0.6 SC /Nope cs /RGB cs /CSa cs",
                    "<< /ColorSpace << /CSa [/CalRGB << >>] >> >>");
  // Components are scaled by 65536 and truncated: 0.5 gives 32768, 0.2 gives 13107 (from 13107.2),
  // and 0.6 gives 39321 (from 39321.6).
  EXPECT_EQ(only(lines, {"fillSpace", "fillColor", "strokeSpace", "strokeColor"}),
            Lines({"fillSpace 0", "fillColor 32768", "strokeSpace 2", "strokeColor 65536 0 0", "fillSpace 4",
                   "fillColor 0 0 0 65536", "strokeSpace 2", "strokeColor 0 0 0", "strokeColor 13107 26214 39321",
                   "fillSpace 2", "fillColor 0 0 0", "fillSpace 3", "fillColor 0 0 0"}));
}

TEST_F(InterpreterTest, ScAcceptsFourOperandsScnThirtyThree) {
  // A five-component DeviceN space starts with every component at 1.0, which is the first 65536 x5
  // line before any "sc".
  const std::string resources =
      "<< /ColorSpace << /CS5 [/DeviceN [/A /B /C /D /E] /DeviceGray << /FunctionType 2 /Domain [0 1] /N 1 >>] >> >>";
  Lines lines = run("/CS5 cs 0.1 0.2 0.3 0.4 0.5 sc 0.5 0.5 0.5 0.5 0.5 scn 1 1 1 1 scn "
                    "0 1 0 rg 0.5 sc 1 0 0 sc /n 0 1 scn",
                    resources);
  // Trace: five operands to "sc" are refused. Five to "scn" give 32768 x5. Four to "scn" do not
  // match the five components and are refused. In RGB, "0.5 sc" is refused. "/n 0 1 scn" gives 0 0
  // 65536, so the name counts as a zero component.
  EXPECT_EQ(only(lines, {"fillColor"}),
            Lines({"fillColor 65536 65536 65536 65536 65536", "fillColor 32768 32768 32768 32768 32768",
                   "fillColor 0 65536 0", "fillColor 65536 0 0", "fillColor 0 0 65536"}));
}

TEST_F(InterpreterTest, PatternSpaceOperands) {
  // With an RGB underlying space, "1 0 0 /Pat scn" (four operands) is the only accepted call. "0.5
  // scn", "/Pat scn" and "1 0 /Pat scn" all have the wrong count.
  Lines lines = run("/P cs 1 0 0 /Pat scn 0.5 scn /Pat scn 1 0 /Pat scn 0 0 1 1 re f",
                    "<< /ColorSpace << /P [/Pattern /DeviceRGB] >> >>");
  // The leading numbers become the underlying color; a count other than
  // the underlying count + 1 is refused. Filling with a Pattern space
  // without a pattern paints nothing.
  EXPECT_EQ(only(lines, {"fillSpace", "fillColor", "fill"}),
            Lines({"fillSpace 10", "fillColor 0 0 0", "fillColor 65536 0 0"}));
}

TEST_F(InterpreterTest, GraphicsStateOperators) {
  // Flatness is truncated toward zero: 2.9 gives 2 and -1.5 gives -1. The dash array holding a
  // string is refused, so only the first "d" is reported.
  Lines lines = run("2 w 1 J 2 j 4 M 2.9 i -1.5 i [3 2] 1 d [3 (x)] 0 d /Perceptual ri "
                    "2 0 0 2 10 20 cm");
  // The new CTM is cm times the base [1 0 0 -1 0 792]: d = 2 x -1 = -2, and f = 20 x -1 + 792 =
  // 772.
  EXPECT_EQ(only(lines, {"lineWidth", "lineCap", "lineJoin", "miterLimit", "flatness", "dash", "transform"}),
            Lines({"lineWidth 2", "lineCap 1", "lineJoin 2", "miterLimit 4", "flatness 2", "flatness -1",
                   "dash 3 2 phase 1", "transform 2 0 0 2 10 20 ctm 2 0 0 -2 10 772"}));
}

TEST_F(InterpreterTest, SaveAndRestore) {
  // The path survives "Q"; an extra "Q" still reaches the device.
  Lines lines = run("0 0 m q 10 0 l 5 w Q S Q");
  // The line width set inside q/Q is not re-sent after the pop.
  EXPECT_EQ(only(lines, {"push", "pop", "stroke", "lineWidth"}),
            Lines({"push", "lineWidth 5", "pop", "stroke M0,0 10,0", "pop"}));
  // Saved states left over are popped when the interpreter ends.
  EXPECT_EQ(only(run("q q"), {"push", "pop", "finishPage"}), Lines({"push", "push", "pop", "pop", "finishPage"}));
}

TEST_F(InterpreterTest, SaveDepthIsBounded) {
  const int extra = 5;
  // Five more saves than the limit allows, so five "q"s and five matching "Q"s are expected to be
  // skipped.
  const int n = limits::kMaxSaveDepth + extra;
  Lines lines = run(repeat("q ", n) + "0 0 m 1 1 l S " + repeat("Q ", n));
  int pushes = 0, pops = 0;
  for (const auto& l : lines) {
    pushes += l == "push";
    pops += l == "pop";
  }
  EXPECT_EQ(pushes, limits::kMaxSaveDepth);
  // Each skipped "q" cancels one "Q"; no pop is left for the destructor.
  EXPECT_EQ(pops, limits::kMaxSaveDepth);
  // The last line is finishPage, not a pop, which shows that no saved state was left over for the
  // destructor.
  EXPECT_EQ(lines.back(), "finishPage");
}

TEST_F(InterpreterTest, ExtGState) {
  const std::string resources =
      "<< /ExtGState << /G1 << /BM [/Foo /Multiply] /ca 0.5 /CA 0.25 /OP true /SA true /TR /Identity /SMask /None"
      " /LW 9 >> /G2 << /op false /OP true /TR [/Identity 1 2 3] >>"
      " /G3 << /TR << /FunctionType 2 /Domain [0 1] /N 1 >> /BM /Bogus /ca (x) >>"
      " /G4 << /TR2 [/Identity /Identity /Identity /Identity] /TR /Default >> >> >>";
  // G1: the unknown /Foo in the blend array is passed over. Overprint given only as /OP sets
  // stroke first and then fill. /SMask /None removes the soft mask. /LW produces no lineWidth
  // line. G2: /op false and /OP true set fill and stroke apart. G3 and /Missing produce none of
  // the filtered lines. In G4, /TR2 wins over /TR.
  Lines lines = run("/G1 gs /G2 gs /G3 gs /Missing gs /G4 gs", resources);
  EXPECT_EQ(only(lines, {"blendMode", "fillAlpha", "strokeAlpha", "fillOverprint", "strokeOverprint", "strokeAdjust",
                         "transfer", "removeSoftMask", "lineWidth"}),
            Lines({"blendMode 1", "fillAlpha 0.5", "strokeAlpha 0.25", "strokeOverprint 1", "fillOverprint 1",
                   "strokeAdjust 1", "transfer 0", "removeSoftMask", "fillOverprint 0", "strokeOverprint 1",
                   "transfer 1", "transfer 4"}));
}

TEST_F(InterpreterTest, TextShowingAndTJAdjustments) {
  // Each string piece of the TJ array is its own beginString/endString group, and /Skip is
  // ignored. The 1000 adjustment moves back 1000/1000 x 12 = 12 from A's end at 6, so B starts at
  // -6 and (x) starts at -6 + 6 = 0.
  Lines lines = run("BT /F1 12 Tf [(A) 1000 (B) (x) /Skip] TJ ET", kFonts);
  EXPECT_EQ(only(lines, {"font", "beginText", "beginString", "glyph", "endString", "shift", "endText", "ET"}),
            Lines({"font 12", "beginText", "beginString 1", "glyph 65/1 at 0 0 adv 6 0 origin 0 0", "endString",
                   "shift 1000 at -6 0", "beginString 1", "glyph 66/1 at -6 0 adv 6 0 origin 0 0", "endString",
                   "beginString 1", "glyph 120/1 at 0 0 adv 6 0 origin 0 0", "endString", "endText", "ET"}));
}

TEST_F(InterpreterTest, TextStateShapesAdvances) {
  struct Case {
    const char* content;
    Lines expected;
  };
  // First case: the space advances (5 + 1 + 2) x 0.5 = 4 and "a" advances (5 + 1) x 0.5 = 3. With
  // Tm scaled by 2, the 5 advance becomes 10.
  const Case cases[] = {
      // Word spacing only for the single byte 0x20; horizontal scaling last.
      {"2 Tw 1 Tc 50 Tz ( a) Tj", {"glyph 32/1 at 0 0 adv 4 0 origin 0 0", "glyph 97/1 at 4 0 adv 3 0 origin 0 0"}},
      {"5 Ts (a) Tj", {"glyph 97/1 at 0 5 adv 5 0 origin 0 0"}},
      {"2 0 0 2 100 200 Tm (a) Tj", {"glyph 97/1 at 100 200 adv 10 0 origin 0 0"}},
      // A Type 1 font skips a leading 0xFE 0xFF; other fonts do not.
      {"<FEFF0041> Tj", {"glyph 0/1 at 0 0 adv 5 0 origin 0 0", "glyph 65/1 at 5 0 adv 5 0 origin 0 0"}},
      {"/F2 10 Tf <FEFF> Tj", {"glyph 254/1 at 0 0 adv 5 0 origin 0 0", "glyph 255/1 at 5 0 adv 5 0 origin 0 0"}},
      {"<FE> Tj", {"glyph 254/1 at 0 0 adv 5 0 origin 0 0"}},
      // Vertical writing: advance down, character spacing on y, origin offset.
      {"/F3 10 Tf 1 Tc (ab) Tj", {"glyph 97/1 at 0 0 adv 0 -9 origin 5 8.8", "glyph 98/1 at 0 -9 adv 0 -9 origin 5 8.8"}},
      {"/F3 10 Tf [(a) 500 (b)] TJ",
       {"glyph 97/1 at 0 0 adv 0 -10 origin 5 8.8", "glyph 98/1 at 0 -15 adv 0 -10 origin 5 8.8"}},
      {"/F4 10 Tf <004100420043> Tj",
       {"glyph 65/2 at 0 0 adv 5 0 origin 0 0", "glyph 66/2 at 5 0 adv 5 0 origin 0 0",
        "glyph 67/2 at 10 0 adv 5 0 origin 0 0"}},
      {"/F4 10 Tf <004100> Tj", {"glyph 65/2 at 0 0 adv 5 0 origin 0 0", "glyph 0/1 at 5 0 adv 5 0 origin 0 0"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.content);
    // Every case starts from F1 at size 10, so cases without their own Tf use that font.
    Lines lines = run(std::string("BT /F1 10 Tf ") + c.content + " ET", kFonts);
    EXPECT_EQ(only(lines, {"glyph"}), c.expected);
  }
}

TEST_F(InterpreterTest, WholeStringDevice) {
  // With oneByOne off, the device takes whole strings, so no per-glyph lines are expected.
  device.oneByOne = false;
  Lines lines = run("BT /F1 10 Tf 1 Tc 3 Tw (a b) Tj (c) Tj ET", kFonts);
  // (3 x 0.5 x 10 + 1 x 3 characters + 3 x 1 space) = 21
  EXPECT_EQ(only(lines, {"string", "glyph", "beginString"}), Lines({"string 3 at 0 0", "string 1 at 21 0"}));
}

TEST_F(InterpreterTest, FontChangeIsSentLazily) {
  EXPECT_EQ(only(run("BT /F1 12 Tf ET", kFonts), {"font"}), Lines());
  // The font is reported only when a string is shown. It is sent again after "cm" or "Tz" changes
  // the text rendering state, but not between two Tj calls on an unchanged state.
  Lines lines = run("BT /F1 12 Tf (a) Tj (b) Tj 1 0 0 1 0 0 cm (c) Tj 2 Tz (d) Tj ET", kFonts);
  EXPECT_EQ(only(lines, {"font", "beginText"}),
            Lines({"font 12", "beginText", "beginText", "font 12", "beginText", "font 12", "beginText"}));
}

TEST_F(InterpreterTest, ShowingNeedsAFont) {
  // The only line is the textPos from BT. Without a font, "'" and '"' neither move the line nor
  // set word spacing, and an unknown or unusable font name leaves no font set.
  Lines lines = run("BT (a) Tj [(a)] TJ (a) ' 1 2 (a) \" /Nope 12 Tf (a) Tj /Bad 12 Tf (a) Tj ET", kFonts);
  EXPECT_EQ(only(lines, {"beginText", "glyph", "wordSpacing", "textPos", "font"}), Lines({"textPos 0 0"}));
}

TEST_F(InterpreterTest, TextPositioningAndQuotes) {
  // TD 5 5 gives 15 25 and sets the leading to -5, so T* moves to 25 - (-5) = 30. After Tm scales
  // by 2, "1 1 Td" lands at 50 + 2, 60 + 2.
  Lines lines = run("BT 10 20 Td 5 5 TD T* 2 0 0 2 50 60 Tm 1 1 Td ET", kFonts);
  EXPECT_EQ(only(lines, {"textPos", "textMatrix"}),
            Lines({"textMatrix 1 0 0 1 0 0", "textPos 0 0", "textPos 10 20", "textPos 15 25", "textPos 15 30",
                   "textMatrix 2 0 0 2 50 60", "textPos 50 60", "textPos 52 62"}));
  // The '"' operator reports word spacing, then character spacing, then the line move. "b"
  // advances 5 + 4 because word spacing applies only to the space byte.
  lines = run("BT /F1 10 Tf 14 TL (a) ' 3 4 (b) \" ET", kFonts);
  EXPECT_EQ(only(lines, {"textPos", "wordSpacing", "charSpacing", "beginText", "glyph"}),
            Lines({"textPos 0 0", "textPos 0 -14", "beginText", "glyph 97/1 at 0 -14 adv 5 0 origin 0 0",
                   "wordSpacing 3", "charSpacing 4", "textPos 0 -28", "beginText",
                   "glyph 98/1 at 0 -28 adv 9 0 origin 0 0"}));
}

TEST_F(InterpreterTest, Type3GlyphProcedures) {
  objs.define(5, objs.stream("500 0 d0 0 0 m 100 0 l S"));
  const std::string resources =
      "<< /Font << /T3 << /Subtype /Type3 /FontMatrix [0.001 0 0 0.001 0 0] /CharProcs << /a 5 0 R >> >> >> >>";
  Lines lines = run("BT /T3 10 Tf (ab) Tj ET", resources);
  EXPECT_EQ(only(lines, {"type3", "d0", "stroke", "endType3", "glyph", "push", "pop"}),
            Lines({"push", "type3 97 at 0 0 adv 5 0 ctm 0.01 0 0 -0.01 0 792", "d0 500 0", "stroke M0,0 100,0",
                   "endType3", "pop", "push", "type3 98 at 5 0 adv 5 0 ctm 0.01 0 0 -0.01 5 792", "endType3",
                   "pop"}));

  // When the device reports the glyph as cached, the procedure is not run and no endType3 follows.
  device.type3Cached = true;
  lines = run("BT /T3 10 Tf (a) Tj ET", resources);
  EXPECT_EQ(only(lines, {"type3", "d0", "endType3"}), Lines({"type3 97 at 0 0 adv 5 0 ctm 0.01 0 0 -0.01 0 792"}));

  device.type3Cached = false;
  // A device that refuses glyph procedures gets the Type 3 glyph as an ordinary glyph.
  device.type3Procs = false;
  lines = run("BT /T3 10 Tf (a) Tj ET", resources);
  EXPECT_EQ(only(lines, {"type3", "glyph"}), Lines({"glyph 97/1 at 0 0 adv 5 0 origin 0 0"}));
}

TEST_F(InterpreterTest, Type3GlyphCannotRestoreTheStatesAroundIt) {
  // Extra "Q"s in the glyph procedure stop at the glyph's own save: the
  // page's "q" survives, the font stays set for the rest of the "TJ".
  objs.define(5, objs.stream("500 0 d0 Q Q Q q 0 0 m 100 0 l S"));
  const std::string resources =
      "<< /Font << /T3 << /Subtype /Type3 /FontMatrix [0.001 0 0 0.001 0 0] /CharProcs << /a 5 0 R >> >> >> >>";
  Lines lines = run("q BT /T3 10 Tf [(a) 20 (a)] TJ ET Q", resources);
  // Inside each glyph, the procedure's own "q" is pushed and its leftover is popped before the
  // glyph's save. The 20 adjustment moves back 20/1000 x 10 = 0.2, so the second glyph starts at 5
  // - 0.2 = 4.8.
  EXPECT_EQ(only(lines, {"type3", "push", "pop"}),
            Lines({"push", "push", "type3 97 at 0 0 adv 5 0 ctm 0.01 0 0 -0.01 0 792", "push", "pop", "pop", "push",
                   "type3 97 at 4.8 0 adv 5 0 ctm 0.01 0 0 -0.01 4.8 792", "push", "pop", "pop", "pop"}));
}

TEST_F(InterpreterTest, Type3GlyphThatDrawsItselfEnds) {
  // The glyph procedure shows the same glyph with the font from its own
  // resources: nesting stops at the content nesting limit.
  objs.define(6, objs.parse("<< /Subtype /Type3 /CharProcs << /a 7 0 R >> /Resources << /Font << /T3 6 0 R >> >> >>"));
  objs.define(7, objs.stream("BT /T3 10 Tf (a) Tj ET"));
  Lines lines = run("BT /T3 10 Tf (a) Tj ET", "<< /Font << /T3 6 0 R >> >>");
  // The self-referencing glyph is entered exactly as many times as the nesting limit before the
  // recursion stops, and the page still finishes.
  EXPECT_EQ(static_cast<int>(only(lines, {"type3"}).size()), limits::kMaxContentNesting);
  EXPECT_EQ(lines.back(), "finishPage");
}

TEST_F(InterpreterTest, WorkCounterFlushes) {
  // One "Tj" of 2000 bytes adds 20000: the flush follows that operator.
  Lines lines = run("BT /F1 1 Tf (" + std::string(2000, 'a') + ") Tj ET", kFonts);
  EXPECT_EQ(only(lines, {"endText", "flush", "ET"}), Lines({"endText", "flush", "ET", "flush"}));
  // 20000 operators flush once; the counter is then 0 and the end of the
  // content does not flush again.
  EXPECT_EQ(only(run(repeat("n ", 20000)), {"flush"}).size(), 1u);
  EXPECT_EQ(only(run(repeat("n ", 20001)), {"flush"}).size(), 2u);
  EXPECT_EQ(only(run(""), {"flush"}).size(), 0u);
}

TEST_F(InterpreterTest, AbortCallbackStopsBetweenOperators) {
  struct Abort {
    int calls = 0;
    bool answer = false;
    static bool ask(void* data) {
      auto* a = static_cast<Abort*>(data);
      ++a->calls;
      return a->answer;
    }
  } state;
  abort = &Abort::ask;
  abortData = &state;
  // 11 + 3 + 30 = 44 operators in all, with the callback asked every 11.
  const std::string content = repeat("n ", 11) + "0 0 m 1 1 l S " + repeat("n ", 30);
  state.answer = false;
  EXPECT_EQ(only(run(content), {"stroke"}).size(), 1u);
  EXPECT_EQ(state.calls, 4);  // at 11, 22, 33 and 44 operators
  // Answering true at the first check, after 11 operators, stops the run before the stroke.
  state = Abort{0, true};
  EXPECT_EQ(only(run(content), {"stroke"}).size(), 0u);
  EXPECT_EQ(state.calls, 1);
}

TEST_F(InterpreterTest, ContentArrays) {
  // Parts are read as one sequence, but a number ends at a part boundary:
  // "10 1" + "0 l" gives the operands 10, 1, 0.
  PdfObject parts = objs.parse("[1 0 R 2 0 R]");
  objs.define(1, objs.stream("0 0 m 10 1"));
  objs.define(2, objs.stream("0 l S"));
  // The "l" operands are 10, 1 and 0, and "l" keeps the last two, giving 1,0.
  EXPECT_EQ(only(runObject(parts), {"stroke"}), Lines({"stroke M0,0 1,0"}));
  // One element that is not a stream and nothing runs.
  EXPECT_EQ(only(runObject(objs.parse("[1 0 R 5]")), {"stroke"}), Lines());
  // A bare string is not accepted as content either.
  EXPECT_EQ(only(runObject(objs.parse("(0 0 m 1 1 l S)")), {"stroke"}), Lines());
}

TEST_F(InterpreterTest, InlineImagesAreConsumed) {
  // The data holds NUL and 0xFF bytes, so the length comes from sizeof rather than strlen. The "S"
  // inside the data must not stroke.
  static const char kBinary[] = "BI /W 3 /H 1 /BPC 8 /CS /G ID \x00S\xff EI 0 0 m 1 1 l S";
  struct Case {
    const char* name;
    std::string content;
    size_t strokes;
  };
  const Case cases[] = {
      {"hex data", "BI /W 4 /H 1 /BPC 8 /CS /G /F /AHx ID 41424344> EI 0 0 m 1 1 l S", 1},
      {"binary data that looks like operators", std::string(kBinary, sizeof kBinary - 1), 1},
      {"stray operator in the dictionary", "BI /W 1 foo /H 1 ID x EI 0 0 m 1 1 l S", 1},
      {"missing EI eats the rest", "BI /W 1 /H 1 ID abc 0 0 m 1 1 l S", 0},
      {"unterminated dictionary", "0 0 m 1 1 l S BI /W", 1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(only(run(c.content), {"stroke"}).size(), c.strokes);
  }
}

TEST_F(InterpreterTest, XObjectDispatch) {
  // The PostScript XObject carries /Level1 pointing at object 4. Only one postscript line is
  // expected, naming 1.
  objs.define(1, objs.stream("%!PS", "/Subtype /PS /Level1 4 0 R"));
  objs.define(4, objs.stream("%!PS"));
  objs.define(2, objs.stream("0 0 m 1 1 l S", "/Subtype /Form /BBox [0 0 1 1]"));
  objs.define(3, objs.stream("", "/Subtype /Image /Width 1 /Height 1"));
  const std::string resources = "<< /XObject << /PS 1 0 R /Fm 2 0 R /Img 3 0 R /Bad 5 >> >>";
  // With forms taken by reference, the form is passed to the device rather than run, so its stroke
  // does not appear. The image, the non-stream /Bad and the missing name add none of the filtered
  // lines.
  device.formsByReference = true;
  Lines lines = run("/PS Do /Fm Do /Img Do /Bad Do /Missing Do", resources);
  EXPECT_EQ(only(lines, {"postscript", "formRef"}), Lines({"postscript 1", "formRef 2 0"}));
}

TEST_F(InterpreterTest, ConstructionAndCropBox) {
  device.log.clear();
  BoxRect crop{10, 20, 110, 220};
  {
    // At 144 dpi the scale is 2: the base transform is 2 0 0 -2 0 1584, where 1584 = 792 x 2. The
    // crop box maps x to 20..220 and y to 1584 - 440 = 1144 through 1584 - 40 = 1544.
    ContentInterpreter interp(&objs, &device, 3, nullptr, 144, 144, kLetter, &crop, 0, nullptr, nullptr);
  }
  ASSERT_GE(device.log.size(), 4u);
  EXPECT_EQ(device.log[0], "beginPage 3");
  EXPECT_EQ(device.log[1], "setBaseTransform 2 0 0 -2 -0 1584");
  EXPECT_EQ(device.only({"clip", "finishPage"}), Lines({"clip 20 1144 220 1544", "finishPage"}));
  // refreshAllState: fill color follows fill space before the stroke pair.
  EXPECT_EQ(device.only({"fillSpace", "fillColor", "strokeSpace", "strokeColor"}),
            Lines({"fillSpace 0", "fillColor 0", "strokeSpace 0", "strokeColor 0"}));
}

TEST_F(InterpreterTest, PrintCommandsOutput) {
  // The settings are read from a temporary rc file that switches command printing on. The previous
  // global settings are put back before any expectation is checked.
  std::string rcPath = ::testing::TempDir() + "tavrel_content_print_rc";
  FILE* rc = std::fopen(rcPath.c_str(), "w");
  ASSERT_NE(rc, nullptr);
  std::fputs("printCommands yes\n", rc);
  std::fclose(rc);
  GlobalSettings settings{ByteString(rcPath.c_str())};
  GlobalSettings* previous = globalSettings();
  setGlobalSettings(&settings);

  std::string numbers;
  // 34 numbers: the first 33 are kept for "n", and the 34th is reported as thrown away. The final
  // 7 8 are reported as leftovers.
  for (int i = 1; i <= 34; ++i) numbers += std::to_string(i) + " ";
  ::testing::internal::CaptureStdout();
  run("0 0 m /G1 gs /T << /A 1 >> BDC /P MP BT /F1 12 Tf ET " + numbers + "n 7 8",
      "<< /ExtGState << /G1 << /ca 0.5 >> >> /Font << /F1 << /Subtype /Type1 >> >> >>");
  std::string out = ::testing::internal::GetCapturedStdout();
  // Restored before the expectations, so a failed comparison still leaves the global settings as
  // they were.
  setGlobalSettings(previous);
  std::remove(rcPath.c_str());

  std::string n33;
  for (int i = 1; i <= 33; ++i) n33 += " " + std::to_string(i);
  EXPECT_EQ(out,
            "m 0 0\n"
            "gs /G1\n"
            "  gfx state dict: << /ca 0.5 >>\n"
            "BDC /T << /A 1 >>\n"
            "  marked content: T << /A 1 >>\n"
            "MP /P\n"
            "  mark point: P \n"
            "BT\n"
            "Tf /F1 12\n"
            "  font: tag=F1 name='\?\?\?' 12\n"
            "ET\n"
            "throwing away arg: 34\n"
            "n" + n33 + "\n"
            "2 leftovers: 7 8\n");
}
