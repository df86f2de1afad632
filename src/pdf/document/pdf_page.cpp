/*
 * Builds a page from its dictionary, keeping its inherited attributes and its "Contents" and
 * "Annots" entries unresolved. The page is marked not ok when either entry is not a reference,
 * array or null.
 */
#include "pdf/document/pdf_page.h"

#include <utility>

#include "pdf/object/pdf_dict.h"

namespace {

bool isContentKind(const PdfObject& obj) { return obj.isRef() || obj.isArray() || obj.isNull(); }

}  // namespace

PdfPage::PdfPage(XrefTable* table, int32_t number, const PdfDict& pageDict,
                 std::unique_ptr<PageAttributes> attributes)
    : table_(table), number_(number), attributes_(std::move(attributes)) {
  annots_ = pageDict.findRaw("Annots");
  contents_ = pageDict.findRaw("Contents");
  // A bad "Annots" also clears "Contents" and returns before "Contents" is checked.
  if (!isContentKind(annots_)) {
    annots_ = PdfObject::makeNull();
    contents_ = PdfObject::makeNull();
    ok_ = false;
    return;
  }
  if (!isContentKind(contents_)) {
    contents_ = PdfObject::makeNull();
    ok_ = false;
  }
}

PdfPage::~PdfPage() = default;
