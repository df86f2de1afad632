// ColorSpace: the color space family of a graphics state or image, with the
// conversions of a color in that space to gray, RGB and CMYK (all fixed
// point, clamped to 0..65536).
//
// parseColorSpace builds a space from a name ("DeviceRGB", "G", "Pattern"
// ...) or an array ([/Indexed base hival lookup], [/Separation name alt
// tint] ...). Unknown or malformed spaces give null; nothing is printed.
// Spaces own their sub-spaces and tint functions; clone() is a deep copy.
// Colors whose components are out of range convert to clamped results; an
// Indexed index outside the table is clamped to it.
#pragma once

#include <cstdint>
#include <memory>

#include "pdf/content/color_value.h"

class PdfObject;
class XrefTable;

enum class ColorSpaceKind : int32_t {
  DeviceGray = 0,
  CalGray = 1,
  DeviceRGB = 2,
  CalRGB = 3,
  DeviceCMYK = 4,
  Lab = 5,
  ICCBased = 6,
  Indexed = 7,
  Separation = 8,
  DeviceN = 9,
  Pattern = 10,
};

class ColorSpace {
public:
  virtual ~ColorSpace() = default;

  virtual std::unique_ptr<ColorSpace> clone() const = 0;
  virtual ColorSpaceKind kind() const = 0;
  virtual int32_t toGray(const ColorValue& color) const = 0;
  virtual RgbColor toRgb(const ColorValue& color) const = 0;
  virtual CmykColor toCmyk(const ColorValue& color) const = 0;
  virtual int32_t componentCount() const = 0;
  // The color "cs"/"CS" install with this space.
  virtual void defaultColor(ColorValue* color) const = 0;
  // For each component a low value and a range, for image samples whose
  // largest value is maxValue. Base: low 0, range 1.
  virtual void defaultDecodeRanges(double* low, double* range, int32_t maxValue) const;
  // True for Separation "None" and DeviceN spaces of only "None" colorants.
  virtual bool paintsNothing() const { return false; }

protected:
  ColorSpace() = default;
  ColorSpace(const ColorSpace&) = default;
  ColorSpace& operator=(const ColorSpace&) = default;
};

// Builds a color space from a name or array object (references resolved
// through the object's own table). Null on any failure.
std::unique_ptr<ColorSpace> parseColorSpace(const PdfObject& object);
// As above, counting nesting through base and alternate spaces; deeper than
// limits::kMaxColorSpaceNesting fails (a space may refer to itself).
std::unique_ptr<ColorSpace> parseColorSpace(const PdfObject& object, int32_t depth);
