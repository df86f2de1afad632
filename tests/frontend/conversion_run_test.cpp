// The conversion run on small generated PDF files: the files it writes
// (names, formats, pixel sizes, recorded resolutions, multipage TIFF), its
// exit codes and its messages; the resolution rules and output naming on
// their own; and the built program end to end.
#include "frontend/conversion_run.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include "fake_font.h"
#include "image/image_test_support.h"
#include "pdf/content/font_dictionary.h"
#include "run_test_pdf.h"

namespace {

// Uses stat, so any existing path counts, a folder as well as a file, and a symbolic link is
// followed to its target.
bool exists(const std::string& path) {
  struct stat st;
  return stat(path.c_str(), &st) == 0;
}

// Only the input and output names are set. Every other field keeps its default, and each test sets
// what it checks on the returned copy.
ConversionOptions options(const std::string& input, const std::string& output) {
  ConversionOptions o;
  o.inputName = ByteString(input.c_str());
  o.outputName = ByteString(output.c_str());
  return o;
}

// "-r" as the command line applies it.
void setResolution(ConversionOptions& o, int dpi) {
  // The chained assignment gives the general, horizontal and vertical resolutions the same value.
  // A test that wants them apart must assign the three fields itself, as
  // ResolutionRulesGivePixelSizes does.
  o.resolution = o.xResolution = o.yResolution = dpi;
}

// The tests use the inherited pdf() helper, which returns the path of a generated PDF. They also
// use folder, whose at() gives a path inside it and whose files() lists the names it holds.
class ConversionRunTest : public PdfFolderTest {};

TEST_F(ConversionRunTest, OutputNamesFollowThePageRange) {
  // Three letter pages give a range to cut. A last page of 0 in the table means through the final
  // page, as the first case shows by writing pages 1 to 3.
  const std::string input = pdf("a.pdf", letterPages(3));
  struct Case {
    const char* name;
    const char* output;
    int first, last;
    bool suffix, multipage;
    std::vector<std::string> files;  // besides a.pdf, sorted
    int exitCode = 0;
  };
  // In the range 2 to 99 the last page is cut to 3, so two numbered files are written. The range
  // -3 to 1 leaves only page 1, so that single page keeps the plain name b.bmp. The ranges 5 to 0
  // and 3 to 2 select no page and write nothing, yet still end with 0. The multipage flag folds
  // TIFF pages into the one named file but is ignored for PNG. Only the unknown extension ends
  // with 1.
  const std::vector<Case> cases = {
      {"all pages numbered", "b.png", 1, 0, false, false, {"b0001.png", "b0002.png", "b0003.png"}},
      {"one page keeps the name", "b.png", 2, 2, false, false, {"b.png"}},
      {"-suffix numbers a single page", "b.png", 2, 2, true, false, {"b0002.png"}},
      {"default extension .tif", "b", 1, 0, false, false, {"b0001.tif", "b0002.tif", "b0003.tif"}},
      {"last page clamped", "b.bmp", 2, 99, false, false, {"b0002.bmp", "b0003.bmp"}},
      {"first page below 1", "b.bmp", -3, 1, false, false, {"b.bmp"}},
      {"first page beyond the last", "b.png", 5, 0, false, false, {}},
      {"first page after last page", "b.png", 3, 2, false, false, {}},
      {"multipage TIFF", "b.TIFF", 1, 0, false, true, {"b.TIFF"}},
      {"multipage TIFF of one page", "b.tif", 2, 2, false, true, {"b.tif"}},
      {"multipage ignored for PNG", "b.png", 2, 3, false, true, {"b0002.png", "b0003.png"}},
      {"unknown extension writes nothing, reported", "b.xyz", 1, 0, false, false, {}, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Each case starts from a folder holding only a.pdf, because the previous case's outputs are
    // removed at the end of the loop.
    ConversionOptions o = options(input, folder.at(c.output));
    o.firstPage = c.first;
    o.lastPage = c.last;
    o.numberFileNames = c.suffix;
    o.multipage = c.multipage;
    // At 20 dpi a 612 by 792 point letter page becomes 612 / 72 * 20 = 170 by 792 / 72 * 20 = 220
    // pixels.
    setResolution(o, 20);
    testing::internal::CaptureStderr();
    EXPECT_EQ(runConversion(o), c.exitCode);
    const std::string err = testing::internal::GetCapturedStderr();
    // Successful cases must print nothing on stderr and the failing case must print something, so
    // a stray warning in a good run fails here.
    EXPECT_EQ(err.empty(), c.exitCode == 0) << err;
    std::vector<std::string> expected = c.files;
    // The input is listed with the outputs, and the list is sorted to match the order in which
    // folder.files() returns names.
    expected.push_back("a.pdf");
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(folder.files(), expected);
    // Every output except the input is removed, so later cases never see files from this one.
    for (const std::string& f : folder.files()) {
      if (f != "a.pdf") unlink(folder.at(f).c_str());
    }
  }
}

TEST_F(ConversionRunTest, MultipageTiffHoldsEveryPageAndListsNumberedNames) {
  const std::string input = pdf("a.pdf", letterPages(3));
  ConversionOptions o = options(input, folder.at("b.tif"));
  o.multipage = true;
  o.listFiles = true;
  o.mono = true;
  // At 36 dpi each letter page is 612 / 72 * 36 = 306 by 792 / 72 * 36 = 396 pixels, the sizes
  // checked below. Mono makes each page one bit per sample.
  setResolution(o, 36);
  testing::internal::CaptureStdout();
  EXPECT_EQ(runConversion(o), 0);
  const std::string out = testing::internal::GetCapturedStdout();
  // The listing names numbered per-page files, one line per page in order, although only b.tif is
  // written.
  EXPECT_EQ(out, "Page 1 is: " + folder.at("b0001.tif") + "\nPage 2 is: " + folder.at("b0002.tif") +
                     "\nPage 3 is: " + folder.at("b0003.tif") + "\n");
  const std::vector<TiffPage> pages = readTiff(folder.at("b.tif"));
  ASSERT_EQ(pages.size(), 3u);
  for (int i = 0; i < 3; ++i) {
    EXPECT_EQ(pages[i].image.width, 306);
    EXPECT_EQ(pages[i].image.height, 396);
    EXPECT_EQ(pages[i].bitsPerSample, 1);
    // Each page of the TIFF records its own page number, 1 to 3, in file order.
    EXPECT_EQ(pages[i].pageNumber, i + 1);
  }
}

TEST_F(ConversionRunTest, OldOutputIsRemovedButNeverTheInput) {
  const std::string input = pdf("a.pdf", letterPages(2));
  // A file already at the output name is removed when the run writes numbered pages. With two
  // pages, b.png disappears and b0001.png appears.
  writeFile(folder.at("b.png"), "old");
  ConversionOptions o = options(input, folder.at("b.png"));
  setResolution(o, 20);
  EXPECT_EQ(runConversion(o), 0);
  EXPECT_FALSE(exists(folder.at("b.png")));
  EXPECT_TRUE(exists(folder.at("b0001.png")));

  // The input named as the output survives; the run refuses it.
  testing::internal::CaptureStderr();
  // Giving the input path as the output too makes the run fail with 1 and a message on stderr, and
  // the input file is left in place.
  EXPECT_EQ(runConversion(options(input, input)), 1);
  EXPECT_NE(testing::internal::GetCapturedStderr(), "");
  EXPECT_TRUE(exists(input));
}

TEST_F(ConversionRunTest, ExitCodes) {
  const std::string good = pdf("a.pdf", letterPages(1));
  // The encrypted file comes from the test data directory given at build time. The table expects
  // it to open with user password "user" or owner password "owner".
  const std::string encrypted = std::string(TAVREL_TEST_DATA_DIR) + "/pdf/encrypted/aesv2.pdf";
  writeFile(folder.at("junk.pdf"), "this is not a PDF file");
  struct Case {
    const char* name;
    std::string input;
    const char* user;
    const char* owner;
    int exitCode;
    bool written;
  };
  const Case cases[] = {
      {"missing file", folder.at("missing.pdf"), "", "", 1, false},
      {"not a PDF", folder.at("junk.pdf"), "", "", 1, false},
      {"wrong password", encrypted, "nope", "", 1, false},
      {"user password", encrypted, "user", "", 0, true},
      {"owner password", encrypted, "", "owner", 0, true},
      {"plain file", good, "", "", 0, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ConversionOptions o = options(c.input, folder.at("out.png"));
    // snprintf copies each password into its fixed array, cut to fit and always zero terminated.
    std::snprintf(o.userPassword, sizeof o.userPassword, "%s", c.user);
    std::snprintf(o.ownerPassword, sizeof o.ownerPassword, "%s", c.owner);
    setResolution(o, 20);
    // With the range 1 to 1 the single page keeps the plain name out.png, so one exists() check
    // tells whether anything was written.
    o.lastPage = 1;
    EXPECT_EQ(runConversion(o), c.exitCode);
    EXPECT_EQ(exists(folder.at("out.png")), c.written);
    // The output is removed between cases, so a good case cannot hide a failing one that writes
    // nothing.
    unlink(folder.at("out.png").c_str());
  }
}

// A document in which no page can be found converts nothing: the run says
// so and ends with 1, whatever range was asked for (a first page beyond the
// last of a document that has pages converts nothing and ends with 0).
TEST_F(ConversionRunTest, DocumentWithoutPagesIsAFailure) {
  TestPdfWriter w;
  // The catalog points at a page tree with an empty Kids array and Count 0, so the document parses
  // but has no page.
  w.object(1, "<< /Type /Catalog /Pages 2 0 R >>").object(2, "<< /Type /Pages /Kids [] /Count 0 >>");
  // /Size 3 counts objects 0 to 2 in the cross-reference section built here.
  w.startxref(w.classicXrefAll("<< /Size 3 /Root 1 0 R >>"));
  const std::string input = folder.at("empty.pdf");
  writeFile(input, w.bytes());
  for (const int first : {1, 5}) {
    SCOPED_TRACE(first);
    ConversionOptions o = options(input, folder.at("out.png"));
    o.firstPage = first;
    setResolution(o, 20);
    testing::internal::CaptureStderr();
    EXPECT_EQ(runConversion(o), 1);
    EXPECT_EQ(testing::internal::GetCapturedStderr(),
              "No page found in '" + input + "'; nothing was written.\n");
    // Nothing at all is written, not even an empty output file.
    EXPECT_EQ(folder.files(), std::vector<std::string>{"empty.pdf"});
  }
}

// Pages whose bitmap passes the page memory ceiling (40 GB here) are each
// refused with a message; the run goes on and ends with 1.
TEST_F(ConversionRunTest, PageTooLargeForMemoryIsRefused) {
  const std::string input = pdf("a.pdf", letterPages(2));
  ConversionOptions o = options(input, folder.at("b.png"));
  // Only the pixel size is given, with no resolution, so the refusal comes from the bitmap size
  // alone. It is reported once per page with its number, as the two lines below expect.
  o.imageWidth = 100000;
  o.imageHeight = 100000;
  testing::internal::CaptureStderr();
  EXPECT_EQ(runConversion(o), 1);
  EXPECT_EQ(testing::internal::GetCapturedStderr(),
            "Page 1: its bitmap needs more than the 4096 MB allowed per page; the page is skipped.\n"
            "Page 2: its bitmap needs more than the 4096 MB allowed per page; the page is skipped.\n");
  // The folder still holds only the input, so refused pages leave no partial file.
  EXPECT_TRUE(folder.files() == std::vector<std::string>{"a.pdf"});
}

// Pixel size and recorded resolution of the image of one page.
struct SizeCase {
  const char* name;
  TestPage page;
  // r, xres and yres go to the general, horizontal and vertical resolutions, and w and h to the
  // requested pixel size. width and height are the expected pixels, and xDpi and yDpi the
  // resolution the PNG must record. An xDpi of 0 skips that check.
  int r, xres, yres, w, h;
  int width, height;
  double xDpi, yDpi;
};

TEST_F(ConversionRunTest, ResolutionRulesGivePixelSizes) {
  // Each page is a media box, an optional rotation and crop box, and one black 72-point square.
  // Only the boxes change the expected sizes.
  auto page = [](const char* media, int rotate = 0, const char* crop = "") {
    TestPage p;
    p.mediaBox = media;
    p.rotate = rotate;
    p.cropBox = crop;
    p.content = "0 g 0 0 72 72 re f";
    return p;
  };
  const char* letter = "0 0 612 792";
  // Defaults give 612 / 72 * 150 = 1275 by 792 / 72 * 150 = 1650. -h 330 gives 330 / 792 * 72 = 30
  // dpi, so the width is 612 / 72 * 30 = 255. With rotation 90 and -w 1275 the turned box is 792
  // points wide, giving 1275 / 792 * 72 ≈ 115.9 dpi and a height of 612 / 72 * 115.9 ≈ 985. The
  // crop box of 144 by 72 points gives 300 by 150. A page side of zero yields one pixel.
  const SizeCase cases[] = {
      {"defaults", page(letter), 0, 150, 150, 0, 0, 1275, 1650, 150, 150},
      {"-r 300", page(letter), 300, 300, 300, 0, 0, 2550, 3300, 300, 300},
      {"-xres 300 renders at the y resolution", page(letter), 0, 300, 150, 0, 0, 1275, 1650, 300, 150},
      {"-yres 72 on both axes", page(letter), 0, 150, 72, 0, 0, 612, 792, 150, 72},
      {"-w 1275", page(letter), 0, 150, 150, 1275, 0, 1275, 1650, 150, 150},
      {"-h 330", page(letter), 0, 150, 150, 0, 330, 255, 330, 150, 150},
      {"-w 1275 -h 100", page(letter), 0, 150, 150, 1275, 100, 1275, 100, 150, 150},
      {"rotated page, -w 1275", page(letter, 90), 0, 150, 150, 1275, 0, 1275, 985, 150, 150},
      {"rotated page", page(letter, 270), 0, 150, 150, 0, 0, 1650, 1275, 150, 150},
      {"crop box", page(letter, 0, "100 100 244 172"), 0, 150, 150, 0, 0, 300, 150, 150, 150},
      {"zero resolutions fall back to 150", page(letter), 0, 0, 0, 0, 0, 1275, 1650, 0, 0},
      {"zero-width page ignores -w", page("0 0 0 792"), 0, 150, 150, 200, 0, 1, 1650, 150, 150},
      {"zero-height page ignores -h", page("0 0 612 0"), 0, 150, 150, 0, 200, 1275, 1, 150, 150},
      {"zero-width page, -w and -h", page("0 0 0 792"), 0, 150, 150, 200, 330, 1, 330, 150, 150},
      {"empty page box", page("0 0 0 0"), 0, 150, 150, 200, 330, 1, 1, 150, 150},
  };
  const std::string out = folder.at("p.png");
  for (const SizeCase& c : cases) {
    SCOPED_TRACE(c.name);
    // A fresh one-page PDF is made for each case from that case's page.
    const std::string input = pdf("a.pdf", {c.page});
    ConversionOptions o = options(input, out);
    o.resolution = c.r;
    o.xResolution = c.xres;
    o.yResolution = c.yres;
    o.imageWidth = c.w;
    o.imageHeight = c.h;
    // Every case uses gray output, so only sizes and recorded resolutions vary.
    o.gray = true;
    // ASSERT stops the whole test at the first case that fails to convert, since reading the image
    // below would then mean nothing.
    ASSERT_EQ(runConversion(o), 0);
    const DecodedImage image = readPng(out);
    ASSERT_TRUE(image.ok);
    EXPECT_EQ(image.width, c.width);
    EXPECT_EQ(image.height, c.height);
    // An expected x resolution of 0 means the recorded resolution is not checked for that case.
    if (c.xDpi > 0) {
      EXPECT_NEAR(image.xDpi, c.xDpi, 0.5);
      EXPECT_NEAR(image.yDpi, c.yDpi, 0.5);
    }
    // Removing the output makes sure the next case reads its own image and not this one.
    unlink(out.c_str());
  }
}

TEST_F(ConversionRunTest, ColorModesAndPagePixels) {
  // Red lower left, blue upper right, black upper left quarter.
  const std::string input =
      pdf("a.pdf", {TestPage{"0 0 144 144", "", 0,
                             "1 0 0 rg 0 0 72 72 re f 0 0 1 rg 72 72 72 72 re f 0 g 0 72 72 72 re f"}});
  // bits is the bits per pixel expected in the BMP. lowerLeft and upperRight are the colors
  // expected in those quarters.
  struct Case {
    const char* name;
    bool mono, gray;
    int bits;
    KitColor lowerLeft, upperRight;
  };
  const Case cases[] = {
      {"color", false, false, 24, rgb(255, 0, 0), rgb(0, 0, 255)},
      {"gray", false, true, 8, gray(77), gray(28)},
      {"mono", true, false, 1, kBlack, kBlack},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ConversionOptions o = options(input, folder.at("c.bmp"));
    o.mono = c.mono;
    o.gray = c.gray;
    // At 72 dpi the 144-point page is 144 pixels a side, so each 72-point quarter is 72 by 72
    // pixels.
    setResolution(o, 72);
    ASSERT_EQ(runConversion(o), 0);
    const DecodedImage image = readBmp(folder.at("c.bmp"));
    ASSERT_TRUE(image.ok);
    EXPECT_EQ(image.bitsPerPixel, c.bits);
    EXPECT_EQ(image.width, 144);
    // Image rows run top down while PDF y runs up. So (36, 36) is the black upper-left quarter,
    // and (108, 108) is the lower-right quarter that nothing covers, white in every mode.
    EXPECT_EQ(image.at(36, 36), kBlack);
    EXPECT_EQ(image.at(108, 108), kWhite);
    // Mono pages halftone the colors.
    if (!c.mono) {
      // (36, 108) lies in the lower-left red square and (108, 36) in the upper-right blue one.
      EXPECT_EQ(image.at(36, 108), c.lowerLeft);
      EXPECT_EQ(image.at(108, 36), c.upperRight);
    }
  }
}

TEST_F(ConversionRunTest, OutputPathsLongerThan256Bytes) {
  const std::string input = pdf("a.pdf", letterPages(2));
  // The folder name alone is 200 + 3 bytes. With the 120-byte file name and the temporary folder
  // path, the base passes 256 bytes, which the assertion below confirms.
  const std::string dir = folder.at(std::string(200, 'd') + ".v2");
  ASSERT_EQ(mkdir(dir.c_str(), 0700), 0);
  const std::string base = dir + "/" + std::string(120, 'n');
  // The base has no extension, so the run adds .tif and, with two pages, the numbers 0001 and
  // 0002.
  ConversionOptions o = options(input, base);
  setResolution(o, 10);
  EXPECT_EQ(runConversion(o), 0);
  ASSERT_GT(base.size(), 256u);
  EXPECT_TRUE(exists(base + "0001.tif"));
  EXPECT_TRUE(exists(base + "0002.tif"));
  unlink((base + "0001.tif").c_str());
  unlink((base + "0002.tif").c_str());
  // rmdir needs the folder empty, so both pages are unlinked first.
  rmdir(dir.c_str());
}

TEST_F(ConversionRunTest, MessagesOfTheRun) {
  const std::string input = pdf("a.pdf", letterPages(2));
  ConversionOptions o = options(input, folder.at("b.png"));
  o.checkHiddenText = true;
  // Both antialias values are rejected, "Yes" included, each with its own line on stderr, yet the
  // run still converts and ends with 0.
  std::snprintf(o.fontAntialias, sizeof o.fontAntialias, "%s", "maybe");
  std::snprintf(o.vectorAntialias, sizeof o.vectorAntialias, "%s", "Yes");
  setResolution(o, 10);
  testing::internal::CaptureStdout();
  testing::internal::CaptureStderr();
  EXPECT_EQ(runConversion(o), 0);
  const std::string err = testing::internal::GetCapturedStderr();
  const std::string out = testing::internal::GetCapturedStdout();
  EXPECT_EQ(err, "Bad '-aa' value on command line\nBad '-aavec' value on command line\n");
  // Pages without text are processed.
  EXPECT_EQ(out,
            "Page 1 does NOT contain hidden text contents, we will process this page.\n"
            "Page 2 does NOT contain hidden text contents, we will process this page.\n");
  // The second page being written shows that neither the bad option values nor the text check
  // stopped the run.
  EXPECT_TRUE(exists(folder.at("b0002.png")));
}

// The hidden-text gate with stand-in fonts (every code maps to Unicode):
// pages with text in any rendering mode are skipped, pages with only
// drawing, only spaces or text off the page are converted, with or without
// "-r". Without it the gate runs at resolution 0, where every glyph lands
// on the page's single point, so even text placed off the page counts.
TEST_F(ConversionRunTest, HiddenTextGateSkipsPagesWithText) {
  // setFontFactory returns the factory it replaces, which is put back at the end. Only EXPECT
  // checks come in between, so a failure does not skip the restore.
  const FontDictionary::FontFactory previous = FontDictionary::setFontFactory(&FakeFont::make);
  // Page 1 only draws. Page 2 draws and also shows text in rendering mode 3. Page 3 shows only
  // spaces. Page 4 starts its text at x = -500, left of the 100-point page. Page 5 shows text on
  // the page.
  const char* contents[5] = {
      "0 g 0 0 72 72 re f",
      "0 g 0 0 72 72 re f BT 3 Tr /F 12 Tf 10 10 Td (Scanned words) Tj ET",
      "BT /F 12 Tf 10 10 Td (    ) Tj ET",
      "BT /F 12 Tf -500 10 Td (Far) Tj ET",
      "BT /F 12 Tf 10 50 Td (Visible) Tj ET",
  };
  // Five 100 x 100 pages sharing one font through the page tree.
  TestPdfWriter w;
  w.object(1, "<< /Type /Catalog /Pages 2 0 R >>");
  // The font sits in the resources of the page tree node, so every page inherits it.
  w.object(2, "<< /Type /Pages /Kids [3 0 R 5 0 R 7 0 R 9 0 R 11 0 R] /Count 5 "
              "/Resources << /Font << /F << /Type /Font /Subtype /Type1 >> >> >> >>");
  // Page i is object 3 + 2i and its content stream is object 4 + 2i. So the pages are 3, 5, 7, 9
  // and 11, and the streams 4 to 12, matching /Size 13.
  for (int i = 0; i < 5; ++i) {
    w.object(3 + 2 * i, "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 100 100] /Contents " +
                            std::to_string(4 + 2 * i) + " 0 R >>");
    w.stream(4 + 2 * i, contents[i]);
  }
  w.startxref(w.classicXrefAll("<< /Size 13 /Root 1 0 R >>"));
  const std::string input = folder.at("text.pdf");
  writeFile(input, w.bytes());
  for (int dpi : {0, 36}) {
    SCOPED_TRACE(dpi);
    const std::string out = folder.at("gate" + std::to_string(dpi) + ".png");
    ConversionOptions o = options(input, out);
    o.checkHiddenText = true;
    // The pass with 0 leaves every resolution at its default.
    if (dpi) setResolution(o, dpi);
    testing::internal::CaptureStdout();
    EXPECT_EQ(runConversion(o), 0);
    EXPECT_EQ(testing::internal::GetCapturedStdout(),
              "Page 1 does NOT contain hidden text contents, we will process this page.\n"
              "Page 2 contains hidden text contents, we will skip this page.\n"
              "Page 3 does NOT contain hidden text contents, we will process this page.\n"
              + std::string(dpi ? "Page 4 does NOT contain hidden text contents, we will process this page.\n"
                          : "Page 4 contains hidden text contents, we will skip this page.\n") +
              "Page 5 contains hidden text contents, we will skip this page.\n");
    // Stripping the four characters of ".png" gives the base to which numbered names such as
    // 0001.png are appended.
    const std::string base = out.substr(0, out.size() - 4);
    // Pages 1 and 3 are always written, page 4 only when a resolution is set, and pages 2 and 5
    // never.
    const bool written[5] = {true, false, true, dpi != 0, false};
    for (int p = 1; p <= 5; ++p) {
      char name[16];
      // "%04d.png" takes 8 bytes plus the terminator, inside the 16-byte buffer.
      std::snprintf(name, sizeof name, "%04d.png", p);
      EXPECT_EQ(exists(base + name), written[p - 1]) << name;
    }
  }
  // Without the option the same pages are all converted.
  testing::internal::CaptureStdout();
  EXPECT_EQ(runConversion(options(input, folder.at("all.png"))), 0);
  // Without the check no per-page line is printed, and page 2, skipped above, is written.
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
  EXPECT_TRUE(exists(folder.at("all0002.png")));
  FontDictionary::setFontFactory(previous);
}

TEST(PageRenderResolutionTest, Rules) {
  struct Case {
    const char* name;
    int xres, yres, w, h;
    double boxW, boxH;
    int rotation;
    double hDpi, vDpi;
  };
  // Height only gives 1100 / 792 * 72 = 100 on both axes. When both sizes are given, h is 1275 /
  // 612 * 72 = 150 and v is 100 / 792 * 72. Rotation 90 takes 792 as the width, giving 1275 / 792
  // * 72. Rotations 180 and 45 keep the box unturned. In the zero-height case, -w 612 over 612
  // points gives 72. 500 / 1e-320 lies beyond the double range, and the expected result is the y
  // resolution 96.
  const Case cases[] = {
      {"y resolution on both axes", 300, 150, 0, 0, 612, 792, 0, 150, 150},
      {"width only", 150, 150, 1275, 0, 612, 792, 0, 150, 150},
      {"height only keeps the aspect", 150, 150, 0, 1100, 612, 792, 0, 100, 100},
      {"both distort", 150, 150, 1275, 100, 612, 792, 0, 150, 100.0 / 792 * 72},
      {"rotated 90 measures the turned box", 150, 150, 1275, 0, 612, 792, 90,
       1275.0 / 792 * 72, 1275.0 / 792 * 72},
      {"rotated 180 does not turn", 150, 150, 1275, 0, 612, 792, 180, 150, 150},
      {"rotated 45 does not turn", 150, 150, 1275, 0, 612, 792, 45, 150, 150},
      {"x resolution 0 takes y", 0, 72, 0, 0, 612, 792, 0, 72, 72},
      {"both 0", 0, 0, 0, 0, 612, 792, 0, 150, 150},
      {"zero width ignores -w", 150, 96, 500, 0, 0, 792, 0, 96, 96},
      {"zero height ignores -h, -w rules", 150, 96, 612, 500, 612, 0, 0, 72, 72},
      {"tiny width overflows", 150, 96, 500, 0, 1e-320, 792, 0, 96, 96},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ConversionOptions o;
    o.xResolution = c.xres;
    o.yResolution = c.yres;
    o.imageWidth = c.w;
    o.imageHeight = c.h;
    // The resolution comes only from the options, the box size and the rotation, with no document
    // involved.
    const PageResolution r = pageRenderResolution(o, c.boxW, c.boxH, c.rotation);
    EXPECT_NEAR(r.h, c.hDpi, 1e-9);
    EXPECT_NEAR(r.v, c.vDpi, 1e-9);
  }
}

TEST(PageOutputPathTest, Names) {
  struct Case {
    const char* output;
    int page;
    bool numbered;
    const char* path;
  };
  // A numbered name puts at least four digits before the extension, and 12345 keeps all five. A
  // dot in a folder name is not an extension, so a.b/out gets the default .tif. In dir/x.y.jpg
  // only the last dot counts, and dir/.png is all extension, giving dir/0001.png.
  const Case cases[] = {
      {"out.png", 1, false, "out.png"},     {"out.png", 7, true, "out0007.png"},
      {"out", 12, true, "out0012.tif"},     {"out", 1, false, "out.tif"},
      {"a.b/out", 2, true, "a.b/out0002.tif"}, {"dir/x.y.jpg", 3, true, "dir/x.y0003.jpg"},
      {"out.png", 12345, true, "out12345.png"}, {"dir/.png", 1, true, "dir/0001.png"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.output);
    EXPECT_EQ(pageOutputPath(c.output, c.page, c.numbered), c.path);
  }
}

// ---- the built program ----

int runProgram(const std::vector<std::string>& args) {
  // The program is looked for in TAVREL_BINARY_DIR when that is set, else in the current
  // directory.
  const char* dir = std::getenv("TAVREL_BINARY_DIR");
  std::string program = std::string(dir ? dir : ".") + "/tavrel";
  std::vector<std::string> words = {program};
  words.insert(words.end(), args.begin(), args.end());
  std::vector<char*> argv;
  // data() on a non-const string gives a writable char pointer. words lives until the function
  // returns, so the pointers stay valid through execv.
  for (std::string& w : words) argv.push_back(w.data());
  // execv needs the argument list to end with a null pointer.
  argv.push_back(nullptr);
  pid_t pid = fork();
  // In the child, stdout goes to /dev/null. Exit code 127 marks a failed redirect or exec.
  if (pid == 0) {
    if (!freopen("/dev/null", "w", stdout)) _exit(127);
    execv(program.c_str(), argv.data());
    _exit(127);
  }
  int status = 0;
  waitpid(pid, &status, 0);
  // An exit by signal gives -1000, a value no exit status from 0 to 255 can take.
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1000;
}

TEST_F(ConversionRunTest, ProgramConvertsAndReportsExitCodes) {
  const std::string input = pdf("a.pdf", letterPages(3));
  // 20 dpi on a letter page gives 170 by 220 pixels, so (5, 215) lies five pixels in from the left
  // and within the last five rows.
  EXPECT_EQ(runProgram({"-r", "20", "-gray", input, folder.at("b.png")}), 0);
  const DecodedImage image = readPng(folder.at("b0003.png"));
  ASSERT_TRUE(image.ok);
  EXPECT_EQ(image.width, 170);
  EXPECT_EQ(image.at(5, 215), kBlack);
  EXPECT_EQ(image.at(50, 50), kWhite);
  // -f 5 on a three-page file ends with 0, and the missing input ends with 1.
  EXPECT_EQ(runProgram({"-f", "5", input, folder.at("c.png")}), 0);
  EXPECT_EQ(runProgram({input + ".missing", folder.at("c.png")}), 1);
  // A page wider than the rasterizer draws ends the run with -1, which
  // reaches the shell as 255.
  EXPECT_EQ(runProgram({"-gray", "-w", "540000000", "-h", "1", input, folder.at("c.png")}), 255);
  // None of the runs aimed at c.png wrote it.
  EXPECT_FALSE(exists(folder.at("c.png")));
}

}  // namespace
