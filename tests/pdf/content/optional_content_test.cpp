// Optional content: the configuration read from "OCProperties", membership
// dictionaries and visibility expressions, and how the interpreter hides
// marked-content sections, XObjects and inline images while still running
// the state operators.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "fake_font.h"
#include "pdf/content/content_interpreter.h"
#include "pdf/content/optional_content.h"
#include "pdf/object/pdf_dict.h"
#include "recording_device.h"
#include "test_objects.h"
#include "util/limits.h"

namespace {

using Lines = std::vector<std::string>;

// Groups 10 to 13; group 11 asks to be shown and group 12 hidden when
// viewed.
void defineGroups(TestObjects& objs) {
  // Each group is defined under its object number, so a reference such as "11 0 R" in later
  // configurations resolves to it.
  objs.define(10, objs.parse("<< /Type /OCG /Name (a) >>"));
  // ViewState only matters through an AS entry. In the AS case, /OFF [11] first hides 11, and then
  // the View usage turns 11 back on and 12 off, while 13, having no Usage, keeps its state.
  objs.define(11, objs.parse("<< /Type /OCG /Name (b) /Usage << /View << /ViewState /ON >> >> >>"));
  objs.define(12, objs.parse("<< /Type /OCG /Name (c) /Usage << /View << /ViewState /OFF >> >> >>"));
  objs.define(13, objs.parse("<< /Type /OCG /Name (d) >>"));
}

// Groups are looked up by reference, so visibility questions name a group by object number with
// generation 0.
PdfObject ref(int32_t num) { return PdfObject::makeRef(num, 0); }

}  // namespace

