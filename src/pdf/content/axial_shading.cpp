/*
 * Builds a type 2 shading from the common shading entries, four "Coords" numbers and the optional
 * "Domain" and "Extend"; failure of the first two gives null.
 */
#include "pdf/content/axial_shading.h"

#include "pdf/object/pdf_array.h"
#include "pdf/object/pdf_dict.h"

void readAxisParameters(const PdfDict& dict, double* t0, double* t1, bool extend[2]) {
  double domain[2];
  if (readNumberArray(dict, "Domain", domain, 2)) {
    *t0 = domain[0];
    *t1 = domain[1];
  }
  PdfObject ext = dict.find("Extend");
  // An "Extend" of any other length leaves extend as it was; a non-boolean element counts as
  // false.
  if (ext.isArray() && ext.getArray()->size() == 2) {
    for (int32_t i = 0; i < 2; ++i) {
      PdfObject e = ext.getArray()->at(i);
      extend[i] = e.isBool() && e.getBool();
    }
  }
}

std::unique_ptr<Shading> AxialShading::parse(const PdfDict& dict) {
  std::unique_ptr<AxialShading> s(new AxialShading());
  if (!s->parseCommon(dict, 2, true)) return nullptr;
  if (!readNumberArray(dict, "Coords", s->coords_, 4)) return nullptr;
  readAxisParameters(dict, &s->t0_, &s->t1_, s->extend_);
  return s;
}
