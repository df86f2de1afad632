/*
 * Holds the parts every shading kind shares, and sends a shading object to the parser for its
 * ShadingType. parseCommon fills in the color space, the optional background and box, and the
 * functions. functionColor later turns function inputs into a color through those functions. The
 * copy constructor deep-copies the color space and every function, so a copy owns all of its own
 * parts.
 */
#include "pdf/content/shading.h"

#include <algorithm>

#include "pdf/content/axial_shading.h"
#include "pdf/content/function_shading.h"
#include "pdf/content/patch_mesh_shading.h"
#include "pdf/content/radial_shading.h"
#include "pdf/content/triangle_mesh_shading.h"
#include "pdf/object/pdf_array.h"
#include "pdf/object/pdf_dict.h"
#include "pdf/object/pdf_object.h"

Shading::Shading(const Shading& other)
    : type_(other.type_),
      space_(other.space_ ? other.space_->clone() : nullptr),
      background_(other.background_),
      hasBackground_(other.hasBackground_),
      hasBox_(other.hasBox_) {
  std::copy(other.box_, other.box_ + 4, box_);
  functions_.reserve(other.functions_.size());
  // Each function is cloned rather than shared, because functions_ holds unique owners.
  for (const auto& f : other.functions_) functions_.push_back(f->clone());
}

bool readNumberArray(const PdfDict& dict, const char* key, double* out, int32_t n) {
  PdfObject obj = dict.find(key);
  // The cap of 6 matches the local buffer. A size mismatch, such as a 3-entry BBox when n is 4,
  // fails before anything is read.
  if (n > 6 || !obj.isArray() || obj.getArray()->size() != n) return false;
  // Values go to a scratch buffer first, so a non-number part way through leaves out untouched.
  double values[6];
  for (int32_t i = 0; i < n; ++i)
    if (!obj.getArray()->getNum(i, &values[i])) return false;
  std::copy(values, values + n, out);
  return true;
}

bool Shading::parseCommon(const PdfDict& dict, int32_t type, bool functionRequired) {
  type_ = type;
  PdfObject spaceObj = dict.find("ColorSpace");
  // A shading without a usable color space is rejected outright.
  if (spaceObj.isNull()) return false;
  space_ = parseColorSpace(spaceObj);
  if (!space_) return false;

  PdfObject bg = dict.find("Background");
  // A Background whose length differs from the space's component count is ignored rather than
  // treated as an error, and the shading stays usable without it.
  if (bg.isArray() && bg.getArray()->size() == space_->componentCount()) {
    const PdfArray& a = *bg.getArray();
    hasBackground_ = true;
    for (int32_t i = 0; i < a.size() && i < kMaxColorComponents; ++i) {
      double v;
      if (!a.getNum(i, &v)) {
        // One non-number entry drops the whole background, although the components already written
        // to background_ stay.
        hasBackground_ = false;
        break;
      }
      background_.c[i] = toFixed(v);
    }
  }
  // A missing or malformed BBox only clears hasBox_; it never fails the parse.
  hasBox_ = readNumberArray(dict, "BBox", box_, 4);

  PdfObject fn = dict.find("Function");
  if (fn.isArray()) {
    const PdfArray& a = *fn.getArray();
    // An array with more entries than kMaxFunctionValues fails the parse.
    if (a.size() > kMaxFunctionValues) return false;
    for (int32_t i = 0; i < a.size(); ++i) {
      std::unique_ptr<PdfFunction> f = parseFunction(a.at(i));
      if (!f) return false;
      functions_.push_back(std::move(f));
    }
  } else if (!fn.isNull()) {
    std::unique_ptr<PdfFunction> f = parseFunction(fn);
    if (!f) return false;
    functions_.push_back(std::move(f));
  }
  // Types that need functions fail here when neither form supplied one, and an empty Function
  // array counts as none.
  return !functionRequired || !functions_.empty();
}

void Shading::functionColor(const double* inputs, int32_t inputCount, ColorValue* color) const {
  double in[kMaxFunctionValues] = {};
  // Inputs beyond kMaxFunctionValues are dropped, and the unused slots stay 0.
  for (int32_t i = 0; i < inputCount && i < kMaxFunctionValues; ++i) in[i] = inputs[i];
  double out[kMaxColorComponents] = {};
  const int32_t n = static_cast<int32_t>(functions_.size());
  for (int32_t i = 0; i < n; ++i) {
    double tmp[kMaxFunctionValues] = {};
    functions_[i]->evaluate(in, tmp);
    // Function i's outputs land at component i onward, capped so they never run past
    // kMaxColorComponents. A later function overwrites slots that an earlier one filled.
    const int32_t count = std::min(functions_[i]->outputCount(), kMaxColorComponents - i);
    for (int32_t k = 0; k < count; ++k) out[i + k] = tmp[k];
  }
  // Every component is converted, including those past the space's count, which stay 0 unless a
  // function wrote them.
  for (int32_t i = 0; i < kMaxColorComponents; ++i) color->c[i] = toFixed(out[i]);
}

std::unique_ptr<Shading> parseShading(const PdfObject& object) {
  const PdfDict* dict = nullptr;
  if (object.isDict()) dict = object.getDict();
  else if (object.isStream()) dict = object.getStreamDict();
  if (!dict) return nullptr;
  PdfObject typeObj = dict->find("ShadingType");
  if (!typeObj.isInt()) return nullptr;
  const int32_t type = typeObj.getInt();
  // The mesh types 4 to 7 need a stream, so a bare dictionary of those types is refused.
  if (type >= 4 && type <= 7 && !object.isStream()) return nullptr;
  switch (type) {
    case 1: return FunctionShading::parse(*dict);
    case 2: return AxialShading::parse(*dict);
    case 3: return RadialShading::parse(*dict);
    case 4:
    case 5: return TriangleMeshShading::parse(object, *dict, type);
    case 6:
    case 7: return PatchMeshShading::parse(object, *dict, type);
    // Unknown types, including 0 and negative values, give null.
    default: return nullptr;
  }
}