// A group listed in no configuration entry stays visible. In the "missing from OCGs" case, OCGs is
// empty and BaseState is OFF, yet groups 10 to 13 are visible and only 14, named in OFF, is
// hidden.
TEST(OptionalContentTest, DefaultConfiguration) {
  struct Case {
    const char* name;
    const char* properties;
    std::vector<bool> visible;  // groups 10 to 14 (14 is listed nowhere)
  };
  // kAll replaces the token OCGS in a case's text. This keeps the cases short, while the first
  // case and the "missing from OCGs" case give their own OCGs.
  const char* kAll = "/OCGs [10 0 R 11 0 R 12 0 R 13 0 R]";
  const Case cases[] = {
      {"no default configuration: all on", "<< /OCGs [10 0 R 11 0 R] >>", {true, true, true, true, true}},
      {"BaseState OFF with an ON list", "<< OCGS /D << /BaseState /OFF /ON [11 0 R 13 0 R] >> >>",
       {false, true, false, true, true}},
      {"BaseState ON with an OFF list", "<< OCGS /D << /BaseState /ON /OFF [12 0 R] >> >>",
       {true, true, false, true, true}},
      {"Unchanged counts as ON", "<< OCGS /D << /BaseState /Unchanged /OFF [10 0 R] >> >>",
       {false, true, true, true, true}},
      {"OFF wins over ON", "<< OCGS /D << /ON [10 0 R] /OFF [10 0 R] >> >>", {false, true, true, true, true}},
      {"ON and OFF reach groups missing from OCGs", "<< /OCGs [] /D << /BaseState /OFF /OFF [14 0 R] >> >>",
       {true, true, true, true, false}},
      {"AS applies ViewState for the View event",
       "<< OCGS /D << /OFF [11 0 R] /AS [<< /Event /View /Category [/View] /OCGs [11 0 R 12 0 R 13 0 R] >>] >> >>",
       {true, true, false, true, true}},
      {"AS of another event or category is ignored",
       "<< OCGS /D << /AS [<< /Event /Print /Category [/View] /OCGs [12 0 R] >>"
       " << /Event /View /Category [/Zoom] /OCGs [12 0 R] >>] >> >>",
       {true, true, true, true, true}},
      {"a malformed configuration keeps everything visible",
       "<< /OCGs 5 /D << /BaseState 7 /ON (x) /OFF [(y) 3] /AS [1 << /Event /View /OCGs 2 >>] >> >>",
       {true, true, true, true, true}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TestObjects objs;
    defineGroups(objs);
    std::string text = c.properties;
    // Only the first occurrence is replaced; texts without the token pass through unchanged.
    if (size_t at = text.find("OCGS"); at != std::string::npos) text.replace(at, 4, kAll);
    auto config = OptionalContent::parse(&objs, objs.parse(text));
    ASSERT_NE(config, nullptr);
    for (int32_t g = 10; g <= 14; ++g) {
      SCOPED_TRACE(g);
      // Slot g - 10 maps group 10 to index 0 and group 14 to index 4.
      EXPECT_EQ(config->isVisible(ref(g)), c.visible[static_cast<size_t>(g - 10)]);
    }
  }
  TestObjects objs;
  // An array or null in place of the properties dictionary yields no configuration at all, not an
  // all-visible one.
  EXPECT_EQ(OptionalContent::parse(&objs, objs.parse("[1 2]")), nullptr);
  EXPECT_EQ(OptionalContent::parse(&objs, PdfObject::makeNull()), nullptr);
}

// Four groups of each state make every policy and expression case below decidable: two are on and
// two are off.
TEST(OptionalContentTest, MembershipDictionaries) {
  TestObjects objs;
  defineGroups(objs);
  // 10 and 11 on, 12 and 13 off; 14 is not a known group.
  auto config = OptionalContent::parse(
      &objs, objs.parse("<< /OCGs [10 0 R 11 0 R 12 0 R 13 0 R] /D << /OFF [12 0 R 13 0 R] >> >>"));
  // Object 14 is never defined, so it reaches isVisible as a reference to nothing known.
  ASSERT_NE(config, nullptr);
  // An expression that contains itself, and one that shares a
  // sub-expression twice on each of 20 levels (a million terms).
  objs.define(30, objs.parse("[/And 10 0 R 30 0 R]"));
  // Objects 40 to 59 each refer twice to the next, and object 60 is the off group 12 alone.
  // Starting at 40 this expands to 2^20 references to 60, about a million terms. Starting at 59 it
  // is only two, so 59 evaluates and hides.
  for (int32_t i = 40; i < 60; ++i)
    objs.define(i, objs.parse("[/Or " + std::to_string(i + 1) + " 0 R " + std::to_string(i + 1) + " 0 R]"));
  objs.define(60, objs.parse("[/Or 12 0 R]"));

  struct Case {
    const char* ocmd;
    bool visible;
  };
  // Without /P the policy is AnyOn. Undefined group 14 counts as on, which makes AllOff false.
  // Nulls are skipped, so [null 12 0 R] AllOn asks about 12 alone. An empty group list under
  // AllOff is true. An unknown policy, and any malformed or over-limit VE, leaves the content
  // visible.
  const Case cases[] = {
      {"<< /Type /OCMD /OCGs [10 0 R 12 0 R] >>", true},  // AnyOn by default
      {"<< /Type /OCMD /OCGs [12 0 R 13 0 R] >>", false},
      {"<< /Type /OCMD /OCGs [12 0 R 13 0 R] /P /AnyOn >>", false},
      {"<< /Type /OCMD /OCGs [10 0 R 11 0 R] /P /AllOn >>", true},
      {"<< /Type /OCMD /OCGs [10 0 R 12 0 R] /P /AllOn >>", false},
      {"<< /Type /OCMD /OCGs [10 0 R 12 0 R] /P /AnyOff >>", true},
      {"<< /Type /OCMD /OCGs [10 0 R 11 0 R] /P /AnyOff >>", false},
      {"<< /Type /OCMD /OCGs [12 0 R 13 0 R] /P /AllOff >>", true},
      {"<< /Type /OCMD /OCGs [10 0 R 12 0 R] /P /AllOff >>", false},
      {"<< /Type /OCMD /OCGs 12 0 R >>", false},                      // one group, not an array
      {"<< /OCGs [12 0 R] >>", false},                                // no Type
      {"<< /Type /OCMD /OCGs [12 0 R 14 0 R] /P /AllOff >>", false},  // unknown groups count as on
      {"<< /Type /OCMD /OCGs [null 12 0 R] /P /AllOn >>", false},     // nulls name no group
      {"<< /Type /OCMD /OCGs [] /P /AllOff >>", true},
      {"<< /Type /OCMD /OCGs [12 0 R] /P /Bogus >>", true},
      {"<< /Type /OCMD /VE [/And 10 0 R [/Not 12 0 R]] >>", true},
      {"<< /Type /OCMD /VE [/Or 12 0 R [/And 10 0 R 13 0 R]] >>", false},
      {"<< /Type /OCMD /VE [/Not [/Or 12 0 R 13 0 R]] >>", true},
      {"<< /Type /OCMD /VE [/Not 10 0 R] /OCGs [10 0 R] >>", false},  // VE decides over OCGs
      {"<< /Type /OCMD /VE [/Xor 12 0 R] >>", true},                  // malformed: visible
      {"<< /Type /OCMD /VE [/Not 12 0 R 13 0 R] >>", true},
      {"<< /Type /OCMD /VE [/And] >>", true},
      {"<< /Type /OCMD /VE [/And 12 0 R (x)] >>", true},
      {"<< /Type /OCMD /VE 30 0 R >>", true},  // nested beyond the depth bound
      {"<< /Type /OCMD /VE 40 0 R >>", true},  // over the term budget
      {"<< /Type /OCMD /VE 59 0 R >>", false}, // the same chain, short enough
      {"<< /Type /OCG >>", true},              // a direct group is not known
      {"(not a dictionary)", true},
  };
  // Each case text is parsed and passed directly, not through a reference.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.ocmd);
    EXPECT_EQ(config->isVisible(objs.parse(c.ocmd)), c.visible);
  }
  // The bounds, just within and just past: a chain of one-operand "And"
  // levels, each referring to the next, and an "Or" of many operands. Group
  // 12 is off, so an expression that is evaluated hides.
  const int32_t depth = limits::kMaxVisibilityExpressionDepth;
  // Objects 100 to 100 + depth each hold [/And next], and 100 + depth + 1 holds [/And 12 0 R].
  for (int32_t i = 0; i <= depth; ++i) objs.define(100 + i, objs.parse("[/And " + std::to_string(101 + i) + " 0 R]"));
  objs.define(100 + depth + 1, objs.parse("[/And 12 0 R]"));
  // From 102 to 100 + depth + 1 there are exactly depth levels, so evaluation reaches group 12 and
  // hides. Starting at 101 adds one level past the bound, which leaves the content visible.
  EXPECT_FALSE(config->isVisible(objs.parse("<< /VE " + std::to_string(100 + 2) + " 0 R >>")));  // `depth` levels
  EXPECT_TRUE(config->isVisible(objs.parse("<< /VE " + std::to_string(100 + 1) + " 0 R >>")));
  std::string terms;
  // Exactly kMaxVisibilityExpressionTerms operands, all the off group 12, so an Or of them is off.
  for (int32_t i = 0; i < limits::kMaxVisibilityExpressionTerms; ++i) terms += " 12 0 R";
  EXPECT_FALSE(config->isVisible(objs.parse("<< /VE [/Or" + terms + "] >>")));
  // One operand more than the limit makes the expression too large, and the content stays visible.
  EXPECT_TRUE(config->isVisible(objs.parse("<< /VE [/Or" + terms + " 12 0 R] >>")));

  // By reference, the answer is the same (and remembered).
  objs.define(20, objs.parse("<< /Type /OCMD /OCGs [10 0 R 12 0 R] /P /AllOn >>"));
  // Group 10 is on and 12 is off, so AllOn is false. Asking twice must give the same answer.
  EXPECT_FALSE(config->isVisible(ref(20)));
  EXPECT_FALSE(config->isVisible(ref(20)));
  // Object 99 is never defined, so the reference resolves to nothing and counts as visible.
  EXPECT_TRUE(config->isVisible(ref(99)));  // a missing object
}

