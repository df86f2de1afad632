// PdfDocument: an open PDF file: its header, cross-reference table,
// authorisation (for an encrypted file), catalog and pages; and rendering
// one page into an output device.
//
// The constructor does all the work; isValid() and openError() tell the
// outcome. Any byte sequence is accepted: junk before "%PDF-" is skipped
// (every file offset then counts from the header), a missing header is
// tolerated, a damaged table is rebuilt, and a catalog or page tree that
// leads to no page is made up for by searching the file's objects (see
// PdfCatalog). A document may open with no page. Nothing is printed.
//
// Ownership: the document owns its file, source, table and catalog (which
// owns the pages). Passwords are only handed to the security handler; the
// document keeps no copy.
#pragma once

#include <cstdint>
#include <cstdio>
#include <memory>

#include "util/byte_string.h"

class ByteSource;
class OutputDevice;
class PdfCatalog;
class PdfPage;
class XrefTable;

class PdfDocument {
public:
  // Open error codes.
  static constexpr int kErrorNone = 0;
  static constexpr int kErrorOpenFile = 1;   // the file could not be opened
  static constexpr int kErrorBadCatalog = 2; // the catalog or page tree is unusable
  static constexpr int kErrorDamaged = 3;    // damaged beyond reconstruction
  static constexpr int kErrorEncrypted = 4;  // encrypted and not authorised

  // Opens fileName (tried as given, then lower-cased, then upper-cased).
  // Either password may be null.
  PdfDocument(ByteString fileName, const ByteString* ownerPassword,
              const ByteString* userPassword);
  // Opens a copy of n bytes held in memory (tests, fuzzing).
  PdfDocument(const void* bytes, size_t n, const ByteString* ownerPassword,
              const ByteString* userPassword);
  ~PdfDocument();
  PdfDocument(const PdfDocument&) = delete;
  PdfDocument& operator=(const PdfDocument&) = delete;

  bool isValid() const { return ok_; }
  int openError() const { return error_; }
  const ByteString& fileName() const { return fileName_; }
  // The number after "%PDF-", 0 when there is none.
  double pdfVersion() const { return version_; }
  // Offset of "%PDF-" in the file (0 when there is none).
  int64_t headerOffset() const { return headerOffset_; }

  int32_t pageCount() const;
  // Page n, 1 <= n <= pageCount(); null outside (or when not valid).
  PdfPage* page(int32_t n) const;
  PdfCatalog* catalog() const { return catalog_.get(); }
  XrefTable* xrefTable() const { return xref_.get(); }
  bool isEncrypted() const;

  // Renders page pageNumber (1-based, in range) into device; see
  // PdfPage::render.
  void renderPage(OutputDevice* device, int32_t pageNumber, double hResolution,
                  double vResolution, int32_t rotate, bool useMediaBox, bool crop, bool printing);

private:
  void open(const ByteString* ownerPassword, const ByteString* userPassword);
  void findHeader();

  ByteString fileName_;
  FILE* file_ = nullptr;
  std::unique_ptr<ByteSource> source_;
  double version_ = 0;
  int64_t headerOffset_ = 0;
  std::unique_ptr<XrefTable> xref_;
  std::unique_ptr<PdfCatalog> catalog_;
  bool ok_ = false;
  int error_ = kErrorNone;
};
