// DecodeParams: typed read access to a filter's parameter dictionary
// ("DecodeParms"). Built from whatever object the stream gives; only a
// Dictionary has entries, anything else makes every parameter take its
// default. Entries are resolved; an entry of the wrong kind also takes the
// default.
#pragma once

#include <cstdint>

#include "pdf/object/pdf_object.h"

class DecodeParams {
public:
  explicit DecodeParams(const PdfObject& params);

  int32_t getInt(const char* key, int32_t defaultValue) const;
  bool getBool(const char* key, bool defaultValue) const;
  // The entry resolved, or Null.
  PdfObject getObject(const char* key) const;

private:
  PdfObject params_;  // a Dictionary, or Null
};
