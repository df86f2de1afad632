// PdfDocument::renderPage and PdfPage::render: what the output device is
// asked and told (the content interpreter does the drawing itself).
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "../xref/test_pdf_writer.h"
#include "pdf/content/output_device.h"
#include "pdf/document/pdf_document.h"
#include "pdf/document/pdf_page.h"
#include "pdf/document/rendering_page.h"

namespace {

// Records the arguments of acceptPageSlice and counts clip and stroke calls, as a y-flipping
// device that wants neither glyph-by-glyph drawing nor Type 3 glyph procedures; accept decides
// whether the page slice is taken.
class RecordingDevice : public OutputDevice {
public:
  bool flipsYAxis() override { return true; }
  bool drawsGlyphsOneByOne() override { return false; }
  bool wantsType3GlyphProcs() override { return false; }

  bool acceptPageSlice(PdfPage* page, double h, double v, int32_t rotate, bool useMediaBox,
                       bool crop, int32_t, int32_t, int32_t, int32_t, bool, PdfCatalog*,
                       AbortCallback, void*) override {
    acceptedPage = page;
    acceptedRotate = rotate;
    acceptedH = h;
    acceptedV = v;
    acceptedUseMediaBox = useMediaBox;
    acceptedCrop = crop;
    // RefusedPageIsNotStarted sets accept to false so that neither beginPage nor any drawing call
    // may follow.
    return accept;
  }
  void beginPage(int32_t pageNumber, GraphicsState*) override { begunPage = pageNumber; }
  // Keeps the six entries of the page's base matrix; the tests read entry 0, the x scale term, and
  // entry 4, the x offset.
  void setBaseTransform(const double m[6]) override {
    for (int i = 0; i < 6; ++i) base[i] = m[i];
  }
  void clipToPath(GraphicsState*) override { ++clips; }
  void strokePath(GraphicsState*) override { ++strokes; }

  bool accept = true;
  PdfPage* acceptedPage = nullptr;
  // -1 differs from every rotation the tests pass, so a missing call shows.
  int32_t acceptedRotate = -1;
  double acceptedH = 0, acceptedV = 0;
  bool acceptedUseMediaBox = false, acceptedCrop = false;
  int32_t begunPage = 0;
  double base[6] = {};
  int clips = 0;
  int strokes = 0;
};

// Page 1: MediaBox 0 0 200 100, CropBox 50 0 150 100, one stroked line.
std::unique_ptr<PdfDocument> openPage(const std::string& pageExtra = "") {
  // The CropBox starts 50 units right of the MediaBox, which is what moves the base transform's x
  // offset between the two boxes.
  TestPdfWriter w;
  w.object(1, "<< /Type /Catalog /Pages 2 0 R >>")
      .object(2, "<< /Type /Pages /Kids [3 0 R] /Count 1 >>")
      .object(3, "<< /Type /Page /MediaBox [0 0 200 100] /CropBox [50 0 150 100] "
                 "/Contents 4 0 R " + pageExtra + " >>")
      .stream(4, "0 0 m 100 100 l S");
  w.startxref(w.classicXrefAll("<< /Size 5 /Root 1 0 R >>"));
  auto doc = std::make_unique<PdfDocument>(w.bytes().data(), w.bytes().size(), nullptr, nullptr);
  EXPECT_TRUE(doc->isValid());
  return doc;
}

TEST(RenderPageTest, RefusedPageIsNotStarted) {
  auto doc = openPage();
  RecordingDevice device;
  device.accept = false;
  // The device is asked at 150 by 75 and refuses; the page still becomes the rendering page, but
  // no beginPage or stroke follows.
  doc->renderPage(&device, 1, 150, 75, 0, false, true, false);
  EXPECT_EQ(renderingPageNumber(), 1);
  EXPECT_EQ(device.acceptedPage, doc->page(1));
  EXPECT_EQ(device.acceptedH, 150);
  EXPECT_EQ(device.acceptedV, 75);
  EXPECT_EQ(device.begunPage, 0);
  EXPECT_EQ(device.strokes, 0);
}

TEST(RenderPageTest, DrawingBoxAndClip) {
  struct Case {
    const char* name;
    bool useMediaBox;
    bool crop;
    double baseX;  // the page transform's x offset at 72 dpi: -box.x1
    int clips;
  } cases[] = {
      // The crop box is the drawing box: no separate clip.
      {"crop box", false, true, -50, 0},
      {"crop box, crop off", false, false, -50, 0},
      {"media box clipped to the crop box", true, true, 0, 1},
      {"media box", true, false, 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto doc = openPage();
    RecordingDevice device;
    // At 72 dpi the scale is 1, so base[4] is just -x1 of the drawing box: -50 for the crop box, 0
    // for the media box. Only the media box with crop on needs a separate clip.
    doc->renderPage(&device, 1, 72, 72, 0, c.useMediaBox, c.crop, false);
    EXPECT_EQ(device.acceptedUseMediaBox, c.useMediaBox);
    EXPECT_EQ(device.acceptedCrop, c.crop);
    EXPECT_EQ(device.begunPage, 1);
    EXPECT_DOUBLE_EQ(device.base[4], c.baseX);
    EXPECT_EQ(device.clips, c.clips);
    EXPECT_EQ(device.strokes, 1);
  }
}

TEST(RenderPageTest, RotationIsAddedAfterTheDeviceIsAsked) {
  auto doc = openPage("/Rotate 270");
  RecordingDevice device;
  doc->renderPage(&device, 1, 72, 72, 180, false, true, false);
  // The device sees the caller's 180 alone; the page's /Rotate is added only when the base
  // transform is built.
  EXPECT_EQ(device.acceptedRotate, 180);
  // 270 + 180 = 450, i.e. 90: the base transform is turned (no pure scale).
  EXPECT_DOUBLE_EQ(device.base[0], 0);
}

TEST(RenderPageTest, PageWithoutContentsStillStarts) {
  TestPdfWriter w;
  w.object(1, "<< /Type /Catalog /Pages 2 0 R >>")
      .object(2, "<< /Type /Pages /Kids [3 0 R] /Count 1 >>")
      .object(3, "<< /Type /Page /Contents 9 0 R >>");
  w.startxref(w.classicXrefAll("<< /Size 4 /Root 1 0 R >>"));
  PdfDocument doc(w.bytes().data(), w.bytes().size(), nullptr, nullptr);
  ASSERT_TRUE(doc.isValid());
  RecordingDevice device;
  // /Contents names object 9, which the file lacks: the page still begins, with nothing stroked.
  doc.renderPage(&device, 1, 72, 72, 0, false, true, false);
  EXPECT_EQ(device.begunPage, 1);
  EXPECT_EQ(device.strokes, 0);
}

}  // namespace