namespace {

// A 100 by 100 page at 72 dpi, so user units equal device units, with y flipped: user y 0 is
// device y 100.
const BoxRect kPage{0, 0, 100, 100};

// Shares one TestObjects, device, configuration and resource dictionary across the streams of a
// test. Each run call builds its own interpreter over them.
class MarkedContentTest : public ::testing::Test {
protected:
  void SetUp() override {
    // Fonts created from the resources come from FakeFont::make, and TearDown puts the previous
    // factory back so later tests are unaffected.
    previous_ = FontDictionary::setFontFactory(&FakeFont::make);
    objs.define(5, objs.parse("<< /Type /OCG /Name (on) >>"));
    objs.define(6, objs.parse("<< /Type /OCG /Name (off) >>"));
    objs.define(8, objs.stream("0 0 m 1 1 l S", "/Subtype /Form"));
    // Form 9 carries its own /OC naming group 6, which the configuration turns off.
    objs.define(9, objs.stream("0 0 m 1 1 l S", "/Subtype /Form /OC 6 0 R"));
    // The Type 3 glyph procedure for "a" sets width 500 with d0 and opens a hidden section that it
    // never closes.
    objs.define(7, objs.stream("500 0 d0 /OC /Off BDC 0 0 m 100 0 l S"));  // left open
    // Group 5 is on and group 6 is off. Group 6 is reached by name as /Off, through the membership
    // dictionary /OffMD, and through form 9's /OC.
    config = OptionalContent::parse(&objs, objs.parse("<< /OCGs [5 0 R 6 0 R] /D << /OFF [6 0 R] >> >>"));
    resources = objs.parse(
        "<< /Properties << /On 5 0 R /Off 6 0 R /OffMD << /Type /OCMD /OCGs [6 0 R] >> >>"
        " /Font << /F1 << /Subtype /Type1 >> /T3 << /Subtype /Type3 /FontMatrix [0.001 0 0 0.001 0 0]"
        " /CharProcs << /a 7 0 R >> >> >> /XObject << /Fm 8 0 R /FmOff 9 0 R >> >>");
  }
  void TearDown() override { FontDictionary::setFontFactory(previous_); }

