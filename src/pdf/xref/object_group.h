// ObjectGroup: one decoded object stream ("Type" /ObjStm). Loading decodes
// the stream's bytes (at most limits::kMaxObjectStreamBytes) and reads its
// header of (object number, offset) pairs; each object is parsed only when
// it is asked for, so a look-up costs one object, not the whole group. The
// XrefTable keeps several groups (see xref_table.h) and caches the objects
// parsed from them.
//
// A stream with a bad "N" (not above 0, above limits::kMaxXrefObjects, or
// more pairs than its bytes can hold), a bad "First" or a bad header leaves
// the group empty: every look-up then yields Null.
//
// A look-up names the object's index as the cross-reference entry gives it.
// When the header records another object there, the object is looked up by
// its number instead: writers that store the index in a 2-byte field wrap it
// past 65535 in streams of more objects, and other writers number it wrongly.
#pragma once

#include <cstdint>
#include <utility>
#include <vector>

#include "pdf/object/checked_allocator.h"
#include "pdf/object/pdf_object.h"

class XrefTable;

class ObjectGroup {
public:
  // Fetches object (streamNum, 0) through table, decodes it and reads its
  // header. table is borrowed and must outlive the group (parsed objects
  // resolve their references through it).
  ObjectGroup(XrefTable* table, int32_t streamNum);

  int32_t streamNumber() const { return streamNum_; }
  int32_t count() const { return static_cast<int32_t>(numbers_.size()); }
  // Bytes the group holds (decoded data and header), for the table's cache
  // bound.
  int64_t byteSize() const;
  // Parses the object recorded under objNum, at index or (when the header
  // has another object there) at the first entry recorded under objNum;
  // Null when there is none. *sourceBytes receives the length of its slice
  // of the data.
  PdfObject objectAt(int32_t index, int32_t objNum, int64_t* sourceBytes) const;

private:
  void load();
  // The index of the first entry recorded under objNum, or -1.
  int32_t indexOf(int32_t objNum) const;

  XrefTable* table_;
  int32_t streamNum_;
  CheckedVector<uint8_t> data_;   // the decoded stream
  int64_t first_ = 0;             // where the objects start in data_
  std::vector<int32_t> numbers_;  // object number of each entry
  std::vector<int32_t> offsets_;  // offset of each entry, relative to first_
  // (object number, index) of every entry, sorted; made on the first look-up
  // whose index does not match.
  mutable std::vector<std::pair<int32_t, int32_t>> byNumber_;
};
