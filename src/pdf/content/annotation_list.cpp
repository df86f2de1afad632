/*
 * Collects a page's annotations and, on request, rebuilds the appearances of its form widgets. The
 * constructor resolves each "Annots" entry and keeps the reference it was reached through.
 * regenerateWidgetAppearances indexes the list by those references. visitField then walks the
 * "Fields" tree depth first, and at each terminal node reached through a reference it rebuilds the
 * matching widget. One FieldWalk carries the index, the references on the current path and a node
 * budget through the whole walk.
 */
#include "pdf/content/annotation_list.h"

#include <map>
#include <set>
#include <utility>

#include "pdf/object/pdf_array.h"
#include "pdf/object/pdf_dict.h"
#include "pdf/object/pdf_object.h"
#include "util/limits.h"

AnnotationList::AnnotationList(ObjectResolver* doc, const PdfObject& /*acroForm*/, const PdfObject& annots) {
  if (!annots.isArray()) return;
  const PdfArray& array = *annots.getArray();
  const int32_t n = array.size() < limits::kMaxPageAnnotations ? array.size() : limits::kMaxPageAnnotations;
  for (int32_t i = 0; i < n; ++i) {
    // The raw entry keeps the reference number and generation that at(i) resolves away.
    const PdfObject& raw = array.atRaw(i);
    PdfObject entry = array.at(i);
    if (!entry.isDict()) continue;
    auto annot = raw.isRef() ? std::make_unique<Annotation>(doc, *entry.getDict(), raw.getRefNum(), raw.getRefGen())
                             : std::make_unique<Annotation>(doc, *entry.getDict(), -1, -1);
    if (annot->isOk()) annots_.push_back(std::move(annot));
  }
}

struct AnnotationList::FieldWalk {
  const PdfDict& form;
  std::map<std::pair<int32_t, int32_t>, Annotation*> byRef;
  std::set<std::pair<int32_t, int32_t>> onPath;  // nodes being visited, by reference
  int64_t budget = limits::kMaxFormFieldNodes;
};

void AnnotationList::regenerateWidgetAppearances(const PdfDict& acroForm) {
  PdfObject fields = acroForm.find("Fields");
  if (!fields.isArray()) return;
  FieldWalk walk{acroForm, {}, {}};
  for (auto& annot : annots_) {
    // Annotations stored directly (-1) never match a field; when two entries share a reference,
    // emplace keeps the first.
    if (annot->refNum() >= 0) walk.byRef.emplace(std::make_pair(annot->refNum(), annot->refGen()), annot.get());
  }
  const PdfArray& array = *fields.getArray();
  for (int32_t i = 0; i < array.size() && walk.budget > 0; ++i) {
    PdfObject node = array.at(i);
    if (node.isDict()) visitField(&walk, *node.getDict(), array.atRaw(i), nullptr, 0);
  }
}

void AnnotationList::visitField(FieldWalk* walk, const PdfDict& node, const PdfObject& ref, const PdfDict* parent,
                                int32_t depth) {
  // Every call spends one unit, even one that then stops at the depth limit. The budget never
  // recovers, so the walk ends after at most limits::kMaxFormFieldNodes calls.
  if (--walk->budget < 0 || depth >= limits::kMaxFieldTreeDepth) return;
  PdfObject kids = node.find("Kids");
  if (kids.isArray()) {
    // A node met again below itself is a cycle and is not entered.
    const std::pair<int32_t, int32_t> key = ref.isRef() ? std::make_pair(ref.getRefNum(), ref.getRefGen())
                                                        : std::make_pair(-1, -1);
    // Direct nodes are not tracked on the path; only references can be recognized as cycles.
    if (ref.isRef() && !walk->onPath.insert(key).second) return;
    const PdfArray& array = *kids.getArray();
    for (int32_t i = 0; i < array.size() && walk->budget > 0; ++i) {
      const PdfObject& raw = array.atRaw(i);
      if (raw.isRef() && walk->onPath.count({raw.getRefNum(), raw.getRefGen()})) continue;
      PdfObject kid = array.at(i);
      if (kid.isDict()) visitField(walk, *kid.getDict(), raw, &node, depth + 1);
    }
    // Leaving the path lets a node reached through two different parents be visited twice, within
    // the budget.
    if (ref.isRef()) walk->onPath.erase(key);
    return;
  }
  // A terminal node: the widget annotation of this page found through the
  // same reference (a direct node matches none).
  if (!ref.isRef()) return;
  auto it = walk->byRef.find({ref.getRefNum(), ref.getRefGen()});
  if (it == walk->byRef.end()) return;
  // A terminal node at top level or with its own "Parent" is its own field. Otherwise the
  // enclosing node is taken as the field and this node only as the widget.
  const bool ownField = !parent || !node.find("Parent").isNull();
  it->second->buildWidgetAppearance(ownField ? node : *parent, node, walk->form);
}
