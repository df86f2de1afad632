// DeviceN: 1 to 32 colorants, converted through the tint function (owned)
// into the alternate space (owned). Paints nothing when every colorant is
// "None".
#pragma once

#include <vector>

#include "pdf/content/color_space.h"
#include "pdf/content/pdf_function.h"
#include "util/byte_string.h"

class PdfArray;

class DeviceNColorSpace : public ColorSpace {
public:
  DeviceNColorSpace(std::vector<ByteString> names, std::unique_ptr<ColorSpace> alternate,
                    std::unique_ptr<PdfFunction> tint);
  DeviceNColorSpace(const DeviceNColorSpace& other);
  // [/DeviceN [names] alternate tint (attributes)]; more than 32 names are
  // cut to 32.
  static std::unique_ptr<ColorSpace> parse(const PdfArray& array, int32_t depth);

  std::unique_ptr<ColorSpace> clone() const override;
  ColorSpaceKind kind() const override { return ColorSpaceKind::DeviceN; }
  int32_t toGray(const ColorValue& color) const override;
  RgbColor toRgb(const ColorValue& color) const override;
  CmykColor toCmyk(const ColorValue& color) const override;
  int32_t componentCount() const override { return static_cast<int32_t>(names_.size()); }
  void defaultColor(ColorValue* color) const override;
  bool paintsNothing() const override { return paintsNothing_; }

  const ByteString& colorantName(int32_t i) const { return names_[static_cast<size_t>(i)]; }
  const ColorSpace* alternate() const { return alternate_.get(); }
  const PdfFunction* tintFunction() const { return tint_.get(); }

private:
  std::vector<ByteString> names_;
  std::unique_ptr<ColorSpace> alternate_;
  std::unique_ptr<PdfFunction> tint_;
  bool paintsNothing_;
};
