// Separation: one colorant, converted by running the tint through the tint
// function (owned) into the alternate space (owned). The colorant "None"
// paints nothing.
#pragma once

#include "pdf/content/color_space.h"
#include "pdf/content/pdf_function.h"
#include "util/byte_string.h"

class PdfArray;

class SeparationColorSpace : public ColorSpace {
public:
  SeparationColorSpace(ByteString name, std::unique_ptr<ColorSpace> alternate,
                       std::unique_ptr<PdfFunction> tint);
  SeparationColorSpace(const SeparationColorSpace& other);
  // [/Separation name alternate tint]; null unless all four parse.
  static std::unique_ptr<ColorSpace> parse(const PdfArray& array, int32_t depth);

  std::unique_ptr<ColorSpace> clone() const override;
  ColorSpaceKind kind() const override { return ColorSpaceKind::Separation; }
  int32_t toGray(const ColorValue& color) const override;
  RgbColor toRgb(const ColorValue& color) const override;
  CmykColor toCmyk(const ColorValue& color) const override;
  int32_t componentCount() const override { return 1; }
  void defaultColor(ColorValue* color) const override { color->c[0] = kFixedOne; }
  bool paintsNothing() const override { return paintsNothing_; }

  const ByteString& colorantName() const { return name_; }
  const ColorSpace* alternate() const { return alternate_.get(); }
  const PdfFunction* tintFunction() const { return tint_.get(); }

private:
  ColorValue mapColor(const ColorValue& color) const;

  ByteString name_;
  std::unique_ptr<ColorSpace> alternate_;
  std::unique_ptr<PdfFunction> tint_;
  bool paintsNothing_;
};

// Runs count components through a tint function into a color of the
// alternate space (shared by Separation and DeviceN).
ColorValue applyTintFunction(const PdfFunction& tint, const ColorValue& color, int32_t count);
