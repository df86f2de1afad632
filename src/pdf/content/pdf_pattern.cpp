/*
 * Chooses the pattern kind from PatternType: type 1 only from a stream, read by TilingPattern;
 * type 2 only from a plain dictionary, read by ShadingPattern; anything else gives null.
 */
#include "pdf/content/pdf_pattern.h"

#include "pdf/content/shading_pattern.h"
#include "pdf/content/tiling_pattern.h"
#include "pdf/object/pdf_dict.h"
#include "pdf/object/pdf_object.h"

std::unique_ptr<PdfPattern> parsePattern(const PdfObject& object) {
  const PdfDict* dict = object.isStream() ? object.getStreamDict() : object.isDict() ? object.getDict() : nullptr;
  if (!dict) return nullptr;
  PdfObject type = dict->find("PatternType");
  if (!type.isInt()) return nullptr;
  if (type.getInt() == 1 && object.isStream()) return TilingPattern::parse(object);
  if (type.getInt() == 2 && object.isDict()) return ShadingPattern::parse(*dict);
  return nullptr;
}
