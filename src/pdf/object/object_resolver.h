// ObjectResolver: how arrays, dictionaries and the parser reach indirect
// objects without depending on the document layer. The cross-reference table
// implements it; the object model and the parser only hold a borrowed
// pointer, which must outlive every container bound to it.
#pragma once

#include <cstdint>

class PdfObject;

class ObjectResolver {
public:
  virtual ~ObjectResolver() = default;

  // The indirect object (num, gen), or Null when it does not exist or cannot
  // be read. Never throws except GMemException. Implementations must bound
  // their own recursion: fetching an object may parse a stream whose
  // "Length" refers back to the object being fetched.
  virtual PdfObject fetch(int32_t num, int32_t gen) = 0;

  // Where a stream whose data starts at file offset `start` ends, when that
  // is known from a scan of the file (the offset of the line holding the next
  // "endstream"). False when nothing is known.
  virtual bool streamEnd(int64_t start, int64_t* end) const {
    (void)start;
    (void)end;
    return false;
  }

  // Where the first "endstream" keyword at or after file offset `start`
  // lies, for a stream whose dictionary gives no usable "Length". False when
  // there is none or nothing can be searched.
  virtual bool endstreamAfter(int64_t start, int64_t* at) {
    (void)start;
    (void)at;
    return false;
  }
};
