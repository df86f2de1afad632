// PdfPage: one page of the document: its number, its inherited attributes
// (boxes, rotation, resources) and the unresolved "Contents" and "Annots"
// entries of its dictionary. Owned by the PdfCatalog.
//
// A page whose "Contents" or "Annots" is neither a reference, an array nor
// null is not ok (the catalog then fails to open); such an entry is set to
// Null.
#pragma once

#include <cstdint>
#include <memory>

#include "pdf/document/page_attributes.h"
#include "pdf/object/pdf_object.h"

class OutputDevice;
class PdfCatalog;
class PdfDict;
class XrefTable;

class PdfPage {
public:
  // table is borrowed and must outlive the page.
  PdfPage(XrefTable* table, int32_t number, const PdfDict& pageDict,
          std::unique_ptr<PageAttributes> attributes);
  ~PdfPage();
  PdfPage(const PdfPage&) = delete;
  PdfPage& operator=(const PdfPage&) = delete;

  bool isOk() const { return ok_; }
  // 1-based.
  int32_t number() const { return number_; }
  XrefTable* xrefTable() const { return table_; }

  const PageAttributes& attributes() const { return *attributes_; }
  const PdfRect& pageMediaBox() const { return attributes_->mediaBox(); }
  const PdfRect& pageCropBox() const { return attributes_->cropBox(); }
  const PdfRect& pageBleedBox() const { return attributes_->bleedBox(); }
  const PdfRect& pageTrimBox() const { return attributes_->trimBox(); }
  const PdfRect& pageArtBox() const { return attributes_->artBox(); }
  bool hasCropBox() const { return attributes_->hasCropBox(); }
  int32_t rotation() const { return attributes_->rotation(); }
  // A Dictionary or Null.
  const PdfObject& resources() const { return attributes_->resources(); }
  PdfDict* resourcesDict() const { return attributes_->resourcesDict(); }

  // As stored in the page dictionary: a Reference, an Array or Null.
  const PdfObject& contents() const { return contents_; }
  const PdfObject& annots() const { return annots_; }

  // Renders the page into device at hResolution x vResolution dots per
  // inch, turned by rotate degrees on top of the page's own rotation. The
  // drawing box is the MediaBox when useMediaBox is set, else the CropBox.
  void render(OutputDevice* device, double hResolution, double vResolution, int32_t rotate,
              bool useMediaBox, bool crop, bool printing, PdfCatalog* catalog);

private:
  XrefTable* table_;
  int32_t number_;
  std::unique_ptr<PageAttributes> attributes_;
  PdfObject annots_;
  PdfObject contents_;
  bool ok_ = true;
};
