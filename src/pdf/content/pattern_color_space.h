// Pattern: colors come from a pattern; for uncolored patterns the
// underlying space (owned, may be null) holds the color components.
#pragma once

#include "pdf/content/color_space.h"

class PdfArray;

class PatternColorSpace : public ColorSpace {
public:
  explicit PatternColorSpace(std::unique_ptr<ColorSpace> under) : under_(std::move(under)) {}
  PatternColorSpace(const PatternColorSpace& other)
      : ColorSpace(other), under_(other.under_ ? other.under_->clone() : nullptr) {}
  // [/Pattern] or [/Pattern underlying].
  static std::unique_ptr<ColorSpace> parse(const PdfArray& array, int32_t depth);

  std::unique_ptr<ColorSpace> clone() const override { return std::make_unique<PatternColorSpace>(*this); }
  ColorSpaceKind kind() const override { return ColorSpaceKind::Pattern; }
  int32_t toGray(const ColorValue&) const override { return 0; }
  RgbColor toRgb(const ColorValue&) const override { return {0, 0, 0}; }
  CmykColor toCmyk(const ColorValue&) const override { return {0, 0, 0, kFixedOne}; }
  int32_t componentCount() const override { return 0; }
  void defaultColor(ColorValue* color) const override { color->c[0] = 0; }

  const ColorSpace* underlying() const { return under_.get(); }

private:
  std::unique_ptr<ColorSpace> under_;
};
