#include "pdf/document/pdf_document.h"

#include <string_view>
#include <sys/stat.h>
#include <utility>

#include "config/global_settings.h"
#include "filters/file_source.h"
#include "filters/memory_source.h"
#include "pdf/document/pdf_catalog.h"
#include "pdf/document/pdf_page.h"
#include "pdf/document/rendering_page.h"
#include "pdf/object/pdf_dict.h"
#include "pdf/xref/encryption_handler.h"
#include "pdf/xref/xref_table.h"
#include "util/gmem.h"

namespace {

// The header must start within the first kHeaderWindow - 5 bytes.
constexpr int32_t kHeaderWindow = 1024;
constexpr std::string_view kHeaderMark = "%PDF-";

// The version text after "%PDF-" as a number ("1.7" -> 1.7); 0 when it does
// not start with digits. Locale-free.
double parseVersion(const char* s, const char* end) {
  double value = 0;
  bool any = false;
  for (; s < end && *s >= '0' && *s <= '9'; ++s, any = true) value = value * 10 + (*s - '0');
  if (s < end && *s == '.') {
    double scale = 0.1;
    for (++s; s < end && *s >= '0' && *s <= '9'; ++s, scale *= 0.1, any = true) {
      value += (*s - '0') * scale;
    }
  }
  return any ? value : 0;
}

}  // namespace

PdfDocument::PdfDocument(ByteString fileName, const ByteString* ownerPassword,
                         const ByteString* userPassword)
    : fileName_(std::move(fileName)) {
  file_ = std::fopen(fileName_.chars(), "rb");
  if (!file_) {
    ByteString lower(fileName_);
    file_ = std::fopen(lower.toLowerCase().chars(), "rb");
  }
  if (!file_) {
    ByteString upper(fileName_);
    file_ = std::fopen(upper.toUpperCase().chars(), "rb");
  }
  if (!file_) {
    error_ = kErrorOpenFile;
    return;
  }
  // The document is the file's bytes as they are now: a device or pipe
  // (/dev/zero) has no size and reads as empty rather than without end.
  struct stat st;
  const bool regular = fstat(fileno(file_), &st) == 0 && S_ISREG(st.st_mode);
  source_ = std::make_unique<FileSource>(file_, 0, true, regular ? int64_t(st.st_size) : 0,
                                         PdfObject::makeNull());
  open(ownerPassword, userPassword);
}

PdfDocument::PdfDocument(const void* bytes, size_t n, const ByteString* ownerPassword,
                         const ByteString* userPassword) {
  source_ = MemorySource::copyOf(bytes, int64_t(n));
  open(ownerPassword, userPassword);
}

PdfDocument::~PdfDocument() {
  catalog_.reset();
  xref_.reset();
  source_.reset();
  if (file_) std::fclose(file_);
}

void PdfDocument::findHeader() {
  char buf[kHeaderWindow];
  source_->restart();
  int32_t n = source_->readBytes(reinterpret_cast<uint8_t*>(buf), kHeaderWindow);
  source_->finish();
  size_t at = std::string_view(buf, size_t(n)).find(kHeaderMark);
  if (at == std::string_view::npos || at >= kHeaderWindow - kHeaderMark.size()) return;
  headerOffset_ = int64_t(at);
  source_->shiftStart(headerOffset_);
  const char* v = buf + at + kHeaderMark.size();
  const char* end = v;
  while (end < buf + n && *end != ' ' && *end != '\t' && *end != '\n' && *end != '\r') ++end;
  version_ = parseVersion(v, end);
}

void PdfDocument::open(const ByteString* ownerPassword, const ByteString* userPassword) {
  findHeader();

  // Running out of memory while reading a hostile file ends the open with
  // the error of the stage it happened in, never the process.
  try {
    xref_ = std::make_unique<XrefTable>(source_.get());
  } catch (const GMemException&) {
    xref_.reset();
  }
  if (!xref_ || !xref_->isValid()) {
    error_ = kErrorDamaged;
    return;
  }

  try {
    PdfDict* trailer = xref_->trailerDict();
    PdfObject encrypt = trailer ? trailer->find("Encrypt") : PdfObject::makeNull();
    if (encrypt.isDict()) {
      std::unique_ptr<EncryptionHandler> handler =
          EncryptionHandler::forEncryptDict(*encrypt.getDict(), trailer);
      if (!handler || !handler->unlockWithPasswords(ownerPassword, userPassword)) {
        error_ = kErrorEncrypted;
        return;
      }
      xref_->setDecryption(handler->permissions(), handler->ownerMatched(), handler->fileKey(),
                           handler->keyLength(), handler->cipher(), handler->stringCipher());
    }
  } catch (const GMemException&) {
    error_ = kErrorEncrypted;
    return;
  }

  try {
    if (xref_->wasRebuilt()) {
      catalog_ = std::make_unique<PdfCatalog>(xref_.get(), PageSearch::TreeThenObjects);
    } else {
      catalog_ = std::make_unique<PdfCatalog>(xref_.get(), PageSearch::TreeOnly);
      // A table that reads cleanly may still point at the wrong objects:
      // when its tree gives no page, the file is scanned as for a damaged
      // table before the objects are searched.
      if (catalog_->pageCount() == 0) {
        catalog_.reset();
        xref_->rescan();
        catalog_ = std::make_unique<PdfCatalog>(xref_.get(), PageSearch::TreeThenObjects);
      }
    }
  } catch (const GMemException&) {
    catalog_.reset();
  }
  if (!catalog_ || !catalog_->isValid()) {
    error_ = kErrorBadCatalog;
    return;
  }
  ok_ = true;
}

int32_t PdfDocument::pageCount() const { return catalog_ ? catalog_->pageCount() : 0; }

PdfPage* PdfDocument::page(int32_t n) const { return catalog_ ? catalog_->page(n) : nullptr; }

bool PdfDocument::isEncrypted() const { return xref_ && xref_->isEncrypted(); }

void PdfDocument::renderPage(OutputDevice* device, int32_t pageNumber, double hResolution,
                             double vResolution, int32_t rotate, bool useMediaBox, bool crop,
                             bool printing) {
  GlobalSettings* settings = globalSettings();
  if (settings && settings->printCommands()) std::printf("***** page %d *****\n", pageNumber);
  setRenderingPageNumber(pageNumber);
  PdfPage* p = page(pageNumber);
  if (p) p->render(device, hResolution, vResolution, rotate, useMediaBox, crop, printing, catalog_.get());
}
