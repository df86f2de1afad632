// page_count: opens PDF files and prints, one line each,
//   <file> TAB <page count or -1> TAB <open error code> TAB <open time in ms>
// Used to check the document layer over a corpus against another program's
// page counts (see corpus_page_counts.sh).
//
//   page_count [-p password] file...
// The password, when given, is tried as the owner and as the user password.
// It is never printed.
#include <chrono>
#include <cstdio>
#include <cstring>

#include "pdf/document/pdf_document.h"

int main(int argc, char** argv) {
  const char* password = nullptr;
  int first = 1;
  if (argc > 2 && std::strcmp(argv[1], "-p") == 0) {
    password = argv[2];
    first = 3;
  }
  if (first >= argc) {
    std::fprintf(stderr, "usage: page_count [-p password] file...\n");
    return 99;
  }
  for (int i = first; i < argc; ++i) {
    ByteString pw(password ? password : "");
    auto t0 = std::chrono::steady_clock::now();
    PdfDocument doc(ByteString(argv[i]), password ? &pw : nullptr, password ? &pw : nullptr);
    double ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count();
    std::printf("%s\t%d\t%d\t%.1f\n", argv[i], doc.isValid() ? doc.pageCount() : -1,
                doc.openError(), ms);
    std::fflush(stdout);
  }
  return 0;
}
