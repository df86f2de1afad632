// The page tree walk and the inherited page attributes.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "../xref/test_pdf_writer.h"
#include "pdf/document/page_attributes.h"
#include "pdf/document/pdf_catalog.h"
#include "pdf/document/pdf_document.h"
#include "pdf/document/pdf_page.h"
#include "pdf/object/pdf_dict.h"
#include "util/limits.h"

namespace {

// A file from numbered object bodies; object 1 is the catalog.
std::string fileOf(const std::vector<std::pair<int, std::string>>& objects) {
  TestPdfWriter w;
  int maxNum = 0;
  for (const auto& [num, body] : objects) {
    w.object(num, body);
    maxNum = std::max(maxNum, num);
  }
  w.startxref(w.classicXrefAll("<< /Size " + std::to_string(maxNum + 1) + " /Root 1 0 R >>"));
  return w.bytes();
}

std::unique_ptr<PdfDocument> open(const std::string& bytes) {
  return std::make_unique<PdfDocument>(bytes.data(), bytes.size(), nullptr, nullptr);
}

// The MediaBox widths of all pages, which the tests use as page names.
std::vector<int> widths(const PdfDocument& doc) {
  std::vector<int> out;
  for (int i = 1; i <= doc.pageCount(); ++i) out.push_back(int(doc.page(i)->pageMediaBox().x2));
  return out;
}

std::string page(int width, const std::string& extra = "") {
  return "<< /Type /Page /MediaBox [0 0 " + std::to_string(width) + " 10] " + extra + " >>";
}

TEST(PageTreeTest, NestedTreeInOrder) {
  auto doc = open(fileOf({{1, "<< /Type /Catalog /Pages 2 0 R >>"},
                          {2, "<< /Type /Pages /Kids [3 0 R 4 0 R 7 0 R] /Count 4 >>"},
                          {3, page(1)},
                          {4, "<< /Type /Pages /Kids [5 0 R 6 0 R] /Parent 2 0 R >>"},
                          {5, page(2)},
                          {6, page(3)},
                          {7, page(4)}}));
  ASSERT_TRUE(doc->isValid());
  EXPECT_EQ(widths(*doc), (std::vector<int>{1, 2, 3, 4}));
  EXPECT_EQ(doc->catalog()->pageRef(2), (ObjectRef{5, 0}));
  EXPECT_EQ(doc->catalog()->pageRef(9), (ObjectRef{-1, -1}));
}

TEST(PageTreeTest, RepeatedKidsAndLoopsAreEnteredOnce) {
  auto doc = open(fileOf({{1, "<< /Type /Catalog /Pages 2 0 R >>"},
                          // 3 is listed twice; 4 lists the root and itself.
                          {2, "<< /Type /Pages /Kids [3 0 R 3 0 R 4 0 R] /Count 3 >>"},
                          {3, page(1)},
                          {4, "<< /Type /Pages /Kids [2 0 R 4 0 R 5 0 R] >>"},
                          {5, page(2)}}));
  ASSERT_TRUE(doc->isValid());
  EXPECT_EQ(widths(*doc), (std::vector<int>{1, 2}));
}

TEST(PageTreeTest, PagesPointingAtAPageUsesItsParent) {
  auto doc = open(fileOf({{1, "<< /Type /Catalog /Pages 4 0 R >>"},
                          {2, "<< /Type /Pages /Kids [3 0 R 4 0 R 5 0 R] /Count 3 >>"},
                          {3, page(1, "/Parent 2 0 R")},
                          {4, page(2, "/Parent 2 0 R /Count 3")},
                          {5, page(3, "/Parent 2 0 R")}}));
  ASSERT_TRUE(doc->isValid());
  EXPECT_EQ(widths(*doc), (std::vector<int>{1, 2, 3}));
}

TEST(PageTreeTest, ParentFallbackIsTakenOnce) {
  // "Pages" is an inner node without "Kids" that its parent lists too: the
  // fallback to the parent's kids re-enters it, which must not fall back
  // again. The sibling pages are found; the node counts as empty.
  auto doc = open(fileOf({{1, "<< /Type /Catalog /Pages 3 0 R >>"},
                          {2, "<< /Type /Pages /Kids [4 0 R 3 0 R 5 0 R] /Count 2 >>"},
                          {3, "<< /Type /Pages /Parent 2 0 R /Count 0 >>"},
                          {4, page(1)},
                          {5, page(2)}}));
  ASSERT_TRUE(doc->isValid());
  EXPECT_EQ(widths(*doc), (std::vector<int>{1, 2}));
}

TEST(PageTreeTest, NodeWithoutAnyKidsFails) {
  auto doc = open(fileOf({{1, "<< /Type /Catalog /Pages 2 0 R >>"},
                          {2, "<< /Type /Pages /Kids [3 0 R] /Count 1 >>"},
                          {3, "<< /Type /Pages /Count 1 >>"}}));
  EXPECT_EQ(doc->openError(), PdfDocument::kErrorBadCatalog);
}

TEST(PageTreeTest, CountValues) {
  struct Case {
    const char* count;
    bool ok;
  } cases[] = {
      {"/Count 2", true},         {"/Count -5", true},       {"/Count 2147483647", true},
      {"/Count 1e300", true},     {"/Count 99999999999999", true}, {"/Count 1.5", true},
      {"/Count (two)", false},    {"", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.count);
    auto doc = open(fileOf({{1, "<< /Type /Catalog /Pages 2 0 R >>"},
                            {2, std::string("<< /Type /Pages /Kids [3 0 R 4 0 R] ") + c.count + " >>"},
                            {3, page(1)},
                            {4, page(2)}}));
    EXPECT_EQ(doc->isValid(), c.ok);
    if (c.ok) {
      EXPECT_EQ(doc->pageCount(), 2);
    } else {
      EXPECT_EQ(doc->openError(), PdfDocument::kErrorBadCatalog);
    }
  }
  // Without its own "Count", a node takes its parent's.
  auto doc = open(fileOf({{1, "<< /Type /Catalog /Pages 3 0 R >>"},
                          {2, "<< /Type /Pages /Kids [3 0 R] /Count 1 >>"},
                          {3, "<< /Type /Pages /Kids [4 0 R] /Parent 2 0 R >>"},
                          {4, page(1)}}));
  EXPECT_TRUE(doc->isValid());
}

TEST(PageTreeTest, PagesWithBadContentsFailTheCatalog) {
  struct Case {
    const char* entries;
    bool ok;
  } cases[] = {
      {"/Contents 9 0 R /Annots [1 0 R]", true},
      {"/Contents [9 0 R 9 0 R] /Annots 9 0 R", true},
      {"/Contents null", true},
      {"/Contents 5", false},
      {"/Annots (text)", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.entries);
    auto doc = open(fileOf({{1, "<< /Type /Catalog /Pages 2 0 R >>"},
                            {2, "<< /Type /Pages /Kids [3 0 R] /Count 1 >>"},
                            {3, page(1, c.entries)}}));
    EXPECT_EQ(doc->isValid(), c.ok);
  }
}

TEST(PageTreeTest, DeepTreesAreCutAtTheDepthLimit) {
  // A chain of inner nodes deeper than the limit, with a page at each end.
  std::vector<std::pair<int, std::string>> objects = {{1, "<< /Type /Catalog /Pages 2 0 R >>"}};
  const int depth = limits::kMaxPageTreeDepth + 10;
  for (int i = 0; i < depth; ++i) {
    int num = 2 + i;
    std::string kids = (i == 0 ? "5000 0 R " : "") + std::to_string(num + 1) + " 0 R";
    objects.push_back({num, "<< /Type /Pages /Kids [" + kids + "] /Count 1 >>"});
  }
  objects.push_back({2 + depth, page(2)});
  objects.push_back({5000, page(1)});
  auto doc = open(fileOf(objects));
  ASSERT_TRUE(doc->isValid());
  EXPECT_EQ(widths(*doc), (std::vector<int>{1}));
}

TEST(PageAttributesTest, InheritanceClippingAndRotation) {
  auto doc = open(fileOf({{1, "<< /Type /Catalog /Pages 2 0 R >>"},
                          {2, "<< /Type /Pages /Kids [3 0 R 4 0 R 5 0 R 6 0 R 7 0 R] /Count 5 "
                              "/Rotate 90 /Resources << /Font << >> >> >>"},
                          // Inherits everything; no MediaBox anywhere: US Letter.
                          {3, "<< /Type /Page >>"},
                          // CropBox larger than the MediaBox, corners swapped.
                          {4, "<< /Type /Page /MediaBox [0 0 200 300] /CropBox [250 350 -10 20] "
                              "/Rotate -90 >>"},
                          {5, "<< /Type /Page /Rotate 45 /MediaBox [0 0 100 100] "
                              "/TrimBox [10 10 20 20] /BleedBox [1 2 3] /Resources 9 0 R >>"},
                          {6, "<< /Type /Page /Rotate 1000 /MediaBox [0 0 1 (x) 3 4] >>"},
                          {7, "<< /Type /Page /Rotate -2147483648 /Resources 8 0 R >>"},
                          {8, "(not a dictionary)"},
                          {9, "<< /XObject << >> >>"}}));
  ASSERT_TRUE(doc->isValid());
  ASSERT_EQ(doc->pageCount(), 5);

  const PdfPage& p1 = *doc->page(1);
  EXPECT_EQ(p1.pageMediaBox(), (PdfRect{0, 0, 612, 792}));
  EXPECT_EQ(p1.pageCropBox(), p1.pageMediaBox());
  EXPECT_FALSE(p1.hasCropBox());
  EXPECT_EQ(p1.rotation(), 90);
  ASSERT_NE(p1.resourcesDict(), nullptr);
  EXPECT_TRUE(p1.resourcesDict()->has("Font"));

  const PdfPage& p2 = *doc->page(2);
  EXPECT_EQ(p2.pageCropBox(), (PdfRect{0, 20, 200, 300}));
  EXPECT_TRUE(p2.hasCropBox());
  EXPECT_EQ(p2.pageArtBox(), p2.pageCropBox());
  EXPECT_EQ(p2.rotation(), 270);

  const PdfPage& p3 = *doc->page(3);
  EXPECT_EQ(p3.rotation(), 45);
  EXPECT_EQ(p3.pageTrimBox(), (PdfRect{10, 10, 20, 20}));
  EXPECT_EQ(p3.pageBleedBox(), (PdfRect{0, 0, 100, 100}));  // malformed: the CropBox
  EXPECT_TRUE(p3.resourcesDict()->has("XObject"));

  EXPECT_EQ(doc->page(4)->rotation(), 280);
  EXPECT_EQ(doc->page(4)->pageMediaBox(), (PdfRect{0, 0, 612, 792}));
  EXPECT_EQ(doc->page(5)->rotation(), 232);  // -2147483648 brought into 0..359
  // Resources that are not a dictionary keep the inherited ones.
  EXPECT_TRUE(doc->page(5)->resourcesDict()->has("Font"));
}

}  // namespace
