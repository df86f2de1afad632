/*
 * Converts Lab colors to RGB, gray and CMYK. toRgb undoes the L*a*b* curve against the white point
 * to get XYZ, applies the linear sRGB matrix, and scales each channel so the white point gives
 * full intensity. toGray and toCmyk both start from toRgb's result. scale_ depends on white_, so
 * computeScale must run again whenever parse changes the white point.
 */
#include "pdf/content/lab_color_space.h"

#include <cmath>

#include "pdf/content/calibrated_color_space.h"
#include "pdf/content/device_color_space.h"
#include "pdf/object/pdf_array.h"
#include "pdf/object/pdf_dict.h"
#include "pdf/object/pdf_object.h"

namespace {

// XYZ to linear sRGB (IEC 61966-2-1), rows r, g, b.
constexpr double kXyzToRgb[3][3] = {
    {3.240449, -1.537136, -0.498531},
    {-0.969265, 1.876011, 0.041556},
    {0.055643, -0.204026, 1.057229},
};

// Inverse of the Lab companding function: a cube above 6/29 and a straight line below it. The two
// pieces meet at 6/29, where both give 216/24389.
double labCurve(double t) {
  return t >= 6.0 / 29.0 ? t * t * t : (108.0 / 841.0) * (t - 4.0 / 29.0);
}

// The test !(v > 0) also maps NaN to 0. The square root stands in for the gamma curve, so a linear
// 0.25 becomes 0.5.
int32_t toChannel(double v) {
  if (!(v > 0)) v = 0;
  else if (v > 1) v = 1;
  return clampFixed(toFixed(std::sqrt(v)));
}

}  // namespace

// Picks the value in [min, max] nearest to zero. For example, [-100, 100] gives 0 and [10, 50]
// gives 10.
double defaultInRange(double min, double max) {
  if (min > 0) return min;
  if (max < 0) return max;
  return 0;
}

// Scale for the default white point (1, 1, 1): the red row sums to about 1.2048, which gives
// scale_[0] of about 0.830.
LabColorSpace::LabColorSpace() { computeScale(); }

void LabColorSpace::computeScale() {
  for (int i = 0; i < 3; ++i) {
    // dot is the linear RGB value of the white point itself, so multiplying by its reciprocal
    // makes the white point come out as exactly 1.
    double dot = kXyzToRgb[i][0] * white_[0] + kXyzToRgb[i][1] * white_[1] + kXyzToRgb[i][2] * white_[2];
    // A white point that makes a channel vanish would divide by zero.
    scale_[i] = dot == 0 ? 1 : 1 / dot;
  }
}

std::unique_ptr<ColorSpace> LabColorSpace::parse(const PdfArray& array) {
  // The dictionary must be element 1 of the array; element 0 is the family name.
  PdfObject dictObj = array.at(1);
  if (!dictObj.isDict()) return nullptr;
  const PdfDict& dict = *dictObj.getDict();
  auto space = std::make_unique<LabColorSpace>();
  readNumberArray(dict.find("WhitePoint"), 3, space->white_);
  readNumberArray(dict.find("BlackPoint"), 3, space->black_);
  double range[4];
  // The a and b ranges change only when readNumberArray reports success for all four entries;
  // otherwise the defaults of ±100 stay.
  if (readNumberArray(dict.find("Range"), 4, range)) {
    space->aMin_ = range[0];
    space->aMax_ = range[1];
    space->bMin_ = range[2];
    space->bMax_ = range[3];
  }
  // Must follow the WhitePoint read, because scale_ is derived from white_.
  space->computeScale();
  return space;
}

std::unique_ptr<ColorSpace> LabColorSpace::clone() const { return std::make_unique<LabColorSpace>(*this); }

RgbColor LabColorSpace::toRgb(const ColorValue& color) const {
  double l = fromFixed(color.c[0]), a = fromFixed(color.c[1]), b = fromFixed(color.c[2]);
  // With L = 100 and a = b = 0, t1, t2 and t3 all equal 1. XYZ is then exactly the white point,
  // and every channel maps to 1.
  double t1 = (l + 16) / 116;
  double t2 = t1 + a / 500;
  double t3 = t1 - b / 200;
  double x = labCurve(t2) * white_[0];
  double y = labCurve(t1) * white_[1];
  double z = labCurve(t3) * white_[2];
  int32_t out[3];
  for (int i = 0; i < 3; ++i)
    out[i] = toChannel((kXyzToRgb[i][0] * x + kXyzToRgb[i][1] * y + kXyzToRgb[i][2] * z) * scale_[i]);
  return {out[0], out[1], out[2]};
}

int32_t LabColorSpace::toGray(const ColorValue& color) const {
  RgbColor rgb = toRgb(color);
  // Luma weighting of the fixed-point RGB channels.
  return clampWeighted(0.299 * rgb.r + 0.587 * rgb.g + 0.114 * rgb.b);
}

CmykColor LabColorSpace::toCmyk(const ColorValue& color) const {
  RgbColor rgb = toRgb(color);
  return rgbToCmyk(rgb.r, rgb.g, rgb.b);
}

void LabColorSpace::defaultColor(ColorValue* color) const {
  color->c[0] = 0;
  color->c[1] = toFixed(defaultInRange(aMin_, aMax_));
  color->c[2] = toFixed(defaultInRange(bMin_, bMax_));
}

// L decodes over 0..100, and a and b over their parsed ranges. maxValue does not affect these
// ranges.
void LabColorSpace::defaultDecodeRanges(double* low, double* range, int32_t) const {
  low[0] = 0;
  range[0] = 100;
  low[1] = aMin_;
  range[1] = aMax_ - aMin_;
  low[2] = bMin_;
  range[2] = bMax_ - bMin_;
}
