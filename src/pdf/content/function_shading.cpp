/*
 * Parses a type 1 shading. It reads the common shading entries first, then the optional Domain
 * rectangle and Matrix over their default values.
 */
#include "pdf/content/function_shading.h"

#include "pdf/object/pdf_dict.h"

std::unique_ptr<Shading> FunctionShading::parse(const PdfDict& dict) {
  std::unique_ptr<FunctionShading> s(new FunctionShading());
  // A failure in the common entries yields no shading at all.
  if (!s->parseCommon(dict, 1, true)) return nullptr;
  readNumberArray(dict, "Domain", s->domain_, 4);
  readNumberArray(dict, "Matrix", s->matrix_, 6);
  return s;
}
