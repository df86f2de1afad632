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

// A file from numbered object bodies, written in the order given, with a
// classic table and trailerDict ("" for "<< /Size n /Root 1 0 R >>": object
// 1 is the catalog).
std::string fileOf(const std::vector<std::pair<int, std::string>>& objects,
                   const std::string& trailerDict = "") {
  TestPdfWriter w;
  // maxNum tracks the highest object number so the default trailer's /Size is one past it: objects
  // written as 1, 7, 3, 5 give /Size 8, whatever their order in the file.
  int maxNum = 0;
  for (const auto& [num, body] : objects) {
    w.object(num, body);
    maxNum = std::max(maxNum, num);
  }
  // The table covers every object written, and the value classicXrefAll returns goes straight to
  // startxref. A non-empty trailerDict replaces the default trailer as it stands, so tests can
  // write a trailer with no /Root or a bad one.
  w.startxref(w.classicXrefAll(trailerDict.empty()
                                   ? "<< /Size " + std::to_string(maxNum + 1) + " /Root 1 0 R >>"
                                   : trailerDict));
  return w.bytes();
}

std::unique_ptr<PdfDocument> open(const std::string& bytes) {
  // Both trailing constructor arguments are null here; the helper checks nothing, so each test
  // asserts isValid or openError itself.
  return std::make_unique<PdfDocument>(bytes.data(), bytes.size(), nullptr, nullptr);
}

// The MediaBox widths of all pages, which the tests use as page names.
std::vector<int> widths(const PdfDocument& doc) {
  std::vector<int> out;
  // Pages are numbered from 1 to pageCount. The x2 corner of each MediaBox is cut to an int:
  // page(3) writes [0 0 3 10], so that page reads as 3.
  for (int i = 1; i <= doc.pageCount(); ++i) out.push_back(int(doc.page(i)->pageMediaBox().x2));
  return out;
}

std::string page(int width, const std::string& extra = "") {
  // Every page is 10 units high and differs only in width; extra is pasted before the closing
  // brackets, so it can add /Parent, /Contents or other entries.
  return "<< /Type /Page /MediaBox [0 0 " + std::to_string(width) + " 10] " + extra + " >>";
}

TEST(PageTreeTest, NestedTreeInOrder) {
  // Pages come out depth first in Kids order: 3, then 5 and 6 under the inner node 4, then 7,
  // giving widths 1, 2, 3, 4. The root's /Count is 4 although it lists three kids, because it
  // counts pages.
  auto doc = open(fileOf({{1, "<< /Type /Catalog /Pages 2 0 R >>"},
                          {2, "<< /Type /Pages /Kids [3 0 R 4 0 R 7 0 R] /Count 4 >>"},
                          {3, page(1)},
                          {4, "<< /Type /Pages /Kids [5 0 R 6 0 R] /Parent 2 0 R >>"},
                          {5, page(2)},
                          {6, page(3)},
                          {7, page(4)}}));
  ASSERT_TRUE(doc->isValid());
  EXPECT_EQ(widths(*doc), (std::vector<int>{1, 2, 3, 4}));
  // pageRef is 1-based: page 2 is object 5, the first kid of the inner node.
  EXPECT_EQ(doc->catalog()->pageRef(2), (ObjectRef{5, 0}));
  // A page number past the last page yields the reference {-1, -1}.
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
  // Object 3 is taken once although listed twice, and node 4 does not re-enter the root or itself,
  // so only its page 5 is added.
  EXPECT_EQ(widths(*doc), (std::vector<int>{1, 2}));
}

TEST(PageTreeTest, PagesPointingAtAPageUsesItsParent) {
  // The catalog's /Pages names object 4, a page with its own /Count; the walk starts from its
  // /Parent 2 instead, so all three siblings appear in the parent's Kids order rather than page 4
  // alone.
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
  // Widths 1 and 2 are pages 4 and 5; node 3, reached again through its parent's Kids, adds
  // nothing.
  EXPECT_EQ(widths(*doc), (std::vector<int>{1, 2}));
}

TEST(PageTreeTest, NodeWithoutAnyKidsFails) {
  // Node 3 has neither Kids nor a Parent to fall back to, and the file holds no page object for a
  // search to find, so opening fails with kErrorBadCatalog.
  auto doc = open(fileOf({{1, "<< /Type /Catalog /Pages 2 0 R >>"},
                          {2, "<< /Type /Pages /Kids [3 0 R] /Count 1 >>"},
                          {3, "<< /Type /Pages /Count 1 >>"}}));
  EXPECT_EQ(doc->openError(), PdfDocument::kErrorBadCatalog);
}

