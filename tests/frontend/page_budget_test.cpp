// The per-page work budget and memory ceiling of the conversion run: the
// configuration keywords set them, a page that spends its budget stops
// drawing (what was drawn stays) and is reported, the next page starts
// fresh, and a page whose bitmap cannot fit is refused.
#include "frontend/page_budget.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "config/global_settings.h"
#include "devices/raster_output_device.h"
#include "pdf/document/pdf_document.h"
#include "pdf/document/pdf_page.h"
#include "run_test_pdf.h"

namespace {

class PageBudgetTest : public PdfFolderTest {
protected:
  // Settings read from a configuration file holding text, installed for the
  // test.
  void configure(const std::string& text) {
    writeFile(folder.at("limits.cfg"), text);
    settings = std::make_unique<GlobalSettings>(ByteString(folder.at("limits.cfg").c_str()));
    setGlobalSettings(settings.get());
  }
  void TearDown() override { setGlobalSettings(nullptr); }

  // Renders page p at 72 dpi as the run does; returns its outcome and the
  // standard error text in *err.
  PageRender render(PdfDocument& doc, RasterOutputDevice& device, int p, std::string* err) {
    const PdfRect& box = doc.page(p)->pageCropBox();
    testing::internal::CaptureStderr();
    const PageRender outcome =
        renderPageWithinBudget(doc, &device, p, 72, 72, box.width(), box.height(), 3);
    *err = testing::internal::GetCapturedStderr();
    return outcome;
  }

  std::unique_ptr<GlobalSettings> settings;
};

int blackPixels(const RasterBitmap& b) {
  int n = 0;
  RasterColor c;
  for (int y = 0; y < b.height(); ++y) {
    for (int x = 0; x < b.width(); ++x) n += b.readPixel(x, y, &c) && c == RasterColor::gray(0);
  }
  return n;
}

TEST_F(PageBudgetTest, KeywordsSetTheLimitsAndBadValuesAreIgnored) {
  configure("pageWorkLimit 12\npageMemoryLimit 34\npageWorkLimit -5\npageMemoryLimit 1x\n");
  EXPECT_EQ(settings->pageWorkLimit(), 12);
  EXPECT_EQ(settings->pageMemoryLimit(), 34);
  const WorkBudget budget = makePageBudget();
  EXPECT_EQ(budget.workLimit(), 12000000);
  EXPECT_EQ(budget.memoryLimit(), 34 << 20);
  configure("# defaults\n");
  EXPECT_EQ(settings->pageWorkLimit(), limits::kDefaultPageWorkMillions);
  EXPECT_EQ(settings->pageMemoryLimit(), limits::kDefaultPageMemoryMegabytes);
}

// Page 1 fills a black band, then a gray half page 2,000 times (10 million
// units of pixels alone) under a limit of 1 million, then the whole page
// black; page 2 fills one square.
TEST_F(PageBudgetTest, SpentPageStopsDrawingAndTheNextStartsFresh) {
  configure("pageWorkLimit 1\n");
  TestPage heavy, light;
  heavy.mediaBox = light.mediaBox = "0 0 100 100";
  heavy.content = "0 g 0 90 100 10 re f ";
  for (int i = 0; i < 2000; ++i) heavy.content += "0.5 g 0 0 100 50 re f ";
  heavy.content += "0 g 0 0 100 100 re f";
  light.content = "0 g 0 0 10 10 re f";
  const std::string bytes = buildTestPdf({heavy, light});
  PdfDocument doc(bytes.data(), bytes.size(), nullptr, nullptr);
  ASSERT_TRUE(doc.isValid());
  RasterOutputDevice device(RasterColorMode::Rgb8, 1, false, RasterColor::gray(255), true, true);
  device.startDocument(doc.xrefTable());

  std::string err;
  EXPECT_EQ(render(doc, device, 1, &err), PageRender::Limited);
  EXPECT_EQ(err, "Page 1: the page's work limit (1 million units) is spent; drawing stopped there.\n");
  // The band and some gray fills stand; the last fill was never drawn.
  EXPECT_EQ(blackPixels(*device.bitmap()), 1000);
  RasterColor c;
  ASSERT_TRUE(device.bitmap()->readPixel(50, 75, &c));
  EXPECT_NE(c, RasterColor::gray(255));

  EXPECT_EQ(render(doc, device, 2, &err), PageRender::Rendered);
  EXPECT_EQ(err, "");
  EXPECT_EQ(blackPixels(*device.bitmap()), 100);
}

// A page whose bitmap alone passes the memory ceiling is not rendered; a
// smaller page after it is.
TEST_F(PageBudgetTest, PageThatCannotFitIsRefused) {
  configure("pageMemoryLimit 1\n");
  TestPage big, small;
  big.mediaBox = "0 0 1000 1000";  // 4 MB with its alpha plane
  small.mediaBox = "0 0 100 100";
  big.content = small.content = "0 g 0 0 10 10 re f";
  const std::string bytes = buildTestPdf({big, small});
  PdfDocument doc(bytes.data(), bytes.size(), nullptr, nullptr);
  ASSERT_TRUE(doc.isValid());
  RasterOutputDevice device(RasterColorMode::Rgb8, 1, false, RasterColor::gray(255), true, true);
  device.startDocument(doc.xrefTable());
  std::string err;
  EXPECT_EQ(render(doc, device, 1, &err), PageRender::Refused);
  EXPECT_EQ(err,
            "Page 1: its bitmap needs more than the 1 MB allowed per page; the page is skipped.\n");
  EXPECT_EQ(render(doc, device, 2, &err), PageRender::Rendered);
  EXPECT_EQ(device.bitmap()->width(), 100);
  EXPECT_EQ(blackPixels(*device.bitmap()), 100);
}

}  // namespace
