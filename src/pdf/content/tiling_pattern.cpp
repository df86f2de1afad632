/*
 * Reads a tiling pattern's stream dictionary, keeps defaults for absent entries, and keeps the
 * stream itself as the content to run for each cell.
 */
#include "pdf/content/tiling_pattern.h"

#include "pdf/content/shading.h"
#include "pdf/object/pdf_dict.h"

std::unique_ptr<PdfPattern> TilingPattern::parse(const PdfObject& stream) {
  const PdfDict* dict = stream.getStreamDict();
  if (!dict) return nullptr;
  auto p = std::make_unique<TilingPattern>();
  PdfObject v = dict->find("PaintType");
  // PaintType is kept only when it is 1 or 2, while TilingType takes any integer.
  if (v.isInt() && (v.getInt() == 1 || v.getInt() == 2)) p->paintType_ = v.getInt();
  v = dict->find("TilingType");
  if (v.isInt()) p->tilingType_ = v.getInt();
  readNumberArray(*dict, "BBox", p->box_, 4);
  double step;
  if (dict->findNum("XStep", &step)) p->xStep_ = step;
  if (dict->findNum("YStep", &step)) p->yStep_ = step;
  v = dict->find("Resources");
  if (v.isDict()) p->resources_ = v;
  readNumberArray(*dict, "Matrix", p->matrix_, 6);
  p->content_ = stream;
  return p;
}
