/*
 * Appends to a reference-counted array and reads from it, resolving Reference elements through the
 * array's resolver only on read.
 */
#include "pdf/object/pdf_array.h"

#include <utility>

void PdfArray::append(PdfObject obj) {
  if (items_.size() == items_.capacity()) items_.reserve(items_.empty() ? 8 : items_.size() * 2);
  items_.push_back(std::move(obj));
}

PdfObject PdfArray::at(int32_t i) const { return atRaw(i).resolve(resolver_); }

// A stored number skips the resolver, and only a Reference is resolved, so any other stored kind
// fails at once.
bool PdfArray::getNum(int32_t i, double* out) const {
  const PdfObject& raw = atRaw(i);
  if (raw.isNum()) {
    *out = raw.getNum();
    return true;
  }
  if (!raw.isRef()) return false;
  PdfObject obj = raw.resolve(resolver_);
  if (!obj.isNum()) return false;
  *out = obj.getNum();
  return true;
}
