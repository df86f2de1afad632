// Annotations through the page renderer: appearances drawn after the page
// content at their rectangles, unless flags or optional content hide them.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "../xref/test_pdf_writer.h"
#include "pdf/content/graphics_state.h"
#include "pdf/content/output_device.h"
#include "pdf/document/pdf_document.h"

namespace {

// Records each stroke as "x0,y0 x1,y1" (device space, rounded) for the
// first and last point of its first subpath.
class StrokeRecorder : public OutputDevice {
public:
  bool flipsYAxis() override { return true; }
  bool drawsGlyphsOneByOne() override { return false; }
  bool wantsType3GlyphProcs() override { return false; }
  void strokePath(GraphicsState* state) override {
    const GraphicsPath& path = state->path();
    if (path.subpathCount() == 0) return;
    const Subpath& sp = path.subpath(0);
    double x0, y0, x1, y1;
    state->transform(sp.x(0), sp.y(0), &x0, &y0);
    state->transform(sp.lastX(), sp.lastY(), &x1, &y1);
    strokes.push_back(fmt(x0) + "," + fmt(y0) + " " + fmt(x1) + "," + fmt(y1));
  }
  static std::string fmt(double v) { return std::to_string(static_cast<long>(std::lround(v))); }
  std::vector<std::string> strokes;
};

// A 100 x 100 page whose content strokes (0,0)-(1,1), with annots as its
// "Annots" entry. Appearance 10 strokes its box's diagonal, 11 its other
// diagonal (both boxes 0 0 10 10); group 20 is off, group 21 on.
std::vector<std::string> render(const std::string& annots, const std::string& extraObject = "",
                                bool printing = false, const std::string& catalogExtra = "") {
  TestPdfWriter w;
  w.object(1, "<< /Type /Catalog /Pages 2 0 R /OCProperties << /OCGs [20 0 R 21 0 R] /D << /OFF [20 0 R] >> >> " +
                  catalogExtra + " >>")
      .object(2, "<< /Type /Pages /Kids [3 0 R] /Count 1 >>")
      .object(3, "<< /Type /Page /MediaBox [0 0 100 100] /Contents 4 0 R /Annots " + annots + " >>")
      .stream(4, "0 0 m 1 1 l S")
      .stream(10, "0 0 m 10 10 l S", "/Subtype /Form /BBox [0 0 10 10]")
      .stream(11, "0 10 m 10 0 l S", "/Subtype /Form /BBox [0 0 10 10]")
      .object(20, "<< /Type /OCG /Name (Off) >>")
      .object(21, "<< /Type /OCG /Name (On) >>")
      .object(30, extraObject.empty() ? "null" : extraObject);
  w.startxref(w.classicXrefAll("<< /Size 31 /Root 1 0 R >>"));
  PdfDocument doc(w.bytes().data(), w.bytes().size(), nullptr, nullptr);
  EXPECT_TRUE(doc.isValid());
  StrokeRecorder device;
  doc.renderPage(&device, 1, 72, 72, 0, false, true, printing);
  if (device.strokes.empty()) {
    ADD_FAILURE() << "the page content was not drawn";
    return {};
  }
  EXPECT_EQ(device.strokes[0], "0,100 1,99");  // the page content comes first
  device.strokes.erase(device.strokes.begin());
  return device.strokes;
}

}  // namespace