TEST(PageTreeTest, CountValues) {
  // Any number will do; without one the tree is not walked, and the pages
  // are found among the objects instead.
  struct Case {
    const char* count;
    // walked is false where the tree is skipped and the pages are found by searching the objects
    // instead.
    bool walked;
  } cases[] = {
      {"/Count 2", true},         {"/Count -5", true},       {"/Count 2147483647", true},
      {"/Count 1e300", true},     {"/Count 99999999999999", true}, {"/Count 1.5", true},
      {"/Count (two)", false},    {"", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.count);
    // Every case yields both pages 1 and 2; only pagesFromObjectSearch tells a walk from a search.
    // Negative, fractional and out-of-range counts still count as numbers, while the string (two)
    // does not.
    auto doc = open(fileOf({{1, "<< /Type /Catalog /Pages 2 0 R >>"},
                            {2, std::string("<< /Type /Pages /Kids [3 0 R 4 0 R] ") + c.count + " >>"},
                            {3, page(1)},
                            {4, page(2)}}));
    ASSERT_TRUE(doc->isValid());
    EXPECT_EQ(widths(*doc), (std::vector<int>{1, 2}));
    EXPECT_EQ(doc->catalog()->pagesFromObjectSearch(), !c.walked);
  }
  // Without its own "Count", a node takes its parent's.
  auto doc = open(fileOf({{1, "<< /Type /Catalog /Pages 3 0 R >>"},
                          {2, "<< /Type /Pages /Kids [3 0 R] /Count 1 >>"},
                          {3, "<< /Type /Pages /Kids [4 0 R] /Parent 2 0 R >>"},
                          {4, page(1)}}));
  // Only validity is checked: the catalog names node 3, which has no /Count and takes node 2's
  // value of 1, so the tree is walked.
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
    // A /Contents reference, array of references or null, and /Annots as a reference or array, are
    // accepted although object 9 does not exist; an integer /Contents or a string /Annots makes
    // the document invalid.
    EXPECT_EQ(doc->isValid(), c.ok);
  }
}

TEST(PageTreeTest, DeepTreesAreCutAtTheDepthLimit) {
  // A chain of inner nodes deeper than the limit, with a page at each end.
  std::vector<std::pair<int, std::string>> objects = {{1, "<< /Type /Catalog /Pages 2 0 R >>"}};
  // depth is ten levels past the limit, so the chain of nodes 2 through depth + 1 reaches well
  // below it.
  const int depth = limits::kMaxPageTreeDepth + 10;
  for (int i = 0; i < depth; ++i) {
    int num = 2 + i;
    // Only the top node, 2, also lists object 5000, ahead of its successor; every other node lists
    // just num + 1.
    std::string kids = (i == 0 ? "5000 0 R " : "") + std::to_string(num + 1) + " 0 R";
    objects.push_back({num, "<< /Type /Pages /Kids [" + kids + "] /Count 1 >>"});
  }
  // The last node's kid, object 2 + depth, is the page of width 2 at the bottom of the chain,
  // beyond the depth limit.
  objects.push_back({2 + depth, page(2)});
  objects.push_back({5000, page(1)});
  auto doc = open(fileOf(objects));
  ASSERT_TRUE(doc->isValid());
  // The walk stops at the limit without failing the document: the bottom page is left out and only
  // page 5000, the root's first kid, remains.
  EXPECT_EQ(widths(*doc), (std::vector<int>{1}));
}

// Swaps the table rows of objects a and b in a file written by fileOf, so
// the table reads cleanly but points each at the other.
std::string swapRows(std::string bytes, int a, int b) {
  // rows points just past "\nxref\n0 ", inside the header of the subsection that begins at object
  // 0; the rows start on the next line. rfind picks the last table in the file.
  const size_t rows = bytes.rfind("\nxref\n") + std::string("\nxref\n0 ").size();
  const size_t first = bytes.find('\n', rows) + 1;
  // Classic table rows are fixed at 20 bytes each, so object k's row begins at first + 20 * k: for
  // a = 3 that is first + 60.
  std::string rowA = bytes.substr(first + 20 * size_t(a), 20);
  std::string rowB = bytes.substr(first + 20 * size_t(b), 20);
  bytes.replace(first + 20 * size_t(a), 20, rowB);
  bytes.replace(first + 20 * size_t(b), 20, rowA);
  return bytes;
}

