#include "pdf/document/page_attributes.h"

#include <algorithm>
#include <utility>

#include "pdf/object/pdf_array.h"
#include "pdf/object/pdf_dict.h"

namespace {

// Reads dict[key] (resolved) into *box when it is an array of exactly four
// numbers; the corners are put in order. Returns false and leaves *box
// alone otherwise.
bool readBox(const PdfDict& dict, const char* key, PdfRect* box) {
  PdfObject obj = dict.find(key);
  if (!obj.isArray() || obj.getArray()->size() != 4) return false;
  double v[4];
  for (int i = 0; i < 4; ++i) {
    if (!obj.getArray()->getNum(i, &v[i])) return false;
  }
  box->x1 = std::min(v[0], v[2]);
  box->x2 = std::max(v[0], v[2]);
  box->y1 = std::min(v[1], v[3]);
  box->y2 = std::max(v[1], v[3]);
  return true;
}

void clipTo(const PdfRect& media, PdfRect* box) {
  box->x1 = std::clamp(box->x1, media.x1, media.x2);
  box->x2 = std::clamp(box->x2, media.x1, media.x2);
  box->y1 = std::clamp(box->y1, media.y1, media.y2);
  box->y2 = std::clamp(box->y2, media.y1, media.y2);
}

}  // namespace

PageAttributes::PageAttributes(const PageAttributes* parent, const PdfDict& dict) {
  if (parent) {
    mediaBox_ = parent->mediaBox_;
    cropBox_ = parent->cropBox_;
    hasCropBox_ = parent->hasCropBox_;
    rotation_ = parent->rotation_;
    resources_ = parent->resources_;
  }
  readBox(dict, "MediaBox", &mediaBox_);
  if (readBox(dict, "CropBox", &cropBox_)) hasCropBox_ = true;
  if (!hasCropBox_) cropBox_ = mediaBox_;

  bleedBox_ = cropBox_;
  trimBox_ = cropBox_;
  artBox_ = cropBox_;
  readBox(dict, "BleedBox", &bleedBox_);
  readBox(dict, "TrimBox", &trimBox_);
  readBox(dict, "ArtBox", &artBox_);
  clipTo(mediaBox_, &cropBox_);
  clipTo(mediaBox_, &bleedBox_);
  clipTo(mediaBox_, &trimBox_);
  clipTo(mediaBox_, &artBox_);

  int32_t rotate;
  if (dict.findInt("Rotate", &rotate)) {
    // The remainder gives the same result as adding or subtracting 360
    // repeatedly, without looping over a huge value.
    rotation_ = rotate % 360;
    if (rotation_ < 0) rotation_ += 360;
  }

  lastModified_ = dict.find("LastModified");
  boxColorInfo_ = dict.find("BoxColorInfo");
  group_ = dict.find("Group");
  metadata_ = dict.find("Metadata");
  pieceInfo_ = dict.find("PieceInfo");
  separationInfo_ = dict.find("SeparationInfo");

  PdfObject resources = dict.find("Resources");
  if (resources.isDict()) resources_ = std::move(resources);
}
