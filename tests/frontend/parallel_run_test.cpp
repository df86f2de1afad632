// "-j": a run on several workers writes the same files, byte for byte, prints
// the same standard output and error text and ends with the same exit code
// as a run on one. The pages draw text with an embedded TrueType font, so
// the workers exercise the font machinery side by side (the test also runs
// under ThreadSanitizer).
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "frontend/conversion_run.h"
#include "image/image_test_support.h"
#include "run_test_pdf.h"

namespace {

constexpr const char* kFontFile = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";

std::string readFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

// The content of page i (1-based): a different mix of fills, strokes,
// visible text (odd pages) and invisible text (every third page).
std::string pageContent(int i) {
  std::string c = "0.2 0.4 0.8 rg 36 36 " + std::to_string(20 * i) + " 50 re f\n";
  if (i % 2 == 1) {
    c += "BT /F1 " + std::to_string(8 + 3 * i) + " Tf 40 " + std::to_string(100 + 7 * i) +
         " Td (Page " + std::to_string(i) + " of the parallel run) Tj ET\n";
  }
  if (i % 2 == 0) c += "1 0 0 RG 4 w 50 50 m 200 " + std::to_string(150 + 10 * i) + " l 300 60 l S\n";
  if (i % 3 == 0) c += "BT 3 Tr /F1 10 Tf 20 20 Td (hidden words) Tj ET\n";
  // Fonts that are not embedded: a composite one no installed font stands
  // in for (a notice on stdout, once per run) and a simple one that the
  // installed fonts provide.
  c += "BT /F2 12 Tf 30 250 Td <00410042> Tj ET\n";
  if (i == 4) c += "BT /F3 12 Tf 30 270 Td (Arial stand-in) Tj ET\n";
  return c;
}

// A file of `count` 300 x 300 point pages sharing one embedded font; when
// hugePage > 0 that page is too wide to render.
std::string buildDocument(int count, int hugePage) {
  const std::string font = readFile(kFontFile);
  TestPdfWriter w;
  std::string kids;
  for (int i = 0; i < count; ++i) kids += std::to_string(10 + 2 * i) + " 0 R ";
  w.object(1, "<< /Type /Catalog /Pages 2 0 R >>");
  w.object(2, "<< /Type /Pages /Kids [" + kids + "] /Count " + std::to_string(count) +
                  " /Resources << /Font << /F1 3 0 R /F2 6 0 R /F3 8 0 R >> >> >>");
  w.object(3, "<< /Type /Font /Subtype /TrueType /BaseFont /DejaVuSans /FirstChar 32 /LastChar 126 "
              "/Encoding /WinAnsiEncoding /FontDescriptor 4 0 R >>");
  w.object(4, "<< /Type /FontDescriptor /FontName /DejaVuSans /Flags 32 /FontBBox [-1021 -463 1793 1232] "
              "/ItalicAngle 0 /Ascent 928 /Descent -236 /CapHeight 729 /StemV 80 /FontFile2 5 0 R >>");
  w.stream(5, font, "/Length1 " + std::to_string(font.size()));
  w.object(6, "<< /Type /Font /Subtype /Type0 /BaseFont /NoSuchMincho /Encoding /Identity-H "
              "/DescendantFonts [7 0 R] >>");
  w.object(7, "<< /Type /Font /Subtype /CIDFontType2 /BaseFont /NoSuchMincho "
              "/CIDSystemInfo << /Registry (Adobe) /Ordering (Identity) /Supplement 0 >> >>");
  w.object(8, "<< /Type /Font /Subtype /TrueType /BaseFont /Arial,Bold /Encoding /WinAnsiEncoding >>");
  for (int i = 1; i <= count; ++i) {
    const int num = 10 + 2 * (i - 1);
    const std::string box = i == hugePage ? "0 0 1000000000 0.4" : "0 0 300 300";
    w.object(num, "<< /Type /Page /Parent 2 0 R /MediaBox [" + box + "] /Contents " +
                      std::to_string(num + 1) + " 0 R >>");
    w.stream(num + 1, pageContent(i));
  }
  std::vector<int> nums = {1, 2, 3, 4, 5, 6, 7, 8};
  for (int i = 0; i < 2 * count; ++i) nums.push_back(10 + i);
  w.startxref(w.classicXref(nums, "<< /Size " + std::to_string(10 + 2 * count) + " /Root 1 0 R >>"));
  return w.bytes();
}

// What a run leaves behind, with the run's folder name replaced by "DIR".
struct RunResult {
  int exitCode = 0;
  std::string out;
  std::string err;
  std::map<std::string, std::string> files;  // name -> bytes
};

std::string withoutFolder(std::string text, const std::string& folder) {
  for (size_t at = text.find(folder); at != std::string::npos; at = text.find(folder, at)) {
    text.replace(at, folder.size(), "DIR");
  }
  return text;
}

struct Case {
  const char* name;
  int pages;
  int hugePage;           // 0: none
  const char* output;     // file name in the run's folder
  bool multipage;
  bool mono;
  bool checkHiddenText;
  const char* blocked;    // a folder of this name stops that page's file; "" for none
  int exitCode;
  size_t filesWritten;    // expected, for both runs
  int notices;            // "Can't find" lines expected on stdout
};

int countOf(const std::string& text, const std::string& part) {
  int n = 0;
  for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++n;
  return n;
}

class ParallelRunTest : public PdfFolderTest {
protected:
  RunResult convert(const Case& c, const std::string& input, int jobs) {
    const std::string dir = folder.at("j" + std::to_string(jobs) + "-" + c.name);
    mkdir(dir.c_str(), 0700);
    if (*c.blocked) mkdir((dir + "/" + c.blocked).c_str(), 0700);
    ConversionOptions o;
    o.inputName = ByteString(input.c_str());
    o.outputName = ByteString((dir + "/" + c.output).c_str());
    o.resolution = o.xResolution = o.yResolution = 40;
    o.listFiles = true;
    o.multipage = c.multipage;
    o.mono = c.mono;
    o.checkHiddenText = c.checkHiddenText;
    o.jobs = jobs;
    RunResult r;
    testing::internal::CaptureStdout();
    testing::internal::CaptureStderr();
    r.exitCode = runConversion(o);
    r.err = withoutFolder(testing::internal::GetCapturedStderr(), dir);
    r.out = withoutFolder(testing::internal::GetCapturedStdout(), dir);
    for (const auto& entry : std::filesystem::directory_iterator(dir)) {
      if (entry.is_regular_file()) r.files[entry.path().filename().string()] = readFile(entry.path());
    }
    return r;
  }
};

TEST_F(ParallelRunTest, SeveralWorkersGiveTheSameOutputAsOne) {
  const Case cases[] = {
      {"png", 9, 0, "o.png", false, false, false, "", 0, 9, 1},
      {"tiff", 7, 0, "o.tif", true, true, false, "", 0, 1, 1},
      {"tiff files", 5, 0, "o.tif", false, true, false, "", 0, 5, 1},
      {"jpeg", 5, 0, "o.jpg", false, false, false, "o0002.jpg", 1, 4, 1},
      {"gate", 9, 0, "o.png", false, false, true, "", 0, 2, 1},
      {"unwritable", 6, 0, "o.png", false, false, false, "o0004.png", 1, 5, 1},
      {"out of memory", 8, 5, "o.png", false, true, false, "", -1, 4, 1},
      {"out of memory in tiff", 6, 3, "o.tif", true, false, false, "", -1, 1, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string input = folder.at(std::string(c.name) + ".pdf");
    writeFile(input, buildDocument(c.pages, c.hugePage));
    const RunResult one = convert(c, input, 1);
    const RunResult three = convert(c, input, 3);
    EXPECT_EQ(one.exitCode, c.exitCode);
    EXPECT_EQ(one.files.size(), c.filesWritten);
    EXPECT_NE(one.out, "");
    EXPECT_EQ(countOf(one.out, "Can't find 'NoSuchMincho' font."), c.notices);
    EXPECT_EQ(three.exitCode, one.exitCode);
    EXPECT_EQ(three.out, one.out);
    EXPECT_EQ(three.err, one.err);
    ASSERT_EQ(three.files.size(), one.files.size());
    for (const auto& [name, bytes] : one.files) {
      SCOPED_TRACE(name);
      ASSERT_TRUE(three.files.count(name));
      EXPECT_GT(bytes.size(), 0u);
      EXPECT_TRUE(three.files.at(name) == bytes);
    }
  }
}

}  // namespace
