/*
 * Reads typed filter parameters from a Dictionary, giving each getter's default when the object is
 * not a Dictionary or the entry has another kind.
 */
#include "filters/decode_params.h"

#include "pdf/object/pdf_dict.h"

// Any non-Dictionary is replaced by Null here, so each getter's isDict check is really this one
// test.
DecodeParams::DecodeParams(const PdfObject& params)
    : params_(params.isDict() ? params : PdfObject::makeNull()) {}

int32_t DecodeParams::getInt(const char* key, int32_t defaultValue) const {
  if (!params_.isDict()) return defaultValue;
  PdfObject v = params_.getDict()->find(key);
  return v.isInt() ? v.getInt() : defaultValue;
}

bool DecodeParams::getBool(const char* key, bool defaultValue) const {
  if (!params_.isDict()) return defaultValue;
  PdfObject v = params_.getDict()->find(key);
  return v.isBool() ? v.getBool() : defaultValue;
}

PdfObject DecodeParams::getObject(const char* key) const {
  if (!params_.isDict()) return PdfObject::makeNull();
  return params_.getDict()->find(key);
}