TEST(AnnotationRenderTest, FlagsStatesAndOptionalContent) {
  const std::string diagonal = "20,70 40,50";  // appearance 10 fitted into [20 30 40 50]
  const std::string other = "20,50 40,70";     // appearance 11 there
  struct Case {
    const char* name;
    std::string annot;
    bool printing;
    std::vector<std::string> strokes;
  };
  const Case cases[] = {
      {"fitted into its rectangle (corners in any order)", "<< /Rect [40 50 20 30] /AP << /N 10 0 R >> >>",
       false, {diagonal}},
      {"hidden", "<< /Rect [20 30 40 50] /F 2 /AP << /N 10 0 R >> >>", false, {}},
      {"no view on screen", "<< /Rect [20 30 40 50] /F 32 /AP << /N 10 0 R >> >>", false, {}},
      {"no view, printing with the print flag", "<< /Rect [20 30 40 50] /F 36 /AP << /N 10 0 R >> >>", true,
       {diagonal}},
      {"printing without the print flag", "<< /Rect [20 30 40 50] /AP << /N 10 0 R >> >>", true, {}},
      {"hidden wins over print", "<< /Rect [20 30 40 50] /F 6 /AP << /N 10 0 R >> >>", true, {}},
      {"AS picks the On entry", "<< /Rect [20 30 40 50] /AS /On /AP << /N << /On 10 0 R /Off 11 0 R >> >> >>",
       false, {diagonal}},
      {"AS picks the Off entry", "<< /Rect [20 30 40 50] /AS /Off /AP << /N << /On 10 0 R /Off 11 0 R >> >> >>",
       false, {other}},
      {"N with states but no AS", "<< /Rect [20 30 40 50] /AP << /N << /On 10 0 R /Off 11 0 R >> >> >>", false,
       {}},
      {"OC group off", "<< /Rect [20 30 40 50] /OC 20 0 R /AP << /N 10 0 R >> >>", false, {}},
      {"OC group on", "<< /Rect [20 30 40 50] /OC 21 0 R /AP << /N 10 0 R >> >>", false, {diagonal}},
      {"OC membership hiding", "<< /Rect [20 30 40 50] /OC << /Type /OCMD /OCGs [20 0 R] >> /AP << /N 10 0 R >> >>",
       false, {}},
      {"no Rect", "<< /AP << /N 10 0 R >> >>", false, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(render("[" + c.annot + "]", "", c.printing), c.strokes);
  }
}

TEST(AnnotationRenderTest, HostileAnnotsEndCleanly) {
  struct Case {
    const char* name;
    std::string annots;
    std::string object30;
    size_t strokes;
  };
  // An appearance that draws itself: the content nesting bound ends it.
  const std::string selfDrawing =
      "<< /Type /XObject /Subtype /Form /BBox [0 0 10 10] /Resources << /XObject << /X 30 0 R >> >>"
      " /Length 19 >>\nstream\n0 0 m 5 5 l S /X Do\nendstream";
  const Case cases[] = {
      {"Annots names itself", "30 0 R", "[30 0 R << /Rect [0 0 10 10] /AP << /N 10 0 R >> >>]", 1},
      {"Annots is a reference to itself", "30 0 R", "30 0 R", 0},
      {"not an array", "30 0 R", "<< /Rect [0 0 10 10] /AP << /N 10 0 R >> >>", 0},
      {"a self-drawing appearance", "[<< /Rect [0 0 10 10] /AP << /N 30 0 R >> >>]", selfDrawing, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<std::string> strokes = render(c.annots, c.object30);
    if (c.strokes > 0) {
      EXPECT_EQ(strokes.size(), c.strokes);
    } else if (c.object30 == selfDrawing) {
      // Bounded: one stroke per nesting level at most.
      EXPECT_GT(strokes.size(), 1u);
      EXPECT_LT(strokes.size(), 100u);
    } else {
      EXPECT_TRUE(strokes.empty());
    }
  }
}

// A link with an appearance gets its border around the rectangle (under it
// when underlined); other kinds and zero widths get none. A markup
// annotation without an appearance is drawn from its dictionary.
TEST(AnnotationRenderTest, LinkBordersAndMarkup) {
  const std::string diagonal = "20,70 40,50";
  struct Case {
    const char* name;
    std::string annot;
    std::vector<std::string> strokes;
  };
  const Case cases[] = {
      {"link, default border", "<< /Subtype /Link /Rect [20 30 40 50] /AP << /N 10 0 R >> >>",
       {diagonal, "20,70 20,70"}},
      {"link, underlined", "<< /Subtype /Link /Rect [20 30 40 50] /BS << /S /U >> /AP << /N 10 0 R >> >>",
       {diagonal, "20,70 40,70"}},
      {"link, zero width", "<< /Subtype /Link /Rect [20 30 40 50] /Border [0 0 0] /AP << /N 10 0 R >> >>",
       {diagonal}},
      {"link without an appearance", "<< /Subtype /Link /Rect [20 30 40 50] >>", {}},
      {"not a link", "<< /Subtype /Text /Rect [20 30 40 50] /AP << /N 10 0 R >> >>", {diagonal}},
      {"a line without an appearance", "<< /Subtype /Line /Rect [20 30 40 50] /L [20 30 40 50] /C [0] >>",
       {diagonal}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(render("[" + c.annot + "]"), c.strokes);
  }
}

// A widget without an appearance gets one (here its border) only when the
// form asks for it.
TEST(AnnotationRenderTest, NeedAppearancesRebuildsWidgets) {
  const std::string widget = "<< /Subtype /Widget /FT /Tx /V (x) /Rect [20 30 40 50] /MK << /BC [0] >> >>";
  struct Case {
    const char* form;
    size_t strokes;
  };
  const Case cases[] = {
      {"/AcroForm << /Fields [30 0 R] /NeedAppearances true >>", 1},
      {"/AcroForm << /Fields [30 0 R] /NeedAppearances false >>", 0},
      {"/AcroForm << /Fields [30 0 R] >>", 0},
      {"/AcroForm << /Fields [30 0 R] /NeedAppearances /true >>", 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.form);
    EXPECT_EQ(render("[30 0 R]", widget, false, c.form).size(), c.strokes);
  }
}