  // Runs each stream in turn on one interpreter (with or without the
  // configuration) and returns the device lines whose first word is listed.
  Lines run(std::initializer_list<std::string> contents, std::initializer_list<const char*> words,
            bool withConfig = true) {
    // Clearing first leaves only this call's lines for the filter below.
    device.log.clear();
    {
      // The block ends the interpreter's life before the log is filtered. The interpreter uses 72
      // dpi and the 100 by 100 page.
      ContentInterpreter interp(&objs, &device, 1, resources.getDict(), 72, 72, kPage, nullptr, 0, nullptr,
                                nullptr);
      // Without a configuration the interpreter gets no optional content at all.
      if (withConfig) interp.setOptionalContent(config.get());
      // The streams run in order on one interpreter, so state set in one stream carries into the
      // next.
      for (const std::string& content : contents) interp.runContent(objs.stream(content), true);
    }
    return device.only(words);
  }

  TestObjects objs;
  RecordingDevice device;
  std::unique_ptr<OptionalContent> config;
  PdfObject resources;

private:
  FontDictionary::FontFactory previous_ = nullptr;
};

}  // namespace

TEST_F(MarkedContentTest, HiddenSectionsPaintNothing) {
  struct Case {
    const char* name;
    std::string content;
    Lines fills;
  };
  const Case cases[] = {
      {"hidden and visible groups", "/OC /Off BDC 0 0 1 1 re f EMC /OC /On BDC 0 0 2 2 re f EMC",
       {"fill M0,0 2,0 2,2 0,2 0,0 Z"}},
      {"a membership dictionary", "/OC /OffMD BDC 0 0 1 1 re f EMC 0 0 2 2 re f", {"fill M0,0 2,0 2,2 0,2 0,0 Z"}},
      {"properties given in the content", "/OC << /Type /OCMD /OCGs [6 0 R] >> BDC 0 0 1 1 re f EMC",
       {}},
      {"hidden inside visible inside hidden",
       "/OC /Off BDC /OC /On BDC /OC /Off BDC 0 0 1 1 re f EMC 0 0 2 2 re f EMC 0 0 3 3 re f EMC 0 0 4 4 re f",
       {"fill M0,0 4,0 4,4 0,4 0,0 Z"}},
      {"visible inside visible inside hidden is hidden",
       "/OC /Off BDC /Span BMC /OC /On BDC 0 0 1 1 re f EMC EMC EMC 0 0 2 2 re f",
       {"fill M0,0 2,0 2,2 0,2 0,0 Z"}},
      {"hidden inside visible",
       "/OC /On BDC /OC /Off BDC 0 0 1 1 re f EMC 0 0 2 2 re f EMC", {"fill M0,0 2,0 2,2 0,2 0,0 Z"}},
      {"other tags and unknown names stay visible",
       "/Span << /MCID 0 >> BDC /OC /Missing BDC /OC 5 BMC 0 0 1 1 re f EMC EMC EMC",
       {"fill M0,0 1,0 1,1 0,1 0,0 Z"}},
      {"extra EMC are ignored", "EMC EMC /OC /Off BDC /X BMC EMC EMC EMC 0 0 1 1 re f",
       {"fill M0,0 1,0 1,1 0,1 0,0 Z"}},
      {"an unclosed hidden section hides to the end of its stream", "/OC /Off BDC 0 0 1 1 re f", {}},
      {"stroke and fill-stroke", "/OC /Off BDC 0 0 1 1 re B 0 0 m 1 1 l S EMC", {}},
  };
  // Only fill and stroke lines are compared, so hidden state changes do not affect the expected
  // list.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(run({c.content}, {"fill", "stroke"}), c.fills);
  }
  // A section left open ends with its stream: the next one draws.
  EXPECT_EQ(run({"/OC /Off BDC 0 0 1 1 re f", "0 0 2 2 re f"}, {"fill"}), Lines({"fill M0,0 2,0 2,2 0,2 0,0 Z"}));
}

