// Shading: a smooth-shading resource (ISO 32000-1, 8.7.4.5), as "sh" and
// shading patterns paint it. The kinds are FunctionShading (type 1),
// AxialShading (2), RadialShading (3), TriangleMeshShading (4, 5) and
// PatchMeshShading (6, 7); ShadingPainter paints them.
//
// parseShading reads a shading dictionary (or a stream's dictionary; the
// mesh types must be streams) and returns null for anything malformed: a
// missing or unusable color space, a bad "ShadingType", a bad function or
// more than kMaxFunctionValues of them, missing required entries. A mesh
// stream that ends early keeps the complete elements read before the end.
//
// Ownership: a shading owns its color space and functions; clone() is a
// deep copy.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "pdf/content/color_space.h"
#include "pdf/content/color_value.h"
#include "pdf/content/pdf_function.h"

class PdfDict;
class PdfObject;

class Shading {
public:
  virtual ~Shading() = default;
  virtual std::unique_ptr<Shading> clone() const = 0;

  int32_t shadingType() const { return type_; }
  const ColorSpace* colorSpace() const { return space_.get(); }
  bool hasBackground() const { return hasBackground_; }
  const ColorValue& background() const { return background_; }
  bool hasBox() const { return hasBox_; }
  // x-min, y-min, x-max, y-max (as written: not reordered).
  const double* box() const { return box_; }
  int32_t functionCount() const { return static_cast<int32_t>(functions_.size()); }
  const PdfFunction* function(int32_t i) const { return functions_[i].get(); }

  // The color for function inputs (one value, or two for type 1): all
  // components start at 0 and function i writes its outputs from component
  // i on. Without functions the color is all 0.
  void functionColor(const double* inputs, int32_t inputCount, ColorValue* color) const;

protected:
  Shading() = default;
  Shading(const Shading& other);
  Shading& operator=(const Shading&) = delete;

  // "ColorSpace", "Background", "BBox" and "Function" (required or not);
  // false when the shading is unusable.
  bool parseCommon(const PdfDict& dict, int32_t type, bool functionRequired);

  int32_t type_ = 0;
  std::unique_ptr<ColorSpace> space_;
  ColorValue background_;
  bool hasBackground_ = false;
  double box_[4] = {0, 0, 0, 0};
  bool hasBox_ = false;
  std::vector<std::unique_ptr<PdfFunction>> functions_;
};

// A new shading from a dictionary or stream; null when it cannot be used.
std::unique_ptr<Shading> parseShading(const PdfObject& object);

// Reads n (at most 6) numbers of an array entry; false, leaving out as it
// was, unless the entry is an array of exactly n numbers.
bool readNumberArray(const PdfDict& dict, const char* key, double* out, int32_t n);
