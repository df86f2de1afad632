// ICCBased: the profile is never read; colors convert through the alternate
// space (owned), which is "Alternate" or, without a usable one, the device
// space of the component count N (1, 3 or 4).
#pragma once

#include "pdf/content/color_space.h"
#include "pdf/object/object_ref.h"

class PdfArray;

class IccColorSpace : public ColorSpace {
public:
  IccColorSpace(int32_t n, std::unique_ptr<ColorSpace> alternate, ObjectRef profile);
  IccColorSpace(const IccColorSpace& other);
  // [/ICCBased stream]; null when the stream, "N" or the alternate is unusable.
  static std::unique_ptr<ColorSpace> parse(const PdfArray& array, int32_t depth);

  std::unique_ptr<ColorSpace> clone() const override;
  ColorSpaceKind kind() const override { return ColorSpaceKind::ICCBased; }
  int32_t toGray(const ColorValue& color) const override { return alternate_->toGray(color); }
  RgbColor toRgb(const ColorValue& color) const override { return alternate_->toRgb(color); }
  CmykColor toCmyk(const ColorValue& color) const override { return alternate_->toCmyk(color); }
  int32_t componentCount() const override { return n_; }
  void defaultColor(ColorValue* color) const override;
  void defaultDecodeRanges(double* low, double* range, int32_t maxValue) const override;

  const ColorSpace* alternate() const { return alternate_.get(); }
  ObjectRef profileRef() const { return profile_; }
  // Ranges are kept for the first four components; the others are 0..1.
  double rangeMin(int32_t i) const { return i < 4 ? rangeMin_[i] : 0; }
  double rangeMax(int32_t i) const { return i < 4 ? rangeMax_[i] : 1; }

private:
  int32_t n_;
  std::unique_ptr<ColorSpace> alternate_;
  double rangeMin_[4] = {0, 0, 0, 0};
  double rangeMax_[4] = {1, 1, 1, 1};
  ObjectRef profile_;
};
