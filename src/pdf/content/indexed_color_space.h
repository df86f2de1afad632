// Indexed: one component, an index into a lookup table of base-space colors
// (highest index 0..255). An index outside the table is clamped to it.
#pragma once

#include <vector>

#include "pdf/content/color_space.h"

class PdfArray;

class IndexedColorSpace : public ColorSpace {
public:
  IndexedColorSpace(std::unique_ptr<ColorSpace> base, int32_t highestIndex, std::vector<uint8_t> lookup);
  IndexedColorSpace(const IndexedColorSpace& other);
  // [/Indexed base hival lookup]; the lookup is a stream (bytes past its end
  // read as 0) or a string at least as long as the table.
  static std::unique_ptr<ColorSpace> parse(const PdfArray& array, int32_t depth);

  std::unique_ptr<ColorSpace> clone() const override;
  ColorSpaceKind kind() const override { return ColorSpaceKind::Indexed; }
  int32_t toGray(const ColorValue& color) const override;
  RgbColor toRgb(const ColorValue& color) const override;
  CmykColor toCmyk(const ColorValue& color) const override;
  int32_t componentCount() const override { return 1; }
  void defaultColor(ColorValue* color) const override { color->c[0] = 0; }
  // Low 0 and range maxValue: image samples are indices.
  void defaultDecodeRanges(double* low, double* range, int32_t maxValue) const override;

  const ColorSpace* base() const { return base_.get(); }
  int32_t highestIndex() const { return highestIndex_; }
  // Byte k of table entry index.
  uint8_t lookup(int32_t index, int32_t k) const {
    return lookup_[static_cast<size_t>(index) * static_cast<size_t>(baseComponents_) + static_cast<size_t>(k)];
  }
  // The base color of table entry index (clamped into the table).
  void baseColor(int32_t index, ColorValue* out) const;

private:
  ColorValue mapColor(const ColorValue& color) const;

  std::unique_ptr<ColorSpace> base_;
  int32_t baseComponents_;
  int32_t highestIndex_;
  std::vector<uint8_t> lookup_;
  double baseLow_[kMaxColorComponents] = {};
  double baseRange_[kMaxColorComponents] = {};
};
