// PdfCatalog: the document catalog and its page tree.
//
// Walks the page tree from the catalog's "Pages" node once, when it is made,
// and owns the pages it finds. A node met twice (by reference) is entered
// only once. A kid that is typed "Page", or that has no "Kids" and is not
// typed "Pages" (a page whose "Type" is missing or wrong), is a page. A node
// without "Kids" falls back to its "Parent"'s "Kids", so a catalog whose
// "Pages" points at a page or an inner node still finds the pages of the
// level above; that fallback is taken at most once per walk, since it
// clears the visited marks of the nodes it lists (a later node that would
// need it counts as empty). Subtrees nested deeper than
// limits::kMaxPageTreeDepth are skipped.
//
// The number of pages is the number found; "Count" only has to be a number
// (it does not bound the walk, and a negative or huge value is harmless).
// A catalog that is not a dictionary, a "Pages" that is not one, a node with
// no usable "Kids", or a page whose "Contents" or "Annots" has the wrong
// kind makes the walk fail.
//
// With PageSearch::TreeThenObjects, a walk that fails or finds no page is
// followed by a search of the file's objects, in file order: for a catalog
// (the last dictionary typed "Catalog" with a "Pages" dictionary) when the
// table's catalog reference gives none, whose tree is walked; then, if there
// is still no page, for the page dictionaries themselves (typed "Page", or
// untyped with a "Parent" typed "Pages" and no "Kids"), each inheriting
// from its "Parent" chain. The catalog is not ok when the walk failed and
// the search found no page.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "pdf/object/object_ref.h"
#include "pdf/object/pdf_object.h"
#include "util/byte_string.h"

class DocumentFontCache;
class OptionalContent;
class PageAttributes;
class PdfDict;
class PdfPage;
class XrefTable;

// How far the catalog looks for pages.
enum class PageSearch { TreeOnly, TreeThenObjects };

class PdfCatalog {
public:
  // table is borrowed and must outlive the catalog.
  explicit PdfCatalog(XrefTable* table, PageSearch search = PageSearch::TreeThenObjects);
  ~PdfCatalog();
  PdfCatalog(const PdfCatalog&) = delete;
  PdfCatalog& operator=(const PdfCatalog&) = delete;

  bool isValid() const { return ok_; }
  int32_t pageCount() const { return static_cast<int32_t>(pages_.size()); }
  // Page n, 1 <= n <= pageCount(); null outside that range.
  PdfPage* page(int32_t n) const;
  // The reference page n was reached through, or (-1, -1) when it was a
  // direct object or n is out of range.
  ObjectRef pageRef(int32_t n) const;

  const PdfObject& dests() const { return dests_; }
  const PdfObject& nameTreeDests() const { return nameDests_; }
  const PdfObject& metadata() const { return metadata_; }
  const PdfObject& structTreeRoot() const { return structTreeRoot_; }
  const PdfObject& outlines() const { return outlines_; }
  const PdfObject& acroForm() const { return acroForm_; }
  // "URI"/"Base" when it is a string, else null.
  const ByteString* baseUri() const { return hasBaseUri_ ? &baseUri_ : nullptr; }
  // The document's fonts, built once and shared by every page.
  DocumentFontCache* fontCache() const { return fontCache_.get(); }
  // The optional-content configuration from "OCProperties"; null when the
  // document has none (all content is then visible).
  const OptionalContent* optionalContent() const { return optionalContent_.get(); }

  // Whether the pages were found by searching the objects rather than by
  // walking the tree.
  bool pagesFromObjectSearch() const { return pagesFromObjectSearch_; }

private:
  struct Walk;
  // Walks the tree of catalog dictionary catalog; false when it fails (the
  // pages found so far are dropped).
  bool walkTree(const PdfDict& catalog);
  // Returns false when the walk fails.
  bool walkNode(Walk& walk, const PdfDict& node, const PageAttributes* parentAttrs, int depth);
  // Adds a page; false when the page is not ok.
  bool addPage(const PdfDict& pageDict, const PageAttributes* parentAttrs, ObjectRef ref);
  // The searches of the objects (pdf_catalog_search.cpp).
  PdfObject findCatalogObject(const std::vector<ObjectRef>& objects);
  void findPageObjects(const std::vector<ObjectRef>& objects);
  // Reads the catalog entries other than the page tree.
  void readEntries(const PdfDict& catalog);

  XrefTable* table_;
  std::unique_ptr<DocumentFontCache> fontCache_;
  std::vector<std::unique_ptr<PdfPage>> pages_;
  std::vector<ObjectRef> pageRefs_;
  bool ok_ = false;
  bool pagesFromObjectSearch_ = false;
  PdfObject dests_;
  PdfObject nameDests_;
  PdfObject metadata_;
  PdfObject structTreeRoot_;
  PdfObject outlines_;
  PdfObject acroForm_;
  ByteString baseUri_;
  bool hasBaseUri_ = false;
  std::unique_ptr<OptionalContent> optionalContent_;
};
