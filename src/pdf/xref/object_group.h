// ObjectGroup: the objects of one decoded object stream ("Type" /ObjStm),
// parsed all at once on first use and cached by the XrefTable (one group at
// a time). A stream with a bad "N", "First" or header leaves the group
// empty: every look-up then yields Null.
#pragma once

#include <cstdint>
#include <vector>

#include "pdf/object/pdf_object.h"

class XrefTable;

class ObjectGroup {
public:
  // Fetches object (streamNum, 0) through table and parses its objects.
  ObjectGroup(XrefTable* table, int32_t streamNum);

  int32_t streamNumber() const { return streamNum_; }
  int32_t count() const { return static_cast<int32_t>(objects_.size()); }
  // The object at index if it was recorded under objNum; else Null.
  PdfObject objectAt(int32_t index, int32_t objNum) const;

private:
  void load(XrefTable* table);

  int32_t streamNum_;
  std::vector<PdfObject> objects_;
  std::vector<int32_t> numbers_;
};