// The hidden section still runs q, cm, rg and the clip. The cm of 2 on the base matrix 1 0 0 -1 0
// 100 gives the CTM 2 0 0 -2 0 100. The 5 by 5 clip then covers device x 0 to 10 and y 90 to 100.
// Only the fill inside the section is missing, and the fill after EMC draws in the changed state.
TEST_F(MarkedContentTest, HiddenSectionsStillRunStateOperators) {
  const std::string content =
      "/OC /Off BDC q 2 0 0 2 0 0 cm 1 0 0 rg 0 0 5 5 re W n 0 0 1 1 re f EMC 0 0 1 1 re f Q 0 0 1 1 re f";
  const Lines lines = run({content}, {"fill", "fillColor", "transform", "clip", "push", "pop"});
  EXPECT_EQ(lines, Lines({"fillColor 0", "push", "transform 2 0 0 2 0 0 ctm 2 0 0 -2 0 100", "fillColor 65536 0 0",
                          "clip 0 90 10 100", "fill M0,0 1,0 1,1 0,1 0,0 Z", "pop",
                          "fill M0,0 1,0 1,1 0,1 0,0 Z"}));
}

// "ab" advances 10, "c" advances 5, the -1000 adds 10 and "d" advances 5, so the visible "e"
// starts at x 30.
TEST_F(MarkedContentTest, HiddenTextMovesWithoutDrawing) {
  // Each glyph of F1 advances 5 at size 10; the TJ number adds 10.
  const std::string content = "BT /F1 10 Tf /OC /Off BDC (ab) Tj [(c) -1000 (d)] TJ EMC (e) Tj ET";
  // Only the visible one-byte string reaches the device, as the glyph with code 101 at 30 0.
  EXPECT_EQ(run({content}, {"glyph", "beginString", "string"}), Lines({"beginString 1", "glyph 101/1 at 30 0 adv 5 0 origin 0 0"}));
  // With oneByOne off the device receives whole strings, and the hidden ones are still skipped.
  device.oneByOne = false;
  EXPECT_EQ(run({content}, {"glyph", "string"}), Lines({"string 1 at 30 0"}));
  device.oneByOne = true;
  // Without optional content the same stream draws every glyph.
  EXPECT_EQ(run({content}, {"glyph"}, false).size(), 5u);
}

