// Lab (CIE 1976 L*a*b*): converted to RGB through XYZ and the linear sRGB
// matrix, normalised so the white point maps to white, with a square root
// standing in for the sRGB curve.
#pragma once

#include "pdf/content/color_space.h"

class PdfArray;

class LabColorSpace : public ColorSpace {
public:
  LabColorSpace();
  // [/Lab dict]; null when element 1 is not a dictionary.
  static std::unique_ptr<ColorSpace> parse(const PdfArray& array);

  std::unique_ptr<ColorSpace> clone() const override;
  ColorSpaceKind kind() const override { return ColorSpaceKind::Lab; }
  int32_t toGray(const ColorValue& color) const override;
  RgbColor toRgb(const ColorValue& color) const override;
  CmykColor toCmyk(const ColorValue& color) const override;
  int32_t componentCount() const override { return 3; }
  void defaultColor(ColorValue* color) const override;
  void defaultDecodeRanges(double* low, double* range, int32_t maxValue) const override;

private:
  void computeScale();

  double white_[3] = {1, 1, 1};
  double black_[3] = {0, 0, 0};
  double aMin_ = -100, aMax_ = 100, bMin_ = -100, bMax_ = 100;
  double scale_[3] = {1, 1, 1};  // per RGB channel: maps the white point to 1
};

// The default component of a space with the range [min, max]: min when it
// is above 0, max when it is below 0, else 0.
double defaultInRange(double min, double max);
