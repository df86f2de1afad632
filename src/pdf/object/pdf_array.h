// PdfArray: a growable, reference-counted vector of PdfObject elements.
//
// Shared between PdfObjects of kind Array (see ref_counted.h); the array owns
// its elements. It is bound to an ObjectResolver (borrowed, may be null) that
// at() uses to resolve Reference elements. Any index outside 0..size()-1
// yields Null; nothing here throws except GMemException.
#pragma once

#include <cstdint>

#include "pdf/object/checked_allocator.h"
#include "pdf/object/pdf_object.h"
#include "pdf/object/ref_counted.h"

class ObjectResolver;

class PdfArray final : public RefCounted, public CheckedNew {
public:
  explicit PdfArray(ObjectResolver* resolver = nullptr) : resolver_(resolver) {}

  ObjectResolver* resolver() const { return resolver_; }
  void setResolver(ObjectResolver* resolver) { resolver_ = resolver; }

  int32_t size() const { return static_cast<int32_t>(items_.size()); }
  // Takes over obj. Capacity starts at 8 and doubles.
  void append(PdfObject obj);
  // Element i with a Reference resolved through the array's resolver.
  PdfObject at(int32_t i) const;
  // Element i as stored (borrowed; copy it to keep it).
  const PdfObject& atRaw(int32_t i) const {
    return i >= 0 && i < size() ? items_[static_cast<size_t>(i)] : PdfObject::null();
  }

  // Element i resolved, as a number: true and *out set when it is an
  // Integer or Real.
  bool getNum(int32_t i, double* out) const;

private:
  ObjectResolver* resolver_;
  CheckedVector<PdfObject> items_;
};