TEST_F(MarkedContentTest, GlyphProcedureSectionsEndWithTheGlyph) {
  // The glyph leaves a hidden section open: its stroke is hidden, and the
  // page's content after the glyph draws.
  const Lines lines = run({"BT /T3 10 Tf (a) Tj ET 0 0 1 1 re f"}, {"type3", "stroke", "fill"});
  // The glyph's matrix is the FontMatrix 0.001 scaled by size 10, with y flipped by the page. Its
  // stroke is absent, while the fill after it draws.
  EXPECT_EQ(lines, Lines({"type3 97 at 0 0 adv 5 0 ctm 0.01 0 0 -0.01 0 100", "fill M0,0 1,0 1,1 0,1 0,0 Z"}));
}

TEST_F(MarkedContentTest, XObjectsAndInlineImages) {
  // With formsByReference set, Do shows up as formRef lines carrying object and generation
  // numbers.
  device.formsByReference = true;
  // Form 9 is hidden by its own /OC, and form 8 inside the /Off section is hidden by the section.
  EXPECT_EQ(run({"/Fm Do /FmOff Do /OC /Off BDC /Fm Do EMC"}, {"formRef"}), Lines({"formRef 8 0"}));
  EXPECT_EQ(run({"/Fm Do /FmOff Do"}, {"formRef"}, false), Lines({"formRef 8 0", "formRef 9 0"}));
  // The hidden inline image's data is still skipped, so the content after
  // it runs.
  EXPECT_EQ(run({"/OC /Off BDC BI /W 1 /H 1 /BPC 8 /CS /G ID \x01 EI 0 0 1 1 re f EMC 0 0 2 2 re f"}, {"fill"}),
            Lines({"fill M0,0 2,0 2,2 0,2 0,0 Z"}));
}

TEST_F(MarkedContentTest, WithoutConfigurationNothingChanges) {
  // With no configuration, the marked stream must log exactly what the same operators log without
  // BDC and EMC.
  run({"/OC /Off BDC 1 0 0 rg 0 0 1 1 re f EMC /OC /OffMD BDC 0 0 m 1 1 l S EMC"}, {}, false);
  const Lines marked = device.log;
  device.log.clear();
  {
    ContentInterpreter interp(&objs, &device, 1, resources.getDict(), 72, 72, kPage, nullptr, 0, nullptr, nullptr);
    interp.runContent(objs.stream("1 0 0 rg 0 0 1 1 re f 0 0 m 1 1 l S"), true);
  }
  EXPECT_EQ(marked, device.log);
}

TEST_F(MarkedContentTest, AnnotationVisibilityHook) {
  ContentInterpreter interp(&objs, &device, 1, resources.getDict(), 72, 72, kPage, nullptr, 0, nullptr, nullptr);
  PdfObject hidden = objs.parse("<< /Subtype /Square /OC 6 0 R >>");
  PdfObject shown = objs.parse("<< /Subtype /Square /OC 5 0 R >>");
  PdfObject plain = objs.parse("<< /Subtype /Square >>");
  // Before setOptionalContent is called, every /OC value counts as visible.
  EXPECT_TRUE(interp.isOptionalContentVisible(hidden.getDict()->findRaw("OC")));
  interp.setOptionalContent(config.get());
  EXPECT_FALSE(interp.isOptionalContentVisible(hidden.getDict()->findRaw("OC")));
  EXPECT_TRUE(interp.isOptionalContentVisible(shown.getDict()->findRaw("OC")));
  // An annotation without /OC is visible under any configuration.
  EXPECT_TRUE(interp.isOptionalContentVisible(plain.getDict()->findRaw("OC")));
}
