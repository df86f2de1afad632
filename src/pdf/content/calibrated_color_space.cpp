/*
 * Reads the calibration entries of CalGray and CalRGB dictionaries into fixed-size arrays and
 * converts colors with the device-space helpers. Any dictionary at element 1 is accepted. A
 * missing or malformed entry keeps its default. None of the conversions shown here use the
 * calibration values.
 */
#include "pdf/content/calibrated_color_space.h"

#include "pdf/content/device_color_space.h"
#include "pdf/object/pdf_array.h"
#include "pdf/object/pdf_dict.h"
#include "pdf/object/pdf_object.h"

bool readNumberArray(const PdfObject& object, int32_t count, double* out) {
  // Values go to a scratch array first, so out changes only after every element has been read as a
  // number. A count above 64 is rejected before any element is read.
  double values[2 * kMaxColorComponents];
  if (count > 2 * kMaxColorComponents) return false;
  if (!object.isArray() || object.getArray()->size() != count) return false;
  for (int32_t i = 0; i < count; ++i)
    if (!object.getArray()->getNum(i, &values[i])) return false;
  for (int32_t i = 0; i < count; ++i) out[i] = values[i];
  return true;
}

std::unique_ptr<ColorSpace> CalibratedGrayColorSpace::parse(const PdfArray& array) {
  PdfObject dictObj = array.at(1);
  if (!dictObj.isDict()) return nullptr;
  const PdfDict& dict = *dictObj.getDict();
  auto space = std::make_unique<CalibratedGrayColorSpace>();
  // The results of readNumberArray are ignored, so a missing or wrongly sized WhitePoint or
  // BlackPoint keeps its default.
  readNumberArray(dict.find("WhitePoint"), 3, space->white_);
  readNumberArray(dict.find("BlackPoint"), 3, space->black_);
  dict.findNum("Gamma", &space->gamma_);
  return space;
}

std::unique_ptr<ColorSpace> CalibratedGrayColorSpace::clone() const {
  return std::make_unique<CalibratedGrayColorSpace>(*this);
}
// Each conversion is the DeviceGray one applied to component 0 alone.
int32_t CalibratedGrayColorSpace::toGray(const ColorValue& color) const { return grayToGray(color.c[0]); }
RgbColor CalibratedGrayColorSpace::toRgb(const ColorValue& color) const { return grayToRgb(color.c[0]); }
CmykColor CalibratedGrayColorSpace::toCmyk(const ColorValue& color) const { return grayToCmyk(color.c[0]); }

std::unique_ptr<ColorSpace> CalibratedRgbColorSpace::parse(const PdfArray& array) {
  PdfObject dictObj = array.at(1);
  if (!dictObj.isDict()) return nullptr;
  const PdfDict& dict = *dictObj.getDict();
  auto space = std::make_unique<CalibratedRgbColorSpace>();
  readNumberArray(dict.find("WhitePoint"), 3, space->white_);
  readNumberArray(dict.find("BlackPoint"), 3, space->black_);
  readNumberArray(dict.find("Gamma"), 3, space->gamma_);
  readNumberArray(dict.find("Matrix"), 9, space->matrix_);
  return space;
}

std::unique_ptr<ColorSpace> CalibratedRgbColorSpace::clone() const {
  return std::make_unique<CalibratedRgbColorSpace>(*this);
}
int32_t CalibratedRgbColorSpace::toGray(const ColorValue& color) const {
  // The weights apply to the fixed-point components. For pure red 65536,0,0 the sum is 19595.264;
  // adding 0.5 and truncating gives 19595.
  return clampWeighted(0.299 * color.c[0] + 0.587 * color.c[1] + 0.114 * color.c[2]);
}
RgbColor CalibratedRgbColorSpace::toRgb(const ColorValue& color) const {
  return rgbToRgb(color.c[0], color.c[1], color.c[2]);
}
CmykColor CalibratedRgbColorSpace::toCmyk(const ColorValue& color) const {
  return rgbToCmyk(color.c[0], color.c[1], color.c[2]);
}
void CalibratedRgbColorSpace::defaultColor(ColorValue* color) const {
  // Black: components 0 to 2 are set to 0, and the higher components of color are left as they
  // were.
  color->c[0] = color->c[1] = color->c[2] = 0;
}
