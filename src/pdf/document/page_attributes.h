// PageAttributes: the attributes a page inherits through the page tree: the
// five page boxes, the rotation, the resources and a few entries kept as
// they are. Built from the parent node's attributes (or the defaults at the
// root) and one node dictionary.
//
// A missing or malformed box keeps the inherited (or default US Letter)
// box; boxes other than the MediaBox are clipped to the MediaBox; rotation
// is brought into 0..359 (not rounded to a multiple of 90).
#pragma once

#include <cstdint>

#include "pdf/object/pdf_object.h"

class PdfDict;

// A page box in default user space: x1 <= x2, y1 <= y2.
struct PdfRect {
  double x1 = 0, y1 = 0, x2 = 0, y2 = 0;

  double width() const { return x2 - x1; }
  double height() const { return y2 - y1; }
  bool operator==(const PdfRect&) const = default;
};

class PageAttributes {
public:
  // parent may be null (the root of the tree).
  PageAttributes(const PageAttributes* parent, const PdfDict& dict);

  const PdfRect& mediaBox() const { return mediaBox_; }
  const PdfRect& cropBox() const { return cropBox_; }
  const PdfRect& bleedBox() const { return bleedBox_; }
  const PdfRect& trimBox() const { return trimBox_; }
  const PdfRect& artBox() const { return artBox_; }
  // Whether this node or an ancestor has a valid "CropBox" of its own.
  bool hasCropBox() const { return hasCropBox_; }
  // Degrees, 0 <= rotation < 360.
  int32_t rotation() const { return rotation_; }
  // A Dictionary or Null.
  const PdfObject& resources() const { return resources_; }
  PdfDict* resourcesDict() const { return resources_.isDict() ? resources_.getDict() : nullptr; }

  const PdfObject& lastModified() const { return lastModified_; }
  const PdfObject& boxColorInfo() const { return boxColorInfo_; }
  const PdfObject& group() const { return group_; }
  const PdfObject& metadata() const { return metadata_; }
  const PdfObject& pieceInfo() const { return pieceInfo_; }
  const PdfObject& separationInfo() const { return separationInfo_; }

private:
  PdfRect mediaBox_{0, 0, 612, 792};
  PdfRect cropBox_;
  PdfRect bleedBox_;
  PdfRect trimBox_;
  PdfRect artBox_;
  bool hasCropBox_ = false;
  int32_t rotation_ = 0;
  PdfObject lastModified_;
  PdfObject boxColorInfo_;
  PdfObject group_;
  PdfObject metadata_;
  PdfObject pieceInfo_;
  PdfObject separationInfo_;
  PdfObject resources_ = PdfObject::makeNull();
};
