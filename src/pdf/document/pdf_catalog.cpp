#include "pdf/document/pdf_catalog.h"

#include "pdf/content/document_font_cache.h"
#include <algorithm>
#include <utility>

#include "pdf/content/optional_content.h"
#include "pdf/document/page_attributes.h"
#include "pdf/document/pdf_page.h"
#include "pdf/object/pdf_array.h"
#include "pdf/object/pdf_dict.h"
#include "pdf/xref/xref_table.h"
#include "util/limits.h"

struct PdfCatalog::Walk {
  // One mark per object number of the table: set when a node or page
  // reached by that reference has been entered.
  std::vector<uint8_t> visited;
  bool fallbackUsed = false;

  bool inTable(const PdfObject& obj) const {
    return obj.isRef() && obj.getRefNum() >= 0 &&
           static_cast<size_t>(obj.getRefNum()) < visited.size();
  }
};

namespace {

// "Count" of a node as a page-vector size hint: any number, truncated;
// negative, huge or missing values only change how much is reserved.
bool readCount(const PdfDict& node, double* count) {
  if (node.findNum("Count", count)) return true;
  PdfObject parent = node.find("Parent");
  return parent.isDict() && parent.getDict()->findNum("Count", count);
}

// A kid of a tree node that is a page: typed so, or a leaf (no "Kids")
// that does not claim to be a node, whatever its "Type" says.
bool isPageKid(const PdfDict& kid) {
  return kid.hasType("Page") || (!kid.hasType("Pages") && !kid.find("Kids").isArray());
}

}  // namespace

PdfCatalog::PdfCatalog(XrefTable* table, PageSearch search)
    : table_(table), fontCache_(std::make_unique<DocumentFontCache>()) {
  ObjectRef root = table->catalogRef();
  PdfObject catalog = table->fetch(root.num, root.gen);
  bool walked = catalog.isDict() && walkTree(*catalog.getDict());
  if (search == PageSearch::TreeThenObjects && pages_.empty()) {
    const std::vector<ObjectRef> objects = table->objectsInFileOrder();
    if (!catalog.isDict() || !catalog.getDict()->find("Pages").isDict()) {
      // A catalog without a tree keeps its other entries unless another
      // one is found.
      PdfObject found = findCatalogObject(objects);
      if (found.isDict()) {
        catalog = found;
        walked = walkTree(*catalog.getDict());
      }
    }
    if (pages_.empty()) findPageObjects(objects);
  }
  if (!walked && pages_.empty()) return;
  if (catalog.isDict()) readEntries(*catalog.getDict());
  ok_ = true;
}

bool PdfCatalog::walkTree(const PdfDict& catDict) {
  PdfObject pagesNode = catDict.find("Pages");
  if (!pagesNode.isDict()) return false;

  double count;
  if (!readCount(*pagesNode.getDict(), &count)) return false;
  // Only a reservation: the walk grows the vectors as it finds pages.
  if (count > 0) {
    size_t reserve = count < double(limits::kMaxReservedPages) ? size_t(count)
                                                                : size_t(limits::kMaxReservedPages);
    pages_.reserve(reserve);
    pageRefs_.reserve(reserve);
  }

  Walk walk;
  walk.visited.assign(static_cast<size_t>(std::max(table_->size(), 0)), 0);
  const PdfObject& pagesRef = catDict.findRaw("Pages");
  if (walk.inTable(pagesRef)) walk.visited[static_cast<size_t>(pagesRef.getRefNum())] = 1;
  if (walkNode(walk, *pagesNode.getDict(), nullptr, 0)) return true;
  pages_.clear();
  pageRefs_.clear();
  return false;
}

void PdfCatalog::readEntries(const PdfDict& catDict) {
  dests_ = catDict.find("Dests");
  PdfObject names = catDict.find("Names");
  nameDests_ = names.isDict() ? names.getDict()->find("Dests") : PdfObject::makeNull();
  PdfObject uri = catDict.find("URI");
  if (uri.isDict()) {
    PdfObject base = uri.getDict()->find("Base");
    if (base.isString()) {
      baseUri_ = base.getString();
      hasBaseUri_ = true;
    }
  }
  metadata_ = catDict.find("Metadata");
  structTreeRoot_ = catDict.find("StructTreeRoot");
  outlines_ = catDict.find("Outlines");
  acroForm_ = catDict.find("AcroForm");
  optionalContent_ = OptionalContent::parse(table_, catDict.find("OCProperties"));
}

PdfCatalog::~PdfCatalog() = default;

bool PdfCatalog::walkNode(Walk& walk, const PdfDict& node, const PageAttributes* parentAttrs,
                          int depth) {
  PageAttributes attrs(parentAttrs, node);

  PdfObject kids = node.find("Kids");
  if (!kids.isArray()) {
    // A node without "Kids" stands for its parent's children (a catalog
    // whose "Pages" names a page or an inner node). Clearing the marks lets
    // the node's siblings, and the node, be entered from here, so it is
    // allowed once per walk: a second time would start the same loop again.
    // With no "Kids" here or at the parent, the walk fails.
    PdfObject parent = node.find("Parent");
    kids = parent.isDict() ? parent.getDict()->find("Kids") : PdfObject::makeNull();
    if (!kids.isArray()) return false;
    // Bound: a second node that needs the fallback is entered as empty.
    if (walk.fallbackUsed) return true;
    walk.fallbackUsed = true;
    const PdfArray& list = *kids.getArray();
    for (int32_t i = 0; i < list.size(); ++i) {
      const PdfObject& entry = list.atRaw(i);
      if (walk.inTable(entry)) walk.visited[static_cast<size_t>(entry.getRefNum())] = 0;
    }
  }

  const PdfArray& list = *kids.getArray();
  for (int32_t i = 0; i < list.size(); ++i) {
    const PdfObject& entry = list.atRaw(i);
    if (walk.inTable(entry)) {
      uint8_t& mark = walk.visited[static_cast<size_t>(entry.getRefNum())];
      if (mark) continue;  // already entered: a loop or a repeated kid
      mark = 1;
    }
    PdfObject child = list.at(i);
    if (!child.isDict()) continue;
    const PdfDict& childDict = *child.getDict();
    if (isPageKid(childDict)) {
      if (!addPage(childDict, &attrs, entry.isRef() ? entry.getRef() : ObjectRef{-1, -1})) return false;
    } else if (depth + 1 < limits::kMaxPageTreeDepth) {
      if (!walkNode(walk, childDict, &attrs, depth + 1)) return false;
    }
  }
  return true;
}

bool PdfCatalog::addPage(const PdfDict& pageDict, const PageAttributes* parentAttrs, ObjectRef ref) {
  auto page = std::make_unique<PdfPage>(table_, pageCount() + 1, pageDict,
                                        std::make_unique<PageAttributes>(parentAttrs, pageDict));
  if (!page->isOk()) return false;
  pages_.push_back(std::move(page));
  pageRefs_.push_back(ref);
  return true;
}

PdfPage* PdfCatalog::page(int32_t n) const {
  return n >= 1 && n <= pageCount() ? pages_[static_cast<size_t>(n - 1)].get() : nullptr;
}

ObjectRef PdfCatalog::pageRef(int32_t n) const {
  return n >= 1 && n <= pageCount() ? pageRefs_[static_cast<size_t>(n - 1)] : ObjectRef{-1, -1};
}
