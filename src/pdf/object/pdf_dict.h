// PdfDict: a reference-counted list of (key, value) entries in insertion
// order.
//
// Shared between PdfObjects of kind Dictionary (see ref_counted.h); the
// dictionary owns its keys and values. insert() never checks for an existing
// key, so duplicates are all stored and look-ups return the first match (the
// way files with repeated keys are read). Keys compare as exact bytes. A
// missing key or an index out of range yields Null; nothing here throws
// except GMemException. find() resolves references through the bound
// ObjectResolver (borrowed, may be null); the *Raw operations do not.
#pragma once

#include <cstdint>

#include "pdf/object/checked_allocator.h"
#include "pdf/object/pdf_object.h"
#include "pdf/object/ref_counted.h"

class ObjectResolver;

class PdfDict final : public RefCounted, public CheckedNew {
public:
  explicit PdfDict(ObjectResolver* resolver = nullptr) : resolver_(resolver) {}

  ObjectResolver* resolver() const { return resolver_; }
  void setResolver(ObjectResolver* resolver) { resolver_ = resolver; }

  int32_t size() const { return static_cast<int32_t>(entries_.size()); }
  // Takes over value; the key text is copied (up to its first 0 byte).
  void insert(const char* key, PdfObject value);
  // Takes over both; a key that is not a Name object is dropped with its
  // value.
  void insert(PdfObject key, PdfObject value);

  // The first entry named key, resolved; Null when absent.
  PdfObject find(const char* key) const;
  // The first entry named key as stored (borrowed); Null when absent.
  const PdfObject& findRaw(const char* key) const;
  bool has(const char* key) const { return indexOf(key) >= 0; }
  // The first "Type" entry exists, is a Name and equals type.
  bool hasType(const char* type) const;

  // Typed look-ups (resolved): true and *out set when the entry has the
  // kind; *out untouched otherwise.
  bool findInt(const char* key, int32_t* out) const;
  bool findNum(const char* key, double* out) const;
  bool findBool(const char* key, bool* out) const;

  // Entry i (0 <= i < size()): its key text, its value as stored or resolved.
  const char* keyAt(int32_t i) const;
  const PdfObject& valueAtRaw(int32_t i) const;
  PdfObject valueAt(int32_t i) const;

private:
  struct Entry {
    PdfObject key;  // a Name
    PdfObject value;
  };
  int32_t indexOf(const char* key) const;

  ObjectResolver* resolver_;
  CheckedVector<Entry> entries_;
};
