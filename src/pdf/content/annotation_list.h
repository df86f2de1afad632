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
class PdfDict;
class PdfObject;

class AnnotationList {
public:
  // annots: the page's "Annots" entry, resolved. acroForm: the catalog's
  // "AcroForm" entry, resolved (may be Null); kept for regeneration of
  // widget appearances.
  AnnotationList(ObjectResolver* doc, const PdfObject& acroForm, const PdfObject& annots);

  // Walks the AcroForm's "Fields" tree and gives every widget annotation of
  // this list a newly built appearance (Annotation::buildWidgetAppearance).
  // At most limits::kMaxFieldTreeDepth levels and limits::kMaxFormFieldNodes
  // nodes are visited, so cyclic or huge trees end.
  void regenerateWidgetAppearances(const PdfDict& acroForm);

  int32_t count() const { return static_cast<int32_t>(annots_.size()); }
  Annotation* at(int32_t i) { return annots_[static_cast<size_t>(i)].get(); }
  const Annotation* at(int32_t i) const { return annots_[static_cast<size_t>(i)].get(); }

private:
  struct FieldWalk;
  void visitField(FieldWalk* walk, const PdfDict& node, const PdfObject& ref, const PdfDict* parent, int32_t depth);

  std::vector<std::unique_ptr<Annotation>> annots_;
};
