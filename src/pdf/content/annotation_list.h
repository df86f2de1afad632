// AnnotationList: the annotations of one page, read from its "Annots"
// array, in array order.
//
// Owns its Annotation objects; lives while one page is drawn. A non-array
// "Annots" gives an empty list; entries that are not dictionaries and
// annotations without a valid "Rect" are skipped. At most
// limits::kMaxPageAnnotations entries are read.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "pdf/content/annotation.h"

class ObjectResolver;
class PdfObject;

class AnnotationList {
public:
  // annots: the page's "Annots" entry, resolved. acroForm: the catalog's
  // "AcroForm" entry, resolved (may be Null); kept for regeneration of
  // widget appearances.
  AnnotationList(ObjectResolver* doc, const PdfObject& acroForm, const PdfObject& annots);

  int32_t count() const { return static_cast<int32_t>(annots_.size()); }
  Annotation* at(int32_t i) { return annots_[static_cast<size_t>(i)].get(); }
  const Annotation* at(int32_t i) const { return annots_[static_cast<size_t>(i)].get(); }

private:
  std::vector<std::unique_ptr<Annotation>> annots_;
};
