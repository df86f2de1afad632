// Optional content through the document: the catalog reads "OCProperties"
// and the page renderer hands the configuration to the interpreter.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "../xref/test_pdf_writer.h"
#include "pdf/content/optional_content.h"
#include "pdf/content/output_device.h"
#include "pdf/document/pdf_catalog.h"
#include "pdf/document/pdf_document.h"

namespace {

// Counts strokePath calls, so each case reads off how many of the page's three strokes survived
// optional content.
class StrokeCounter : public OutputDevice {
public:
  bool flipsYAxis() override { return true; }
  bool drawsGlyphsOneByOne() override { return false; }
  bool wantsType3GlyphProcs() override { return false; }
  void strokePath(GraphicsState*) override { ++strokes; }
  int strokes = 0;
};

// One page whose content strokes once in group 5 (on), once in group 6 and
// once outside any group.
std::unique_ptr<PdfDocument> open(const std::string& catalogExtra) {
  TestPdfWriter w;
  w.object(1, "<< /Type /Catalog /Pages 2 0 R " + catalogExtra + " >>")
      .object(2, "<< /Type /Pages /Kids [3 0 R] /Count 1 >>")
      .object(3, "<< /Type /Page /MediaBox [0 0 100 100] /Contents 4 0 R"
                 " /Resources << /Properties << /A 5 0 R /B 6 0 R >> >> >>")
      .stream(4, "/OC /A BDC 0 0 m 1 1 l S EMC /OC /B BDC 0 0 m 2 2 l S EMC 0 0 m 3 3 l S")
      .object(5, "<< /Type /OCG /Name (A) >>")
      .object(6, "<< /Type /OCG /Name (B) >>");
  w.startxref(w.classicXrefAll("<< /Size 7 /Root 1 0 R >>"));
  // Any failure to open shows as a test failure here, and the caller checks isValid() again.
  auto doc = std::make_unique<PdfDocument>(w.bytes().data(), w.bytes().size(), nullptr, nullptr);
  EXPECT_TRUE(doc->isValid());
  return doc;
}

}  // namespace

TEST(OptionalContentRenderTest, CatalogConfigurationReachesTheInterpreter) {
  struct Case {
    const char* name;
    const char* catalogExtra;
    bool hasConfig;
    int strokes;
  };
  // Turning group 6 off leaves 2 strokes, and BaseState OFF turns both groups off, leaving only
  // the ungrouped stroke.
  const Case cases[] = {
      {"no OCProperties: everything is drawn", "", false, 3},
      {"OCProperties that is not a dictionary", "/OCProperties [1]", false, 3},
      {"group 6 off", "/OCProperties << /OCGs [5 0 R 6 0 R] /D << /OFF [6 0 R] >> >>", true, 2},
      {"BaseState OFF", "/OCProperties << /OCGs [5 0 R 6 0 R] /D << /BaseState /OFF >> >>", true, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto doc = open(c.catalogExtra);
    ASSERT_TRUE(doc->isValid());
    // optionalContent() is expected to be null when OCProperties is missing or is not a
    // dictionary, and set otherwise.
    EXPECT_EQ(doc->catalog()->optionalContent() != nullptr, c.hasConfig);
    StrokeCounter device;
    doc->renderPage(&device, 1, 72, 72, 0, false, true, false);
    EXPECT_EQ(device.strokes, c.strokes);
  }
}
