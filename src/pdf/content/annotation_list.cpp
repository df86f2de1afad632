#include "pdf/content/annotation_list.h"

#include "pdf/object/pdf_array.h"
#include "pdf/object/pdf_dict.h"
#include "pdf/object/pdf_object.h"
#include "util/limits.h"

AnnotationList::AnnotationList(ObjectResolver* doc, const PdfObject& /*acroForm*/, const PdfObject& annots) {
  if (!annots.isArray()) return;
  const PdfArray& array = *annots.getArray();
  const int32_t n = array.size() < limits::kMaxPageAnnotations ? array.size() : limits::kMaxPageAnnotations;
  for (int32_t i = 0; i < n; ++i) {
    const PdfObject& raw = array.atRaw(i);
    PdfObject entry = array.at(i);
    if (!entry.isDict()) continue;
    auto annot = raw.isRef() ? std::make_unique<Annotation>(doc, *entry.getDict(), raw.getRefNum(), raw.getRefGen())
                             : std::make_unique<Annotation>(doc, *entry.getDict(), -1, -1);
    if (annot->isOk()) annots_.push_back(std::move(annot));
  }
}
