/*
 * Builds a radial shading: common shading entries, then six Coords numbers, then the t range and
 * extend flags; failure of either of the first two gives null.
 */
#include "pdf/content/radial_shading.h"

#include "pdf/content/axial_shading.h"
#include "pdf/object/pdf_dict.h"

std::unique_ptr<Shading> RadialShading::parse(const PdfDict& dict) {
  std::unique_ptr<RadialShading> s(new RadialShading());
  if (!s->parseCommon(dict, 3, true)) return nullptr;
  if (!readNumberArray(dict, "Coords", s->coords_, 6)) return nullptr;
  readAxisParameters(dict, &s->t0_, &s->t1_, s->extend_);
  return s;
}
