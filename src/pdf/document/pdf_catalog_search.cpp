// Finding the catalog and the pages among the file's objects, for files
// whose trailer or page tree leads to none.
#include <optional>
#include <unordered_set>
#include <vector>

#include "pdf/document/page_attributes.h"
#include "pdf/document/pdf_catalog.h"
#include "pdf/document/pdf_page.h"
#include "pdf/object/pdf_dict.h"
#include "pdf/xref/xref_table.h"
#include "util/limits.h"

namespace {

// A page dictionary met outside the tree: typed "Page", or a leaf whose
// parent is a page-tree node (its own "Type" missing or wrong).
bool isPageObject(const PdfDict& dict) {
  if (dict.hasType("Page")) return true;
  if (dict.hasType("Pages") || dict.find("Kids").isArray()) return false;
  PdfObject parent = dict.find("Parent");
  return parent.isDict() && parent.getDict()->hasType("Pages");
}

// The attributes page inherits through its "Parent" chain, built from the
// root down; none when the page has no parent. A chain that loops or runs
// deeper than the tree may be is cut there.
std::optional<PageAttributes> inheritedAttributes(const PdfDict& page, ObjectRef ref) {
  std::vector<PdfObject> ancestors;
  std::unordered_set<int32_t> seen{ref.num};
  const PdfDict* node = &page;
  while (int32_t(ancestors.size()) < limits::kMaxPageTreeDepth) {
    const PdfObject& link = node->findRaw("Parent");
    if (link.isRef() && !seen.insert(link.getRefNum()).second) break;
    PdfObject parent = node->find("Parent");
    if (!parent.isDict()) break;
    ancestors.push_back(parent);
    node = parent.getDict();  // kept alive by ancestors
  }
  std::optional<PageAttributes> attrs;
  for (auto it = ancestors.rbegin(); it != ancestors.rend(); ++it) {
    PageAttributes next(attrs ? &*attrs : nullptr, *it->getDict());
    attrs.emplace(next);
  }
  return attrs;
}

}  // namespace

PdfObject PdfCatalog::findCatalogObject(const std::vector<ObjectRef>& objects) {
  // The last one in the file: an update that replaces the catalog appends it.
  for (auto it = objects.rbegin(); it != objects.rend(); ++it) {
    PdfObject obj = table_->fetch(it->num, it->gen);
    if (obj.isDict() && obj.getDict()->hasType("Catalog") && obj.getDict()->find("Pages").isDict()) {
      return obj;
    }
  }
  return PdfObject::makeNull();
}

void PdfCatalog::findPageObjects(const std::vector<ObjectRef>& objects) {
  for (const ObjectRef& ref : objects) {
    PdfObject obj = table_->fetch(ref.num, ref.gen);
    if (!obj.isDict() || !isPageObject(*obj.getDict())) continue;
    const std::optional<PageAttributes> parentAttrs = inheritedAttributes(*obj.getDict(), ref);
    // A page that cannot be drawn is left out; the others stay.
    if (addPage(*obj.getDict(), parentAttrs ? &*parentAttrs : nullptr, ref)) pagesFromObjectSearch_ = true;
  }
}
