// CalGray and CalRGB: calibration values are read and kept, but colors
// convert like DeviceGray and DeviceRGB (CalRGB's gray uses the 0.299,
// 0.587, 0.114 weights).
#pragma once

#include "pdf/content/color_space.h"

class PdfArray;

class CalibratedGrayColorSpace : public ColorSpace {
public:
  CalibratedGrayColorSpace() = default;
  // [/CalGray dict]; null when element 1 is not a dictionary.
  static std::unique_ptr<ColorSpace> parse(const PdfArray& array);

  std::unique_ptr<ColorSpace> clone() const override;
  ColorSpaceKind kind() const override { return ColorSpaceKind::CalGray; }
  int32_t toGray(const ColorValue& color) const override;
  RgbColor toRgb(const ColorValue& color) const override;
  CmykColor toCmyk(const ColorValue& color) const override;
  int32_t componentCount() const override { return 1; }
  void defaultColor(ColorValue* color) const override { color->c[0] = 0; }

  const double* whitePoint() const { return white_; }
  const double* blackPoint() const { return black_; }
  double gamma() const { return gamma_; }

private:
  double white_[3] = {1, 1, 1};
  double black_[3] = {0, 0, 0};
  double gamma_ = 1;
};

class CalibratedRgbColorSpace : public ColorSpace {
public:
  CalibratedRgbColorSpace() = default;
  // [/CalRGB dict]; null when element 1 is not a dictionary.
  static std::unique_ptr<ColorSpace> parse(const PdfArray& array);

  std::unique_ptr<ColorSpace> clone() const override;
  ColorSpaceKind kind() const override { return ColorSpaceKind::CalRGB; }
  int32_t toGray(const ColorValue& color) const override;
  RgbColor toRgb(const ColorValue& color) const override;
  CmykColor toCmyk(const ColorValue& color) const override;
  int32_t componentCount() const override { return 3; }
  void defaultColor(ColorValue* color) const override;

  const double* whitePoint() const { return white_; }
  const double* blackPoint() const { return black_; }
  const double* gamma() const { return gamma_; }
  const double* matrix() const { return matrix_; }

private:
  double white_[3] = {1, 1, 1};
  double black_[3] = {0, 0, 0};
  double gamma_[3] = {1, 1, 1};
  double matrix_[9] = {1, 0, 0, 0, 1, 0, 0, 0, 1};
};

// Reads an array of exactly count numbers (at most 64, a range pair per
// color component) into out; false (out untouched) for anything else.
bool readNumberArray(const PdfObject& object, int32_t count, double* out);
