// ImageColorMap: turns unpacked image samples (one byte per component,
// 0..2^bits-1) into colors, through per-component lookup tables built once
// from the decode ranges and the color space.
//
// For Indexed images the tables hold the base-space color of each sample
// value, for Separation images the alternate-space color (the tint function
// runs once per sample value, not per pixel). A decode array that does not
// fit the space marks the map invalid (the image is then skipped); the map
// never reads outside its tables.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "pdf/content/color_space.h"
#include "pdf/content/color_value.h"

class PdfObject;

class ImageColorMap {
public:
  // bits: 1 to 16 (anything else makes the map invalid; samples of more
  // than 8 bits are looked up by their top 8 bits); decode: a decode
  // array, or null / a Null object for the space's defaults; takes over space.
  ImageColorMap(int32_t bits, const PdfObject* decode, std::unique_ptr<ColorSpace> space);
  ImageColorMap(const ImageColorMap& other);

  bool isValid() const { return valid_; }
  const ColorSpace* colorSpace() const { return space_.get(); }
  int32_t bitsPerComponent() const { return bits_; }
  int32_t componentCount() const { return components_; }
  double decodeLow(int32_t i) const { return decodeLow_[i]; }
  double decodeRange(int32_t i) const { return decodeRange_[i]; }

  // samples: componentCount() bytes (one for Indexed and Separation images).
  int32_t pixelToGray(const uint8_t* samples) const;
  RgbColor pixelToRgb(const uint8_t* samples) const;
  CmykColor pixelToCmyk(const uint8_t* samples) const;
  // The color of a pixel in the converting space (the secondary space when
  // there is one).
  void pixelToColor(const uint8_t* samples, ColorValue* color) const;

private:
  bool valid_ = false;
  std::unique_ptr<ColorSpace> space_;
  int32_t bits_;
  int32_t components_ = 0;
  const ColorSpace* secondary_ = nullptr;  // borrowed from space_
  int32_t secondaryComponents_ = 0;
  int32_t tableSize_ = 0;
  // tables_[k * tableSize_ + sample]
  std::vector<int32_t> tables_;
  double decodeLow_[kMaxColorComponents] = {};
  double decodeRange_[kMaxColorComponents] = {};
};
