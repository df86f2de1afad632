// The three device color spaces. DeviceGray and DeviceRGB start black;
// DeviceCMYK starts at (0, 0, 0, 1).
#pragma once

#include "pdf/content/color_space.h"

// DeviceGray has one component and starts at 0.
class GrayColorSpace : public ColorSpace {
public:
  // The class declares no data of its own, so clone builds a new default instance.
  std::unique_ptr<ColorSpace> clone() const override { return std::make_unique<GrayColorSpace>(); }
  ColorSpaceKind kind() const override { return ColorSpaceKind::DeviceGray; }
  int32_t toGray(const ColorValue& color) const override;
  RgbColor toRgb(const ColorValue& color) const override;
  CmykColor toCmyk(const ColorValue& color) const override;
  int32_t componentCount() const override { return 1; }
  void defaultColor(ColorValue* color) const override { color->c[0] = 0; }
};

class RgbColorSpace : public ColorSpace {
public:
  std::unique_ptr<ColorSpace> clone() const override { return std::make_unique<RgbColorSpace>(); }
  ColorSpaceKind kind() const override { return ColorSpaceKind::DeviceRGB; }
  int32_t toGray(const ColorValue& color) const override;
  RgbColor toRgb(const ColorValue& color) const override;
  CmykColor toCmyk(const ColorValue& color) const override;
  int32_t componentCount() const override { return 3; }
  void defaultColor(ColorValue* color) const override;
};

// DeviceCMYK has four components; its default color is set in the source file.
class CmykColorSpace : public ColorSpace {
public:
  std::unique_ptr<ColorSpace> clone() const override { return std::make_unique<CmykColorSpace>(); }
  ColorSpaceKind kind() const override { return ColorSpaceKind::DeviceCMYK; }
  int32_t toGray(const ColorValue& color) const override;
  RgbColor toRgb(const ColorValue& color) const override;
  CmykColor toCmyk(const ColorValue& color) const override;
  int32_t componentCount() const override { return 4; }
  void defaultColor(ColorValue* color) const override;
};

// Shared conversions, used by the calibrated, Lab and image code too.
int32_t grayToGray(int32_t g);
// These functions clamp their inputs into the fixed range. Conversions to CMYK work by complement,
// and RGB to CMYK also removes undercolor.
RgbColor grayToRgb(int32_t g);
CmykColor grayToCmyk(int32_t g);
RgbColor rgbToRgb(int32_t r, int32_t g, int32_t b);
CmykColor rgbToCmyk(int32_t r, int32_t g, int32_t b);
// The sixteen-corner blend of the CMYK cube into RGB.
RgbColor cmykToRgb(int32_t c, int32_t m, int32_t y, int32_t k);
