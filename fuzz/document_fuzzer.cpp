// Opens arbitrary bytes as a PDF document (with no password, then with an
// owner password) and walks every page's attributes and the start of its
// content, through the cross-reference table, object streams, the security
// handler and the decrypting stage.
#include <cstddef>
#include <cstdint>

#include "pdf/document/pdf_catalog.h"
#include "pdf/document/pdf_document.h"
#include "pdf/document/pdf_page.h"
#include "pdf/object/pdf_dict.h"
#include "pdf/object/pdf_stream.h"
#include "pdf/xref/xref_table.h"

namespace {

// Content bytes read per page: enough to run through a decrypting stage
// and a repaired stream length without decoding whole images.
constexpr int kContentBytes = 4096;

void walk(const PdfDocument& doc) {
  if (!doc.isValid()) return;
  volatile double sink = 0;
  for (int32_t n = 1; n <= doc.pageCount(); ++n) {
    PdfPage* page = doc.page(n);
    const PdfRect& media = page->pageMediaBox();
    const PdfRect& crop = page->pageCropBox();
    sink = sink + media.width() + crop.height() + page->rotation() + page->pageArtBox().x1;
    if (PdfDict* res = page->resourcesDict()) sink = sink + res->find("Font").isDict();
    PdfObject contents = page->contents().resolve(doc.xrefTable());
    if (contents.isStream()) {
      PdfStream* s = contents.getStream();
      s->restart();
      uint8_t buf[kContentBytes];
      sink = sink + s->readBytes(buf, kContentBytes);
      s->finish();
    }
  }
  (void)sink;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  {
    PdfDocument doc(data, size, nullptr, nullptr);
    walk(doc);
    if (doc.openError() != PdfDocument::kErrorEncrypted) return 0;
  }
  ByteString owner("owner"), user("user");
  PdfDocument doc(data, size, &owner, &user);
  walk(doc);
  return 0;
}
