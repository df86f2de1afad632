// Small PDF files for the conversion-run tests: one page per entry, each
// with its own MediaBox, optional CropBox and Rotate, and content stream;
// the cross-reference offsets are computed by TestPdfWriter.
#pragma once

#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <vector>

#include "../pdf/xref/test_pdf_writer.h"
#include "image/image_test_support.h"

struct TestPage {
  std::string mediaBox = "0 0 612 792";
  std::string cropBox;  // none when empty
  int rotate = 0;
  std::string content;
};

inline std::string buildTestPdf(const std::vector<TestPage>& pages) {
  TestPdfWriter w;
  std::string kids;
  for (size_t i = 0; i < pages.size(); ++i) kids += std::to_string(3 + 2 * i) + " 0 R ";
  w.object(1, "<< /Type /Catalog /Pages 2 0 R >>");
  w.object(2, "<< /Type /Pages /Kids [" + kids + "] /Count " + std::to_string(pages.size()) + " >>");
  for (size_t i = 0; i < pages.size(); ++i) {
    const TestPage& p = pages[i];
    const int num = static_cast<int>(3 + 2 * i);
    std::string dict = "<< /Type /Page /Parent 2 0 R /MediaBox [" + p.mediaBox + "]";
    if (!p.cropBox.empty()) dict += " /CropBox [" + p.cropBox + "]";
    if (p.rotate) dict += " /Rotate " + std::to_string(p.rotate);
    dict += " /Contents " + std::to_string(num + 1) + " 0 R >>";
    w.object(num, dict);
    w.stream(num + 1, p.content);
  }
  const size_t xref = w.classicXrefAll("<< /Size " + std::to_string(3 + 2 * pages.size()) +
                                       " /Root 1 0 R >>");
  w.startxref(xref);
  return w.bytes();
}

// n US Letter pages, each with a black square in its lower left corner.
inline std::vector<TestPage> letterPages(int n) {
  std::vector<TestPage> pages(static_cast<size_t>(n));
  for (TestPage& p : pages) p.content = "0 g 0 0 72 72 re f";
  return pages;
}

inline void writeFile(const std::string& path, const std::string& bytes) {
  std::ofstream out(path, std::ios::binary);
  out << bytes;
}

// Fixture of the run tests: a scratch folder to write test PDFs into.
class PdfFolderTest : public ::testing::Test {
protected:
  // Writes the pages as file name in the folder; returns its path.
  std::string pdf(const std::string& name, const std::vector<TestPage>& pages) {
    const std::string path = folder.at(name);
    writeFile(path, buildTestPdf(pages));
    return path;
  }

  ScratchFolder folder;
};