TEST(PageTreeTest, BrokenTreesAndCatalogsFindTheirPages) {
  const std::string catalog = "<< /Type /Catalog /Pages 2 0 R >>";
  const std::string root = "<< /Type /Pages /Kids [3 0 R] /Count 1 >>";
  struct Case {
    const char* name;
    std::string bytes;
    std::vector<int> widths;
    // fromSearch is true where the tree gave no page and the pages were found by searching the
    // objects.
    bool fromSearch;
  };
  // A kid reached through the tree counts as a page whatever its /Type, as the untyped and
  // font-typed kids show. A search keeps typed pages and untyped ones whose /Parent is a page tree
  // node, not annotations or fonts, and takes them in file order. A broken or missing Root, or a
  // file with no table, still opens with its page.
  const std::vector<Case> cases = {
      {"untyped page among pages",
       fileOf({{1, catalog},
               {2, "<< /Type /Pages /Kids [3 0 R 4 0 R 5 0 R] /Count 3 >>"},
               {3, page(1)},
               {4, "<< /MediaBox [0 0 2 10] /Parent 2 0 R >>"},
               {5, page(3)}}),
       {1, 2, 3}, false},
      {"page typed as a font", fileOf({{1, catalog}, {2, root}, {3, "<< /Type /Font /MediaBox [0 0 4 10] >>"}}),
       {4}, false},
      {"kid that does not exist",
       fileOf({{1, catalog}, {2, "<< /Type /Pages /Kids [9 0 R] /Count 1 >>"}, {3, page(1, "/Parent 2 0 R")}}),
       {1}, true},
      {"kids of the wrong kind",
       fileOf({{1, catalog},
               {2, "<< /Type /Pages /Kids [4 0 R 5 0 R] /Count 1 >>"},
               {3, page(1, "/Parent 2 0 R")},
               {4, "[3 0 R]"},
               {5, "7"}}),
       {1}, true},
      {"untyped pages found by their parent, not annotations or fonts",
       fileOf({{1, catalog},
               {2, "<< /Type /Pages /Kids [9 0 R] /Count 2 >>"},
               {3, "<< /MediaBox [0 0 1 10] /Parent 2 0 R >>"},
               {4, "<< /Type /Annot /Subtype /Popup /Parent 5 0 R >>"},
               {5, "<< /Type /Annot /Subtype /Text /Contents (note) >>"},
               {6, "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>"},
               {7, "<< /Type /Page /MediaBox [0 0 2 10] >>"}}),
       {1, 2}, true},
      {"pages in file order, not number order",
       fileOf({{1, "<< /Type /Catalog >>"}, {7, page(1)}, {3, page(2)}, {5, page(3)}}), {1, 2, 3}, true},
      {"found page inherits from its parent chain",
       fileOf({{1, catalog},
               {2, "<< /Type /Pages /Kids [9 0 R] /MediaBox [0 0 5 10] /Count 1 >>"},
               {4, "<< /Type /Pages /Kids [9 0 R] /Parent 2 0 R /Rotate 90 >>"},
               {3, "<< /Type /Page /Parent 4 0 R >>"}}),
       {5}, true},
      {"trailer without Root", fileOf({{1, catalog}, {2, root}, {3, page(1)}}, "<< /Size 4 >>"), {1}, false},
      {"Root that is not a reference", fileOf({{1, catalog}, {2, root}, {3, page(1)}}, "<< /Size 4 /Root 1 R >>"),
       {1}, false},
      {"Root to a missing object", fileOf({{1, catalog}, {2, root}, {3, page(1)}}, "<< /Size 4 /Root 9 0 R >>"),
       {1}, false},
      {"Root to an object that is no catalog",
       fileOf({{1, "<< /Type /Pages >>"}, {2, root}, {3, page(1)}, {4, catalog}}), {1}, false},
      {"no table and no trailer",
       "%PDF-1.4\n1 0 obj " + catalog + " endobj\n2 0 obj " + root + " endobj\n3 0 obj " + page(1) +
           " endobj\n%%EOF\n",
       {1}, false},
      {"table pointing at the wrong objects",
       swapRows(fileOf({{1, catalog}, {2, root}, {3, page(1)}, {4, page(9)}}), 3, 4), {1}, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto doc = open(c.bytes);
    EXPECT_TRUE(doc->isValid());
    // A failed open is already reported by the line above; skipping the rest avoids reading pages
    // from a document that did not open.
    if (!doc->isValid()) continue;
    EXPECT_EQ(widths(*doc), c.widths);
    // For the table with swapped rows the page of width 1, not 9, is still read, and without an
    // object search.
    EXPECT_EQ(doc->catalog()->pagesFromObjectSearch(), c.fromSearch);
  }
}

TEST(PageTreeTest, CatalogWithoutTreeKeepsItsEntries) {
  // The pages are found among the objects; the catalog's other entries
  // still count.
  auto doc = open(fileOf({{1, "<< /Type /Catalog /AcroForm << /NeedAppearances true >> >>"}, {2, page(7)}}));
  ASSERT_TRUE(doc->isValid());
  EXPECT_EQ(widths(*doc), (std::vector<int>{7}));
  // The catalog's /AcroForm is still read as a dictionary although the catalog has no /Pages.
  EXPECT_TRUE(doc->catalog()->acroForm().isDict());
}

TEST(PageTreeTest, DocumentsWithoutPages) {
  // An empty tree opens with no page; a tree that fails with no page in
  // the whole file does not open; a found page that cannot be drawn (its
  // "Contents" of the wrong kind) is left out.
  struct Case {
    const char* name;
    std::string bytes;
    bool valid;
    int pages;
  };
  const std::vector<Case> cases = {
      {"empty tree", fileOf({{1, "<< /Type /Catalog /Pages 2 0 R >>"}, {2, "<< /Type /Pages /Kids [] /Count 0 >>"}}),
       true, 0},
      {"no page anywhere", fileOf({{1, "<< /Type /Catalog >>"}, {2, "<< /V 1 >>"}}), false, 0},
      {"only a page that cannot be drawn",
       fileOf({{1, "<< /Type /Catalog >>"}, {2, page(1, "/Contents 5")}}), false, 0},
      {"one of two pages cannot be drawn",
       fileOf({{1, "<< /Type /Catalog >>"}, {2, page(1, "/Contents 5")}, {3, page(2)}}), true, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto doc = open(c.bytes);
    EXPECT_EQ(doc->isValid(), c.valid);
    // openError is kErrorNone exactly when the document opens, and kErrorBadCatalog in each
    // failing case here.
    EXPECT_EQ(doc->openError(), c.valid ? PdfDocument::kErrorNone : PdfDocument::kErrorBadCatalog);
    // An empty Kids array opens with zero pages; in the last case only the page of width 2 is
    // kept, the other's integer /Contents leaving it out.
    EXPECT_EQ(doc->pageCount(), c.pages);
  }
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
  // Neither page 3 nor its parent has a MediaBox: the default is 612 by 792, and with no CropBox
  // the crop box equals it.
  EXPECT_EQ(p1.pageMediaBox(), (PdfRect{0, 0, 612, 792}));
  EXPECT_EQ(p1.pageCropBox(), p1.pageMediaBox());
  EXPECT_FALSE(p1.hasCropBox());
  // /Rotate 90 and the /Font resources are both inherited from node 2.
  EXPECT_EQ(p1.rotation(), 90);
  ASSERT_NE(p1.resourcesDict(), nullptr);
  EXPECT_TRUE(p1.resourcesDict()->has("Font"));

  const PdfPage& p2 = *doc->page(2);
  // The CropBox corners are reordered to (-10, 20)-(250, 350) and clipped to the MediaBox (0,
  // 0)-(200, 300), leaving (0, 20)-(200, 300).
  EXPECT_EQ(p2.pageCropBox(), (PdfRect{0, 20, 200, 300}));
  EXPECT_TRUE(p2.hasCropBox());
  // With no /ArtBox the art box falls back to the crop box.
  EXPECT_EQ(p2.pageArtBox(), p2.pageCropBox());
  // -90 is brought into 0..359 as 270.
  EXPECT_EQ(p2.rotation(), 270);

  const PdfPage& p3 = *doc->page(3);
  // A rotation that is not a multiple of 90 is kept as it is.
  EXPECT_EQ(p3.rotation(), 45);
  EXPECT_EQ(p3.pageTrimBox(), (PdfRect{10, 10, 20, 20}));
  EXPECT_EQ(p3.pageBleedBox(), (PdfRect{0, 0, 100, 100}));  // malformed: the CropBox
  // /Resources given by reference to object 9 replaces the inherited dictionary.
  EXPECT_TRUE(p3.resourcesDict()->has("XObject"));

  // 1000 is reduced modulo 360: 1000 - 720 = 280. The MediaBox with six entries, one a string, is
  // ignored, giving the default size.
  EXPECT_EQ(doc->page(4)->rotation(), 280);
  EXPECT_EQ(doc->page(4)->pageMediaBox(), (PdfRect{0, 0, 612, 792}));
  // 2147483648 = 360 * 5965232 + 128, so -2147483648 leaves -128, and -128 + 360 = 232.
  EXPECT_EQ(doc->page(5)->rotation(), 232);  // -2147483648 brought into 0..359
  // Resources that are not a dictionary keep the inherited ones.
  EXPECT_TRUE(doc->page(5)->resourcesDict()->has("Font"));
}

}  // namespace
